#include "output/report.h"

#include <algorithm>

#include "calc/cp1251.h"
#include "output/saved_form.h"

namespace kv {

namespace {

// A row of the element table in columns ending at the absolute character
// positions 10, 20 and 30: each cell is followed by blanks (at most 10) while
// the line is shorter than its column's end.
std::string TableLine(const TextGrid& table, int row)
{
    std::string line;
    line.reserve(32);
    std::size_t length = 0;  // in characters
    for (int c = 0; c < kElementColumns; ++c) {
        const std::string& cell = table.Cell(c, row);
        AppendWellFormedUtf8(line, cell);
        length += Utf8Length(cell);
        const std::size_t end = 10 * static_cast<std::size_t>(c) + 10;
        const std::size_t blanks = length < end ? std::min<std::size_t>(end - length, 10) : 0;
        line.append(blanks, ' ');
        length += blanks;
    }
    return line;
}

}  // namespace

std::vector<std::string> BuildReport(const DesignState& state)
{
    const int rows = state.elements.RowCount();
    std::vector<std::string> lines;
    lines.reserve(7 + static_cast<std::size_t>(rows > 0 ? rows : 0));
    lines.push_back(
        "lambda min= " + state.inputs.lambdaMin + " м" + ", " + "lambda max" + "= " + state.inputs.lambdaMax + " м");
    lines.push_back("Rвх= " + state.inputs.inputResistance + " Ом");
    lines.push_back("a= " + state.inputs.radius + " мм");
    lines.push_back("d= " + state.inputs.tubeDiameter + " мм");
    lines.push_back("D= " + state.results.tubeSpacing.text + " мм");
    lines.push_back("L= " + state.results.length.text + " м");
    lines.emplace_back("Плечи антенны");
    for (int j = 0; j < rows; ++j)
        lines.push_back(TableLine(state.elements, j));
    return lines;
}

std::string ReportSavedForm(const std::vector<std::string>& lines)
{
    return SavedLines(lines, FinalLineBreak::Written);
}

}  // namespace kv
