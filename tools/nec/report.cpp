/*
 * Turns the per-frequency results of a solver run into band figures, a pass or fail per criterion
 * and a printed report. Summarise reduces the results to BandFigures, Judge compares those with
 * the limits, and FormatReport prints both together with a row per frequency. Nothing is kept
 * between calls, so the caller must hand FormatReport the same results that the figures and the
 * verdict came from.
 */
#include "tools/nec/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kvnec {

namespace {

// The format must hold exactly one conversion, for a double; text beyond 127 characters is cut by
// snprintf.
std::string F(const char* format, double a)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, format, a);
    return buf;
}

// Takes a copy because sorting reorders it. Needs at least one value, since an empty vector would
// be indexed out of range. {10, 1, 4, 3} sorts to {1, 3, 4, 10} and gives 3.5.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

double Swr(std::complex<double> z, double r0)
{
    // Magnitude of the reflection coefficient: z = 150 on r0 = 75 gives 75 / 225 = 1/3, hence SWR
    // (4/3) / (2/3) = 2.
    const double g = std::abs((z - r0) / (z + r0));
    // At g = 1 the quotient would divide by zero and above 1 it would turn negative, so both give
    // a huge finite SWR that still compares as worst.
    return g >= 1 ? 1e9 : (1 + g) / (1 - g);
}

BandFigures Summarise(const std::vector<FrequencyResult>& results, double rin)
{
    BandFigures f;
    f.count = static_cast<int>(results.size());
    // Leaves all figures zero for an empty run; the code below reads results[0], divides by the
    // count and takes a median.
    if (results.empty()) return f;
    std::vector<double> fb;
    double sum = 0;
    // Minima and maxima start from the first result: from the default 0, a band of 8 to 10 dBi
    // would report a minimum of 0. swrMax and worstSquintDb may start at 0, as an SWR is at least
    // 1 and a negative squint counts as none.
    f.gainMin = f.gainMax = results[0].forwardDbi;
    f.powerMin = f.powerMax = results[0].averageGain;
    for (const auto& r : results) {
        sum += r.forwardDbi;
        f.gainMin = std::min(f.gainMin, r.forwardDbi);
        f.gainMax = std::max(f.gainMax, r.forwardDbi);
        fb.push_back(r.forwardDbi - r.backwardDbi);
        const double s = Swr(r.zin, rin);
        f.swrMax = std::max(f.swrMax, s);
        if (s <= 2.0) ++f.swrAtMost2;
        f.powerMin = std::min(f.powerMin, r.averageGain);
        f.powerMax = std::max(f.powerMax, r.averageGain);
        f.worstSquintDb = std::max(f.worstSquintDb, r.peakDbi - r.forwardDbi);
    }
    f.gainMean = sum / f.count;
    f.fbMedian = Median(fb);
    f.fbMin = *std::min_element(fb.begin(), fb.end());
    return f;
}

std::string Verdict::Failures() const
{
    std::string s;
    // The separator goes in only once s holds a name, so failing gain and F/B read "gain, F/B".
    auto add = [&](bool ok, const char* name) {
        if (!ok) s += (s.empty() ? "" : ", ") + std::string(name);
    };
    add(gain, "gain");
    add(swr, "SWR");
    add(fb, "F/B");
    add(power, "power");
    return s;
}

// A run without frequencies fails on SWR, and so does a swrLimit other than 2.0, because the
// figures hold a count for that limit alone. With 21 frequencies and a share of 0.9 the count must
// reach 18.9, so 19 pass and 18 fail.
Verdict Judge(const BandFigures& f, double gainAsked, const Criteria& c)
{
    Verdict v;
    // The 1e-9 keeps rounding error from failing a mean that lies exactly on the tolerance.
    v.gain = std::fabs(f.gainMean - gainAsked) <= c.gainTolerance + 1e-9;
    // Summarise counts the frequencies at SWR <= 2.0, the limit of the criteria.
    v.swr = f.count > 0 && c.swrLimit == 2.0 && f.swrAtMost2 >= c.swrShare * f.count - 1e-9 &&
            f.swrMax <= c.swrCeiling;
    v.fb = f.fbMedian >= c.fbMedianMin;
    v.power = f.powerMin >= c.powerLow && f.powerMax <= c.powerHigh;
    return v;
}

std::string FormatReport(const Design& d, const Deck& deck, const std::vector<FrequencyResult>& results,
                         const BandFigures& f, double gainAsked, const Verdict& v)
{
    std::string s;
    s += "design: tau " + F("%.5g", d.tauShown) + ", N " + std::to_string(d.dipoles.size()) + ", L " +
         F("%.3f", d.lengthM) + " m, W " + F("%.0f", d.wShown) + " ohm, D " + F("%.2f", d.spacingMm) + " mm\n";
    s += "model: line Z0 " + F("%.2f", d.lineZ) + " ohm (120 acosh(D/d)), " + std::to_string(deck.totalSegments) +
         " segments, segment/radius >= " + F("%.1f", deck.minSegmentToRadius) + ", " +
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
        // The cap prints the 1e9 that Swr gives for total reflection as 999.99.
        std::snprintf(line, sizeof line, "%8.3f  %8.4f  %8.2f  %6.1f  %9.1f  %9.1f  %5.2f  %5.3f\n", mhz,
                      kSpeedOfLight / mhz, r.forwardDbi, r.forwardDbi - r.backwardDbi, r.zin.real(), r.zin.imag(),
                      std::min(Swr(r.zin, d.rin), 999.99), r.averageGain);
        s += line;
    }
    s += "\nforward gain: mean " + F("%.2f", f.gainMean) + " dBi (asked " + F("%.2f", gainAsked) + ", off by " +
         F("%+.2f", f.gainMean - gainAsked) + " dB), min " + F("%.2f", f.gainMin) + ", max " + F("%.2f", f.gainMax) +
         "\n";
    s += "front-to-back: median " + F("%.1f", f.fbMedian) + " dB, min " + F("%.1f", f.fbMin) + " dB\n";
    s += "SWR against " + F("%.0f", d.rin) + " ohm: max " + F("%.2f", std::min(f.swrMax, 999.99)) + ", at most 2.0 on " +
         std::to_string(f.swrAtMost2) + " of " + std::to_string(f.count) + " frequencies\n";
    s += "power check (average power gain): " + F("%.3f", f.powerMin) + " .. " + F("%.3f", f.powerMax) + "\n";
    if (f.worstSquintDb > 0.5) {
        s += "note: the largest gain lies off the +X axis by up to " + F("%.1f", f.worstSquintDb) + " dB\n";
    }
    // These limits are fixed text that repeats the defaults of Criteria; a change there has to be
    // made here as well.
    s += std::string("criteria (gain within 0.3 dB, SWR <= 2 on 90 % and <= 3 everywhere, median F/B >= 15 dB, "
                     "power 0.98..1.02): ") +
         (v.All() ? "met" : "NOT met: " + v.Failures()) + "\n";
    return s;
}

}  // namespace kvnec
