/*
 * Builds the readable report of a check as one string: the design and its model, a table by
 * frequency, the band figures and the verdict. Apart from the table's SWR, wavelength and
 * front-to-back, the figures arrive ready made. Nothing here checks that they belong together, so
 * the band figures must come from these results, and the criteria must be those the verdict was
 * reached with.
 */
#include "solver/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "calc/number_text.h"

namespace kvnec {

std::string FormatReport(const Design& d, const Deck& deck, const std::vector<FrequencyResult>& results,
    const BandFigures& f, std::optional<double> gainAsked, const Verdict& v, const Criteria& c)
{
    std::string s;
    s += "design: tau " + kv::GeneralText(d.tauShown, 5) + ", N " + std::to_string(d.dipoles.size()) + ", L " +
        kv::FixedText(d.lengthM, 3) + " m, W " + kv::FixedText(d.wShown, 0) + " ohm, D " +
        kv::FixedText(d.spacingMm, 2) + " mm\n";
    s += "model: line Z0 " + kv::FixedText(d.lineZ, 2) + " ohm (120 acosh(D/d)), " +
        std::to_string(deck.totalSegments) +
        " segments, segment/radius >= " + kv::FixedText(deck.minSegmentToRadius, 1) + ", " +
        std::to_string(results.size()) + " frequencies, free space\n";
    // Tested on the unrounded ratio, so 3.96 is shown as 4.0 above and still brings the warning.
    // The verdict is not affected.
    if (deck.minSegmentToRadius < 4) {
        s += "warning: segments shorter than 4 wire radii; the thin-wire model loses accuracy\n";
    }
    s += "\n   f MHz  lambda m  gain dBi  F/B dB   Re Z ohm   Im Z ohm    SWR  power\n";
    for (std::size_t i = 0; i < results.size(); ++i) {
        const FrequencyResult& r = results[i];
        // nec2c prints the frequency to four digits; the deck knows it exactly.
        const double mhz = deck.frequenciesMHz.size() == results.size() ? deck.frequenciesMHz[i] : r.mhz;
        // A row within its column widths takes 73 characters with the line break. Larger values
        // push the later columns to the right, and the buffer leaves room for that.
        char line[160];
        // The wavelength comes from the same frequency as the first column, so the two agree: 150
        // MHz gives 1.9986 m. The SWR is capped because a full mismatch makes it huge or infinite,
        // which would break the column.
        std::snprintf(line, sizeof line, "%8.3f  %8.4f  %8.2f  %6.1f  %9.1f  %9.1f  %5.2f  %5.3f\n", mhz,
            kSpeedOfLight / mhz, r.forwardDbi, r.forwardDbi - r.backwardDbi, r.zin.real(), r.zin.imag(),
            std::min(Swr(r.zin, d.rin), 999.99), r.averageGain);
        s += line;
    }
    s += "\nforward gain: mean " + kv::FixedText(f.gainMean, 2) + " dBi";
    // The sign is shown for an excess too: asked 8.00 with a mean of 8.30 reads "+0.30", and a
    // mean of 7.60 reads "-0.40".
    if (gainAsked) {
        s += " (asked " + kv::FixedText(*gainAsked, 2) + ", off by " +
            kv::FixedText(f.gainMean - *gainAsked, 2, {.sign = kv::SignStyle::Plus}) + " dB)";
    }
    s += ", min " + kv::FixedText(f.gainMin, 2) + ", max " + kv::FixedText(f.gainMax, 2) + "\n";
    s += "front-to-back: median " + kv::FixedText(f.fbMedian, 1) + " dB, min " + kv::FixedText(f.fbMin, 1) + " dB\n";
    // The share is a fraction, so multiplying by the count gives back the number of frequencies:
    // 98 / 101 prints as 98 of 101 and 97 %. Printing without decimals also hides the rounding
    // error of that product.
    s += "SWR against " + kv::FixedText(d.rin, 0) + " ohm: max " + kv::FixedText(std::min(f.swrMax, 999.99), 2) +
        " at " + kv::FixedText(f.swrMaxMhz, 3) + " MHz, at most " + kv::GeneralText(f.swrLimit) + " on " +
        kv::FixedText(f.swrShare * f.count, 0) + " of " + std::to_string(f.count) + " frequencies (" +
        kv::FixedText(f.swrShare * 100, 0) + " %)\n";
    s += "SWR above " + kv::GeneralText(f.swrLimit) + ": " + FormatNotches(f.notches) + "\n";
    s += "power check (average power gain): " + kv::FixedText(f.powerMin, 3) + " .. " + kv::FixedText(f.powerMax, 3) +
        "\n";
    if (f.worstSquintDb > 0.5) {
        s += "note: the largest gain lies off the +X axis by up to " + kv::FixedText(f.worstSquintDb, 1) + " dB\n";
    }
    // With even spacing, 11 frequencies lie 10 % of the band apart and can step over a narrow
    // notch, while 101 lie 1 % apart.
    if (f.count < c.denseFrequencies) {
        s += "note: " + std::to_string(f.count) + " frequencies can miss a mismatch notch; " +
            std::to_string(c.denseFrequencies) + " or more see one 1 % of the band wide\n";
    }
    // Without an asked gain the line says so, lest "met" be read as reaching one.
    s += "criteria (" + DescribeCriteria(c) + (gainAsked ? "" : "; no gain asked") +
        "): " + (v.All() ? "met" : "NOT met: " + v.Failures()) + "\n";
    return s;
}

}  // namespace kvnec
