#include "output/model_text.h"

#include <algorithm>

#include "calc/cp1251.h"
#include "calc/extended.h"
#include "calc/numbers.h"

namespace kv {

void BuildModelText(DesignState& state, std::int32_t n, char decimalSeparator)
{
    std::vector<std::string>& memo = state.Memo1;
    TextGrid& wire = state.StringGrid2;
    const std::int64_t wires = n > 0 ? 4 * static_cast<std::int64_t>(n) : 0;

    // 1. The model text is emptied.
    memo.clear();

    // 2. The analysis program reads points only: every "," of the wire rows
    // becomes "." in the table itself.
    for (std::int64_t r = 1; r <= wires; ++r)
        for (int c = 0; c < wire.ColCount(); ++c) {
            std::string& cell = wire.CellRef(c, r);
            std::replace(cell.begin(), cell.end(), ',', '.');
        }

    memo.reserve(static_cast<std::size_t>(wires) + 14);
    // 3. Title.
    memo.emplace_back("Логопериодическая антенна");
    memo.emplace_back("*");
    // 4. Centre frequency in MHz, the mean of 300 / lambda_min and
    // 300 / lambda_max, with the user's separator.
    const long double lambdaMin = ParseNumber(state.Edit3, decimalSeparator);
    const long double lambdaMax = ParseNumber(state.Edit4, decimalSeparator);
    const long double f = ext::Add(ext::Div(150, lambdaMin), ext::Div(150, lambdaMax));
    memo.push_back(FormatNumber(f, decimalSeparator));
    // 5. Wire count.
    const std::string wireCount = FormatNumber(static_cast<long double>(wires), decimalSeparator);
    memo.emplace_back("***Wires***");
    memo.push_back(wireCount);
    // 6. One line per wire: X1, Y1, Z1, X2, Y2, Z2, radius, segments, each
    // followed by ", ".
    for (std::int64_t r = 1; r <= wires; ++r) {
        std::string line;
        std::size_t size = 0;
        for (int c = 1; c <= 8; ++c)
            size += wire.Cell(c, r).size() + 2;
        line.reserve(size);
        for (int c = 1; c <= 8; ++c) {
            line += wire.Cell(c, r);
            line += ", ";
        }
        memo.push_back(std::move(line));
    }
    // 7. Source on the last wire, no loads, segmentation, ground and the
    // reference resistance as typed.
    memo.emplace_back("***Source***");
    memo.emplace_back("1,\t1");
    memo.push_back("w" + wireCount + "c,\t0.0,\t1.0");
    memo.emplace_back("***Load***");
    memo.emplace_back("0,\t1");
    memo.emplace_back("***Segmentation***");
    memo.emplace_back("200,\t20,\t2.0,\t1");
    memo.emplace_back("***G/H/M/R/AzEl/X***");
    memo.push_back("0,\t20.0,\t0,\t" + state.Edit1 + ",\t120,\t60,\t0.0");
}

std::string ModelSavedForm(const std::vector<std::string>& lines)
{
    std::size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 2;
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != 0)
            out += "\r\n";
        AppendCp1251(out, lines[i]);
    }
    return out;
}

}  // namespace kv
