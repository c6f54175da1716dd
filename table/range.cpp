#include "table/range.h"

#include <stdexcept>
#include <utility>

#include "calc/design_table.h"
#include "calc/number_text.h"
#include "calc/numbers.h"
#include "calc/tau_choice.h"
#include "output/files.h"

namespace kvnec {

GainRange FindGainRange(const std::string& a, const std::string& lambdaMin, const std::string& lambdaMax,
    const std::string& tableFile, char separator)
{
    const double av = kv::ReadDecimal(a, "a"), l1 = kv::ReadDecimal(lambdaMin, "lambda_min"),
                 l2 = kv::ReadDecimal(lambdaMax, "lambda_max");
    if (!(av > 0) || !(l1 > 0) || !(l2 > 0))
        throw std::runtime_error("a and the wavelengths must be positive");
    // The program's own steps, with the separator asked: the table loaded and
    // normalised as a calculation loads it, the block its estimate chooses,
    // and the message it answers for a gain below every block.
    const kv::DecimalText numbers(separator);
    kv::DesignInputs inputs;
    inputs.radius = kv::WithSeparator(a, separator);
    inputs.lambdaMin = kv::WithSeparator(lambdaMin, separator);
    inputs.lambdaMax = kv::WithSeparator(lambdaMax, separator);
    kv::DesignTable table = kv::ReadDesignTableFile(tableFile);
    table.Normalise(numbers.Separator());
    const kv::TableReader lines(table, numbers);
    const kv::ext::Ext estimate = kv::SlendernessEstimate(inputs, numbers);
    const kv::KeyBlock block = kv::ChooseKeyBlock(lines, estimate);
    GainRange r;
    auto message = kv::GainOutsideBlock(lines, block, "-1000000", numbers);
    if (!message)
        throw std::runtime_error("the table accepted a gain of -1000000 dB");
    r.message = std::move(*message);
    r.low = lines.Line(kv::BreakpointLine(block.start, 0));
    r.high = lines.Line(kv::LastBreakpointLine(block.start));
    r.key = static_cast<int>(kv::ReadDecimal(lines.Line(kv::KeyLine(block.start)), "block key"));
    r.slenderness = kv::ext::ToDouble(estimate);
    return r;
}

}  // namespace kvnec
