/*
 * Tells which gains the design table can serve for a given radius and band, without calculating a
 * design. FindGainRange picks the table's block from the slenderness estimate and reads the
 * block's end breakpoints. RunRange prints them and compares the band ratio and the slenderness
 * with the domain of the promise. Bad input ends in an exception, while values outside that domain
 * bring just a warning.
 */
#include "solver/range.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "calc/design_table.h"
#include "calc/number_text.h"
#include "calc/numbers.h"
#include "calc/tau_choice.h"
#include "output/files.h"
#include "solver/criteria.h"

namespace kvnec {

GainRange FindGainRange(
    const std::string& a, const std::string& lambdaMin, const std::string& lambdaMax, const std::string& tableFile)
{
    const double av = kv::ReadDecimal(a, "a"), l1 = kv::ReadDecimal(lambdaMin, "lambda_min"),
                 l2 = kv::ReadDecimal(lambdaMax, "lambda_max");
    // Written as negated comparisons so that a NaN is refused too.
    if (!(av > 0) || !(l1 > 0) || !(l2 > 0))
        throw std::runtime_error("a and the wavelengths must be positive");
    // The program's own steps, with the decimal point: the table loaded and
    // normalised as a calculation loads it, the block its estimate chooses,
    // and the message it answers for a gain below every block.
    const kv::DecimalText numbers('.');
    // The steps below read numbers with the point, so a typed "0,5" has to become "0.5" first.
    kv::DesignInputs inputs;
    inputs.radius = kv::ReplaceAll(a, ",", ".");
    inputs.lambdaMin = kv::ReplaceAll(lambdaMin, ",", ".");
    inputs.lambdaMax = kv::ReplaceAll(lambdaMax, ",", ".");
    kv::DesignTable table = kv::ReadDesignTableFile(tableFile);
    // Must come before the reader is used, so that block choice and breakpoints come from
    // normalised lines.
    table.Normalise(numbers.Separator());
    const kv::TableReader lines(table, numbers);
    const kv::ext::Ext estimate = kv::SlendernessEstimate(inputs, numbers);
    const kv::KeyBlock block = kv::ChooseKeyBlock(lines, estimate);
    GainRange r;
    // The gain is a probe far below the table, sent just to obtain the refusal's text. No message
    // would mean that the probe was accepted, and then the block's lower end could not be relied
    // on.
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
    const std::string& tableFile, std::ostream& out)
{
    // Called before the first output, so input it refuses leaves the stream untouched. It also
    // makes sure that both wavelengths are positive, which the division below needs.
    const GainRange r = FindGainRange(a, lambdaMin, lambdaMax, tableFile);
    const double l1 = kv::ReadDecimal(lambdaMin, "lambda_min"), l2 = kv::ReadDecimal(lambdaMax, "lambda_max");
    // The limits may be given in either order: 10 and 30 m, or 30 and 10 m, both give 3.00.
    const double ratio = std::fmax(l1, l2) / std::fmin(l1, l2);
    const PromiseDomain& d = kPromiseDomain;
    // snprintf cuts a line that would not fit. The table's path and the program's message, which
    // can be long, go straight to the stream instead.
    char buf[512];
    out << "table: " << tableFile << "\n";
    std::snprintf(buf, sizeof buf, "dipole radius a %s mm, band %s .. %s m (lambda_max / lambda_min %.2f)\n", a.c_str(),
        lambdaMin.c_str(), lambdaMax.c_str(), ratio);
    out << buf;
    std::snprintf(
        buf, sizeof buf, "slenderness estimate %.0f: the program uses the block of key %d\n", r.slenderness, r.key);
    out << buf;
    out << "gain you may ask for: " << r.low << " to " << r.high << " dB\n";
    out << "  (band-mean forward gain in dBi, free space; the program says for any other gain: \"" << r.message
        << "\")\n";
    std::snprintf(buf, sizeof buf, "promise, for Rвх %g to %g ohm: %s (checked with nec2c at %d frequencies)\n",
        d.rinLow, d.rinHigh, DescribeCriteria().c_str(), kPromise.denseFrequencies);
    out << buf;
    // The small slack keeps a ratio that sits on a limit from being warned about because of
    // rounding in the division.
    if (ratio < d.ratioLow - 1e-9 || ratio > d.ratioHigh + 1e-9) {
        std::snprintf(buf, sizeof buf,
            "warning: the band ratio %.2f lies outside %g to %g, where the promise is made\n", ratio, d.ratioLow,
            d.ratioHigh);
        out << buf;
    }
    // The slenderness limits are multiples of the block's key, so without a positive key there is
    // no interval to check.
    if (r.key > 0) {
        const double low = r.key * d.slendernessLow, high = r.key * d.slendernessHigh;
        // The slack is relative here because the limits grow with the key: a limit of 1000 gives
        // way by 0.000001.
        if (r.slenderness < low * (1 - 1e-9) || r.slenderness > high * (1 + 1e-9)) {
            std::snprintf(buf, sizeof buf,
                "warning: the slenderness estimate %.0f lies outside %g to %g, where the promise is made "
                "for this block\n",
                r.slenderness, low, high);
            out << buf;
        }
    }
    out << "notes: narrow mismatch notches (SWR above " << kPromise.swrLimit
        << " on about 1 % of the band) can occur in the lower part of the band; outside Rвх 50 to 75 ohm the gain "
           "falls short (see README)\n";
    // Warnings do not change the result; a caller sees failure as an exception.
    return 0;
}

}  // namespace kvnec
