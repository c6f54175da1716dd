#include "solver/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kvnec {

std::string FormatReport(const Design& d, const Deck& deck, const std::vector<FrequencyResult>& results,
                         const BandFigures& f, std::optional<double> gainAsked, const Verdict& v,
                         const Criteria& c)
{
    std::string s;
    s += "design: tau " + FormatValue("%.5g", d.tauShown) + ", N " + std::to_string(d.dipoles.size()) + ", L " +
         FormatValue("%.3f", d.lengthM) + " m, W " + FormatValue("%.0f", d.wShown) + " ohm, D " + FormatValue("%.2f", d.spacingMm) + " mm\n";
    s += "model: line Z0 " + FormatValue("%.2f", d.lineZ) + " ohm (120 acosh(D/d)), " + std::to_string(deck.totalSegments) +
         " segments, segment/radius >= " + FormatValue("%.1f", deck.minSegmentToRadius) + ", " +
         std::to_string(results.size()) + " frequencies, free space\n";
    if (deck.minSegmentToRadius < 4) {
        s += "warning: segments shorter than 4 wire radii; the thin-wire model loses accuracy\n";
    }
    s += "\n   f MHz  lambda m  gain dBi  F/B dB   Re Z ohm   Im Z ohm    SWR  power\n";
    for (std::size_t i = 0; i < results.size(); ++i) {
        const FrequencyResult& r = results[i];
        // nec2c prints the frequency to four digits; the deck knows it exactly.
        const double mhz = deck.frequenciesMHz.size() == results.size() ? deck.frequenciesMHz[i] : r.mhz;
        char line[160];
        std::snprintf(line, sizeof line, "%8.3f  %8.4f  %8.2f  %6.1f  %9.1f  %9.1f  %5.2f  %5.3f\n", mhz,
                      kSpeedOfLight / mhz, r.forwardDbi, r.forwardDbi - r.backwardDbi, r.zin.real(), r.zin.imag(),
                      std::min(Swr(r.zin, d.rin), 999.99), r.averageGain);
        s += line;
    }
    s += "\nforward gain: mean " + FormatValue("%.2f", f.gainMean) + " dBi";
    if (gainAsked) {
        s += " (asked " + FormatValue("%.2f", *gainAsked) + ", off by " + FormatValue("%+.2f", f.gainMean - *gainAsked) + " dB)";
    }
    s += ", min " + FormatValue("%.2f", f.gainMin) + ", max " + FormatValue("%.2f", f.gainMax) + "\n";
    s += "front-to-back: median " + FormatValue("%.1f", f.fbMedian) + " dB, min " + FormatValue("%.1f", f.fbMin) + " dB\n";
    s += "SWR against " + FormatValue("%.0f", d.rin) + " ohm: max " + FormatValue("%.2f", std::min(f.swrMax, 999.99)) + " at " +
         FormatValue("%.3f", f.swrMaxMhz) + " MHz, at most " + FormatValue("%g", f.swrLimit) + " on " +
         FormatValue("%.0f", f.swrShare * f.count) + " of " + std::to_string(f.count) + " frequencies (" +
         FormatValue("%.0f", f.swrShare * 100) + " %)\n";
    s += "SWR above " + FormatValue("%g", f.swrLimit) + ": " + FormatNotches(f.notches) + "\n";
    s += "power check (average power gain): " + FormatValue("%.3f", f.powerMin) + " .. " + FormatValue("%.3f", f.powerMax) + "\n";
    if (f.worstSquintDb > 0.5) {
        s += "note: the largest gain lies off the +X axis by up to " + FormatValue("%.1f", f.worstSquintDb) + " dB\n";
    }
    if (f.count < c.denseFrequencies) {
        s += "note: " + std::to_string(f.count) + " frequencies can miss a mismatch notch; " +
             std::to_string(c.denseFrequencies) + " or more see one 1 % of the band wide\n";
    }
    s += "criteria (" + DescribeCriteria(c) + (gainAsked ? "" : "; no gain asked") + "): " +
         (v.All() ? "met" : "NOT met: " + v.Failures()) + "\n";
    return s;
}

}  // namespace kvnec
