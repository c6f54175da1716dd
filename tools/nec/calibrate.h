// Fitting the design table to solver runs of the program's own designs.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/nec/table.h"

namespace kvnec {

// One solver run of the sweep, as kept in the raw results file.
struct SweepPoint {
    int key = 0;           // the block key the radius was chosen for
    double tau = 0;
    double ratio = 0;      // lambda_max / lambda_min
    double rin = 0;
    double gainMean = 0;   // dBi
    double swrMax = 0;
    double swrShare = 0;   // share of frequencies with SWR <= 2
    double fbMedian = 0;
    double powerMin = 0, powerMax = 0;
    int dipoles = 0, segments = 0;
    bool ok = false;       // the run worked
};

std::string SweepHeader();
std::string SweepLine(const SweepPoint& p);
bool ParseSweepLine(const std::string& line, SweepPoint& p);

// Whether a run meets the criteria other than the gain (SWR, F/B, power).
bool MeetsShapeCriteria(const SweepPoint& p);

struct FitOptions {
    double residualLimit = 0.28;  // dB: largest |run - fit| accepted inside the range
    int minPoints = 2;           // tau values a range needs at least
};

// The fit of one block: the tau range whose runs all meet the criteria and
// lie within residualLimit of a smooth rising curve G(tau), and eight
// breakpoints evenly spread over it. Throws when no such range exists.
struct KeyFit {
    BlockFit block;
    double tauLow = 0, tauHigh = 0;
    double worstResidual = 0;  // dB, over the runs inside the range
    std::array<double, 3> poly{};  // G = p0 + p1 (tau - tauLow) + p2 (tau - tauLow)^2
    std::string summary;
};

KeyFit FitKey(int key, const std::vector<SweepPoint>& points, const FitOptions& options);

}  // namespace kvnec
