/*
 * Writes the plain-text report of a simulated design, from figures and a verdict worked out
 * beforehand. FormatReport builds one string from top to bottom: the design and model, a table
 * with a row per frequency, the band's figures, then notes and the verdict on the criteria. Its
 * numbers follow the separator passed in, while PrintedSeparator supplies the user's own for
 * callers that have none to pass, such as the parsers' error messages.
 */
#include "nec/report.h"

#include <algorithm>
#include <cmath>

#include "calc/number_text.h"

namespace kvnec {

namespace {

// " (12 added where neighbours differ)" for a refined sweep, else nothing.
std::string AddedText(const Deck& deck, const std::vector<FrequencyResult>& results)
{
    // The deck holds the planned frequencies, so any surplus of results was added later: 101
    // planned and 113 results give 12.
    const std::size_t even = deck.frequenciesMHz.size();
    if (results.size() <= even)
        return "";
    return " (" + std::to_string(results.size() - even) + " added where neighbours differ)";
}

}  // namespace

char PrintedSeparator()
{
    return kv::UserDecimalSeparator();
}

std::string FormatReport(const Design& d, const Deck& deck, const std::vector<FrequencyResult>& results,
    const BandFigures& f, std::optional<double> gainAsked, const Verdict& v, char separator, const Criteria& c)
{
    const kv::FixedStyle printed{.separator = separator};
    const auto fixed = [&](double value, int decimals) { return kv::FixedText(value, decimals, printed); };
    const auto general = [&](double value) { return kv::GeneralText(value, 6, separator); };
    // A column of the frequency table: right-aligned in `width`.
    const auto cell = [&](double value, int decimals, int width) {
        return kv::RightAligned(fixed(value, decimals), width);
    };
    std::string s;
    s += "design: tau " + kv::GeneralText(d.tauShown, 5, separator) + ", N " + std::to_string(d.dipoles.size()) +
        ", L " + fixed(d.lengthM, 3) + " m, W " + fixed(d.wShown, 0) + " ohm, D " + fixed(d.spacingMm, 2) + " mm\n";
    s += "model: line Z0 " + fixed(d.lineZ, 2) + " ohm (120 acosh(D/d)), " + std::to_string(deck.totalSegments) +
        " segments, segment/radius >= " + SegmentRadiiText(deck, separator) + ", " + std::to_string(results.size()) +
        " frequencies" + AddedText(deck, results) + ", lossless conductors, free space\n";
    if (SegmentsTooShort(deck)) {
        s += "warning: segments shorter than " + general(kShortestSegmentRadii) +
            " wire radii; the thin-wire model loses accuracy\n";
    }
    s += "\n   f MHz  lambda m  gain dBi  F/B dB   Re Z ohm   Im Z ohm    SWR  power\n";
    for (std::size_t i = 0; i < results.size(); ++i) {
        const FrequencyResult& r = results[i];
        // nec2c prints the frequency to four digits; the deck knows it exactly.
        const double mhz = deck.frequenciesMHz.size() == results.size() ? deck.frequenciesMHz[i] : r.mhz;
        // F/B is the difference of the two gains in dB, so 11.2 and -8.8 dBi print as 20.0. The
        // SWR is capped at 999.99 because it grows without bound as the reflection nears 1.
        s += cell(mhz, 3, 8) + "  " + cell(kSpeedOfLight / mhz, 4, 8) + "  " + cell(r.forwardDbi, 2, 8) + "  " +
            cell(r.forwardDbi - r.backwardDbi, 1, 6) + "  " + cell(r.zin.real(), 1, 9) + "  " +
            cell(r.zin.imag(), 1, 9) + "  " + cell(std::min(Swr(r.zin, d.rin), 999.99), 2, 5) + "  " +
            cell(r.averageGain, 3, 5) + "\n";
    }
    s += "\nforward gain: mean " + fixed(f.gainMean, 2) + " dBi";
    // Without a gain asked for, both this comparison and its sign are left out, and the criteria
    // line says so. A mean of 9.80 against 10.00 asked is off by -0.20: negative means too little
    // gain.
    if (gainAsked) {
        s += " (asked " + fixed(*gainAsked, 2) + ", off by " +
            kv::FixedText(f.gainMean - *gainAsked, 2, {.separator = separator, .sign = kv::SignStyle::Plus}) + " dB)";
    }
    s += ", min " + fixed(f.gainMin, 2) + ", max " + fixed(f.gainMax, 2) + "\n";
    s += "front-to-back: median " + fixed(f.fbMedian, 1) + " dB, min " + fixed(f.fbMin, 1) + " dB\n";
    // The cap matches the table's, so the worst SWR reads alike in both places. The share is a
    // fraction, hence the factor of 100: 0.95 prints as 95 %.
    s += "SWR against " + fixed(d.rin, 0) + " ohm: max " + fixed(std::min(f.swrMax, 999.99), 2) + " at " +
        fixed(f.swrMaxMhz, 3) + " MHz, at most " + general(f.swrLimit) + " on " + fixed(f.swrShare * 100, 0) +
        " % of the band\n";
    s += "SWR above " + general(f.swrLimit) + ": " + FormatNotches(f.notches, separator) + "\n";
    s += "power check (average power gain): " + fixed(f.powerMin, 3) + " .. " + fixed(f.powerMax, 3) + "\n";
    // Smaller offsets than half a dB are passed over in silence.
    if (f.worstSquintDb > 0.5) {
        s += "note: the largest gain lies off the +X axis by up to " + fixed(f.worstSquintDb, 1) + " dB\n";
    }
    // Goes by the number of frequencies behind the band figures, against the count the criteria
    // ask for.
    if (f.count < c.denseFrequencies) {
        s += "note: " + std::to_string(f.count) + " frequencies can miss a mismatch notch; " +
            std::to_string(c.denseFrequencies) + " or more see one 1 % of the band wide\n";
    }
    // The failures are listed only when the verdict as a whole is not met.
    s += "criteria (" + DescribeCriteria(c, separator) + (gainAsked ? "" : "; no gain asked") +
        "): " + (v.All() ? "met" : "NOT met: " + v.Failures()) + "\n";
    return s;
}

}  // namespace kvnec
