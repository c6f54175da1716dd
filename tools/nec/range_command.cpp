// kvarnis-nec range: the gains the program accepts for a dipole radius and a
// band, and whether the table's promise covers them.

#include <cmath>
#include <iostream>

#include "calc/number_text.h"
#include "nec/criteria.h"
#include "nec/report.h"
#include "table/range.h"
#include "tools/nec/options.h"

namespace kvnec::cli {

namespace {

// The range and the promise, with a warning for each input outside where it
// holds, every number with `separator`.
int PrintRange(const std::string& a, const std::string& lambdaMin, const std::string& lambdaMax,
    const std::string& tableFile, std::ostream& out, char separator)
{
    // The lookup takes the inputs as typed. They are read again as numbers below only because the
    // band ratio has to be worked out here.
    const GainRange r = FindGainRange(a, lambdaMin, lambdaMax, tableFile, separator);
    const double l1 = kv::ReadDecimal(lambdaMin, "lambda_min"), l2 = kv::ReadDecimal(lambdaMax, "lambda_max");
    // Dividing the larger by the smaller makes the order of the two wavelengths irrelevant: 10 and
    // 20 give 2 either way round.
    const double ratio = std::fmax(l1, l2) / std::fmin(l1, l2);
    const PromiseDomain& d = kPromiseDomain;
    const auto fixed = [separator](
                           double v, int decimals) { return kv::FixedText(v, decimals, {.separator = separator}); };
    const auto general = [separator](double v) { return kv::GeneralText(v, 6, separator); };
    // Echoes an input with only its decimal separator changed, so the user sees the digits as
    // typed and not a rounded value.
    const auto typed = [separator](const std::string& text) { return kv::WithSeparator(text, separator); };
    out << "table: " << tableFile << "\n";
    out << "dipole radius a " << typed(a) << " mm, band " << typed(lambdaMin) << " .. " << typed(lambdaMax)
        << " m (lambda_max / lambda_min " << fixed(ratio, 2) << ")\n";
    out << "slenderness estimate " << fixed(r.slenderness, 0) << ": the program uses the block of key " << r.key
        << "\n";
    // The two limits are printed just as the lookup returned them, without a formatter of this
    // function; the lookup was given the separator for that reason.
    out << "gain you may ask for: " << r.low << " to " << r.high << " dB\n";
    out << "  (band-mean forward gain in dBi, free space; the program says for any other gain: \"" << r.message
        << "\")\n";
    out << "promise, for Rвх " << general(d.rinLow) << " to " << general(d.rinHigh)
        << " ohm: " << DescribeCriteria(kPromise, separator) << " (checked with nec2c at " << kPromise.denseFrequencies
        << " frequencies)\n";
    // The small slack keeps a ratio that sits on a limit from being flagged through rounding: in
    // doubles 0.3 / 0.1 comes out just below 3, and a limit of 3 would otherwise reject it.
    if (ratio < d.ratioLow - 1e-9 || ratio > d.ratioHigh + 1e-9) {
        out << "warning: the band ratio " << fixed(ratio, 2) << " lies outside " << general(d.ratioLow) << " to "
            << general(d.ratioHigh) << ", where the promise is made\n";
    }
    // The slenderness limits are factors of the block's key, so they can only be formed when the
    // key is above zero; otherwise this check is skipped.
    if (r.key > 0) {
        const double low = r.key * d.slendernessLow, high = r.key * d.slendernessHigh;
        // The slack is relative here, unlike the one for the ratio, because the limits grow with
        // the key: at a limit of 1000 it amounts to 0.000001.
        if (r.slenderness < low * (1 - 1e-9) || r.slenderness > high * (1 + 1e-9)) {
            out << "warning: the slenderness estimate " << fixed(r.slenderness, 0) << " lies outside " << general(low)
                << " to " << general(high) << ", where the promise is made for this block\n";
        }
    }
    out << "notes: narrow mismatch notches (SWR above " << general(kPromise.swrLimit)
        << " on about 1 % of the band) can occur in the lower part of the band; outside Rвх " << general(d.rinLow)
        << " to " << general(d.rinHigh) << " ohm the gain falls short (see man kvarnis-nec)\n";
    // The warnings do not change the status: inputs outside the promise still end in success.
    // Failures leave as exceptions, which main turns into kError.
    return 0;
}

}  // namespace

Command AddRange(CLI::App& tool, RangeOptions& o)
{
    CLI::App* c = tool.add_subcommand("range",
        "The gains the program accepts for this dipole radius and band, and "
        "whether the table's promise covers them.");
    // Exactly three values are demanded, which is what makes the fixed indexes 0 to 2 in the
    // lambda below valid. They stay strings without a validator, so a malformed number is not
    // refused by the parser but only once the command runs.
    c->add_option("inputs", o.inputs, "A (dipole radius, mm), LAMBDA_MIN and LAMBDA_MAX (m)")
        ->expected(3)
        ->required()
        ->type_name("VALUE");
    // Also fills in the default table path, so `o.table` is set even when the option is not given.
    AddTableOption(*c, o.table);
    return {
        c, [&o] { return PrintRange(o.inputs[0], o.inputs[1], o.inputs[2], o.table, std::cout, PrintedSeparator()); }};
}

}  // namespace kvnec::cli
