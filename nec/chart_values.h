// The values both front ends' charts draw, Qt-free, so that kvarnis-check's
// charts (plots/, check/) and the page's (web/check/check_core.cpp) are the
// same charts:
// - a pattern cut is drawn in dB below its own peak, down to a floor at the
//   centre, with rings every 10 dB up to the peak (the outer ring);
// - the SWR scale stops at a ceiling (a peak above it is named in the
//   legend);
// - the Smith chart's grid: circles of constant resistance and arcs of
//   constant reactance at a few values normalised to Rвх, and the SWR
//   limit's circle.
// Where the pattern charts write their rings' values is nec/ring_labels.h's.
#pragma once

#include <array>
#include <complex>
#include <vector>

#include "nec/pattern.h"
#include "nec/ring_labels.h"

namespace kvnec {

constexpr double kPatternFloorDb = -40;
constexpr double kPatternRingStepDb = 10;

// The rings' values from the floor up: {-30, -20, -10, 0}.
std::vector<double> PatternRingsDb();

// The cut's largest gain, dBi; 0 for an empty cut.
double PatternPeak(const PatternCut& cut);

// The cut as drawn: its angles, and its gains in dB below its peak, no
// lower than the floor:
//   gains {7, 4, -40} dBi -> {0, -3, -40} dB
PatternTrace DrawnTrace(const PatternCut& cut);

constexpr double kSwrCeiling = 10;

// The resistances and reactances of the Smith chart's grid, normalised.
constexpr std::array<double, 5> kSmithGrid{0.2, 0.5, 1.0, 2.0, 5.0};

// A circle on the plane of the reflection coefficient.
struct SmithCircle {
    std::complex<double> centre;
    double radius = 0;
};

// The points of constant normalised resistance r: centred r / (1 + r) on
// the real axis, of radius 1 / (1 + r).
SmithCircle ResistanceCircle(double r);

// The points of constant normalised reactance x (either sign): centred
// 1 + j / x, of radius 1 / |x|; the chart draws the part inside the unit
// circle.
SmithCircle ReactanceCircle(double x);

// The points of SWR `swr`: |reflection| = (swr - 1) / (swr + 1) around the
// centre.
SmithCircle SwrCircle(double swr);

}  // namespace kvnec
