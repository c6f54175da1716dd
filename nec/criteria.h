// The design table's promise: what every design the table accepts does in
// the solver, judged on the band figures of one sweep. `check`, `verify`,
// `calibrate` and the solver test all judge with these.
#pragma once

#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "nec/printout.h"

namespace kvnec {

struct Criteria {
    double gainTolerance = 0.5;                // |band-mean forward gain - gain asked|, dB
    double swrLimit = 2.5;                     // SWR against Rвх at most this ...
    double swrShare = 0.9;                     // ... on at least this share of the band
    double fbMedianMin = 15.0;                 // median front-to-back ratio, dB
    double powerLow = 0.98, powerHigh = 1.02;  // power check
    // Log-spaced frequencies that leave no gap wider than 1 % of the band
    // (in log frequency), so that a mismatch notch that wide is seen.
    int denseFrequencies = 101;
};

inline constexpr Criteria kPromise{};

// Where the promise is made: Rвх, the band lambda_max / lambda_min and the
// slenderness estimate as a factor on the block key (the blocks meet half-way
// in log between neighbouring keys 50, 100, 200, 400; block 50 is promised
// down to 0.75 of its key, block 400 up to 1.5 of its key).
struct PromiseDomain {
    double rinLow = 50, rinHigh = 75;                     // ohm
    double ratioLow = 1.5, ratioHigh = 4;                 // lambda_max / lambda_min
    double slendernessLow = 0.75, slendernessHigh = 1.5;  // factor on the key
};

inline constexpr PromiseDomain kPromiseDomain{};

// Why a design lies outside the promise's domain, in Russian, one line per
// reason ("Rвх 40 Ом: вне 50–75 Ом"); empty inside it. The slenderness is the
// program's estimate (calc/tau_choice.h), bounded by the smallest block's
// key times slendernessLow and the largest's times slendernessHigh.
std::vector<std::string> OutsidePromiseRu(
    double rin, double lambdaMin, double lambdaMax, double radiusMm, const PromiseDomain& d = kPromiseDomain);

// SWR of an impedance on a line of resistance r0.
double Swr(std::complex<double> z, double r0);

// A stretch of neighbouring frequencies with SWR above the limit (a
// mismatch notch when it is narrow), with its peak.
struct Notch {
    double fromMhz = 0, toMhz = 0;  // first and last frequency above the limit
    double peakMhz = 0, swr = 0;
};

struct BandFigures {
    double gainMean = 0, gainMin = 0, gainMax = 0;  // forward gain, dBi
    double fbMedian = 0, fbMin = 0;                 // front-to-back ratio, dB
    double swrMax = 0, swrMaxMhz = 0;
    double swrLimit = 0;  // the limit swrShare was counted at
    double swrShare = 0;  // share of the band (BandWeights) with SWR <= swrLimit
    int count = 0;        // frequencies
    std::vector<Notch> notches;
    double powerMin = 0, powerMax = 0;  // average power gain
    double worstSquintDb = 0;           // largest (peak - forward), dB
};

// How much of the band each point of a sweep (in rising frequency) stands
// for, summing to 1: on the log-frequency axis, the stretch half-way to its
// neighbours; an end point as far beyond the band's end as toward its
// neighbour. An even log sweep weighs every point alike, so its figures are
// the counted ones; a point added in a gap takes its share from the gap.
// Example: 100, 110, 121 MHz (even) weigh 1/3 each; with 104.88 added
// (the middle of the first gap), 100, 104.88, 110, 121 MHz weigh 2/11, 2/11,
// 3/11 and 4/11 (stretches of 1/2, 1/2, 3/4 and 1 even step).
std::vector<double> BandWeights(const std::vector<FrequencyResult>& sweep);

// Band figures of a sweep over log-spaced frequencies (in rising order,
// evenly spaced or with points added in its gaps, nec/refine.h), each point
// weighed by BandWeights: the mean gain, the median F/B and the SWR share
// (counted at the limit of `c`) are the band's, whatever the points' density.
BandFigures Summarise(const std::vector<FrequencyResult>& results, double rin, const Criteria& c = kPromise);

struct Verdict {
    bool gain = false, swr = false, fb = false, power = false;
    bool All() const { return gain && swr && fb && power; }
    std::string Failures() const;  // "gain, SWR" or empty
};

// The criteria on figures; without a gain asked the gain criterion is void.
// An SWR share counted at a stricter limit than c.swrLimit is a lower bound
// of the share at c.swrLimit, and a maximum within the limit means all of
// the band: both are taken; a share counted at a looser limit is not.
Verdict Judge(const BandFigures& f, std::optional<double> gainAsked, const Criteria& c = kPromise);

// The criteria in one line, e.g. "gain within ±0.5 dB, SWR <= 2.5 on 90 % of
// the band, median F/B >= 15 dB, power 0.98..1.02" (with `separator` for
// the decimal point); and in Russian for the design table's free lines.
std::string DescribeCriteria(const Criteria& c = kPromise, char separator = '.');
std::string DescribeCriteriaRu(const Criteria& c = kPromise);

// What the solver model leaves out, in Russian, for the verdict: lossless
// conductors in free space, and what aluminium dipoles would take off the
// gain (measured on the thinnest design of each block, the runs in
// tools/nec/loss-runs.txt: 0.01 to 0.06 dB at 200 to 300 MHz).
std::string DescribeModelRu();

// "15.48 MHz (SWR 3.10), 17.02-17.20 MHz (peak 2.80 at 17.11)", or "none".
std::string FormatNotches(const std::vector<Notch>& notches, char separator = '.');

}  // namespace kvnec
