#include "output/model_text.h"

#include "calc/antenna_formulas.h"
#include "calc/numbers.h"
#include "output/saved_form.h"

namespace kv {

namespace {

// Writes the model text into the lines it already has, reusing their memory
// (a model of 100,000 dipoles has 400,014 lines); what is left over at the end
// is cut off, so the result is as if the text had been emptied first, and the
// list keeps no room for the lines of a longer text before.
class LineWriter {
public:
    explicit LineWriter(std::vector<std::string>& lines)
        : lines_(lines)
    { }
    ~LineWriter()
    {
        lines_.resize(used_);
        lines_.shrink_to_fit();
    }
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    std::string& Next()
    {
        if (used_ == lines_.size())
            lines_.emplace_back();
        std::string& line = lines_[used_++];
        line.clear();
        return line;
    }
    void Add(std::string_view text) { Next().assign(text); }

private:
    std::vector<std::string>& lines_;
    std::size_t used_ = 0;
};

}  // namespace

void BuildModelText(DesignState& state, std::int32_t n, char decimalSeparator)
{
    const TextGrid& wire = state.wires;
    const std::int64_t wires = n > 0 ? 4 * static_cast<std::int64_t>(n) : 0;

    // The writer replaces every line: the text starts empty.
    LineWriter model(state.modelLines);
    state.modelLines.reserve(static_cast<std::size_t>(wires) + 14);
    model.Add("Логопериодическая антенна");
    model.Add("*");
    // Centre frequency in MHz, the mean of 300 / lambda_min and
    // 300 / lambda_max, with the user's separator.
    const ext::Ext lambdaMin = ParseNumber(state.inputs.lambdaMin, decimalSeparator);
    const ext::Ext lambdaMax = ParseNumber(state.inputs.lambdaMax, decimalSeparator);
    const ext::Ext f = formulas::CentreFrequency<formulas::CheckedArithmetic>(lambdaMin, lambdaMax);
    model.Add(FormatNumber(f, decimalSeparator));
    const std::string wireCount = FormatNumber(static_cast<ext::Ext>(wires), decimalSeparator);
    model.Add("***Wires***");
    model.Add(wireCount);
    // One line per wire: X1, Y1, Z1, X2, Y2, Z2, radius, segments, each
    // followed by ", ".
    for (std::int64_t r = 1; r <= wires; ++r) {
        std::string& line = model.Next();
        for (int c = 1; c <= 8; ++c) {
            line += wire.Cell(c, r);
            line += ", ";
        }
    }
    // Source on the last wire, no loads, segmentation, ground and the
    // reference resistance as typed.
    model.Add("***Source***");
    model.Add("1,\t1");
    model.Add("w" + wireCount + "c,\t0.0,\t1.0");
    model.Add("***Load***");
    model.Add("0,\t1");
    model.Add("***Segmentation***");
    model.Add("200,\t20,\t2.0,\t1");
    model.Add("***G/H/M/R/AzEl/X***");
    model.Add("0,\t20.0,\t0,\t" + state.inputs.inputResistance + ",\t120,\t60,\t0.0");
}

std::string ModelSavedForm(const std::vector<std::string>& lines)
{
    return SavedLines(lines, FinalLineBreak::Omitted);
}

}  // namespace kv
