#include "table/range.h"

#include <cmath>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "calc/design_table.h"
#include "calc/number_text.h"
#include "calc/numbers.h"
#include "calc/tau_choice.h"
#include "nec/criteria.h"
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

int RunRange(const std::string& a, const std::string& lambdaMin, const std::string& lambdaMax,
    const std::string& tableFile, std::ostream& out, char separator)
{
    const GainRange r = FindGainRange(a, lambdaMin, lambdaMax, tableFile, separator);
    const double l1 = kv::ReadDecimal(lambdaMin, "lambda_min"), l2 = kv::ReadDecimal(lambdaMax, "lambda_max");
    const double ratio = std::fmax(l1, l2) / std::fmin(l1, l2);
    const PromiseDomain& d = kPromiseDomain;
    const auto fixed = [separator](
                           double v, int decimals) { return kv::FixedText(v, decimals, {.separator = separator}); };
    const auto general = [separator](double v) { return kv::GeneralText(v, 6, separator); };
    const auto typed = [separator](const std::string& text) { return kv::WithSeparator(text, separator); };
    out << "table: " << tableFile << "\n";
    out << "dipole radius a " << typed(a) << " mm, band " << typed(lambdaMin) << " .. " << typed(lambdaMax)
        << " m (lambda_max / lambda_min " << fixed(ratio, 2) << ")\n";
    out << "slenderness estimate " << fixed(r.slenderness, 0) << ": the program uses the block of key " << r.key
        << "\n";
    out << "gain you may ask for: " << r.low << " to " << r.high << " dB\n";
    out << "  (band-mean forward gain in dBi, free space; the program says for any other gain: \"" << r.message
        << "\")\n";
    out << "promise, for Rвх " << general(d.rinLow) << " to " << general(d.rinHigh)
        << " ohm: " << DescribeCriteria(kPromise, separator) << " (checked with nec2c at " << kPromise.denseFrequencies
        << " frequencies)\n";
    if (ratio < d.ratioLow - 1e-9 || ratio > d.ratioHigh + 1e-9) {
        out << "warning: the band ratio " << fixed(ratio, 2) << " lies outside " << general(d.ratioLow) << " to "
            << general(d.ratioHigh) << ", where the promise is made\n";
    }
    if (r.key > 0) {
        const double low = r.key * d.slendernessLow, high = r.key * d.slendernessHigh;
        if (r.slenderness < low * (1 - 1e-9) || r.slenderness > high * (1 + 1e-9)) {
            out << "warning: the slenderness estimate " << fixed(r.slenderness, 0) << " lies outside " << general(low)
                << " to " << general(high) << ", where the promise is made for this block\n";
        }
    }
    out << "notes: narrow mismatch notches (SWR above " << general(kPromise.swrLimit)
        << " on about 1 % of the band) can occur in the lower part of the band; outside Rвх " << general(d.rinLow)
        << " to " << general(d.rinHigh) << " ohm the gain falls short (see man kvarnis-nec)\n";
    return 0;
}

}  // namespace kvnec
