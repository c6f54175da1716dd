// Where a sweep needs more frequencies: between neighbouring points that
// differ by more than the eye of the criteria can trust to a straight line.
// A rule on the points alone, so that every front end's sweep refines alike.
//
// The even sweep (101 log-spaced frequencies, kPromise.denseFrequencies)
// steps 1.4 % at a band of 4 and 0.4 % at 1.5. A narrow resonance of the
// antenna's (a mode trapped behind the active region, Q near 90, 1.1 % of
// its frequency wide between its half-power points) can fall between two
// points and leave both looking ordinary in SWR, gain and F/B. It cannot
// hide in the input reflection: across a resonance the impedance runs a
// loop on the Smith chart, so points on either side of it lie apart there
// even when their SWR is the same. Hence the tests, each on two neighbours:
//
// - |Γ1 - Γ2| > 0.05, Γ the reflection against Rвх. Over a smooth stretch
//   of the band neighbours at 101 points differ by 0.004 (the README's
//   example, median over its sweep) to 0.04; 0.05 is a chord of a twentieth
//   of the Smith chart's radius. Example: 60 + j0 and 75 + j0 against 75
//   ohm give Γ -0.111 and 0: split. 75 + j0 and 76 + j1 differ by 0.009:
//   left alone.
// - |G1 - G2| > 0.5 dB, G the forward gain: a gain that smooth changes by
//   0.01 to 0.1 dB a step (0.5 dB is the whole gain tolerance).
//   Example: 11.2 and 11.8 dBi: split.
// - |min(F/B1, 20) - min(F/B2, 20)| > 3 dB: F/B dips matter below the
//   median's 15 dB and are told down to their bottom; above 20 dB their
//   swing (30 to 40 dB between neighbours at a deep null) is no feature.
//   Example: 25 and 16 dB count as 20 and 16: split; 35 and 25 dB: left.
//
// A gap that trips a test gets its geometric middle; the new points are run
// and the rule asked again, until no gap trips, a gap has been halved
// `depth` times (3: an eighth of the even step, 0.17 % at a band of 4, six
// points across the narrowest resonance above), or `extraPoints` are added
// (the gaps that trip worst, by their largest difference over its limit,
// first).
#pragma once

#include <complex>
#include <vector>

#include "nec/printout.h"

namespace kvnec {

struct RefineLimits {
    double reflection = 0.05;  // |Γ1 - Γ2| against the reference resistance
    double gainDb = 0.5;       // forward gain
    double fbDb = 3;           // F/B, each counted up to fbCeilingDb
    double fbCeilingDb = 20;
    int depth = 3;          // halvings of the even step at most
    int extraPoints = 100;  // points added to a sweep at most
};

inline constexpr RefineLimits kRefine{};

// The frequencies to add to `sweep` (in rising frequency, its mhz exact),
// judged against `referenceOhm`, where the sweep's even log step is
// `evenStep` (the ratio of neighbouring frequencies of the even sweep) and
// `added` points were added before: the middles of the gaps that trip, in
// rising order. Empty when none does or no more may be added.
//
// Example: an even sweep 100, 101, 102.01 MHz (evenStep 1.01) whose gains
// read 10, 10.1, 11 dBi gets 101.5 (sqrt(101 * 102.01)); with the depth at
// 0, or `added` at extraPoints, nothing.
std::vector<double> FrequenciesToAdd(const std::vector<FrequencyResult>& sweep, double referenceOhm, double evenStep,
    int added, const RefineLimits& limits = kRefine);

}  // namespace kvnec
