/*
 * Computes the numbers behind the charts: pattern cuts rescaled to their own peak, and circles on
 * the reflection plane, each function standing alone without shared state.
 */
#include "nec/chart_values.h"

#include <algorithm>
#include <cmath>

namespace kvnec {

std::vector<double> PatternRingsDb()
{
    std::vector<double> rings;
    // Starts one step above the floor, which gets no ring; these whole numbers add exactly, so 0
    // is reached.
    for (double ring = kPatternFloorDb + kPatternRingStepDb; ring <= 0; ring += kPatternRingStepDb)
        rings.push_back(ring);
    return rings;
}

double PatternPeak(const PatternCut& cut)
{
    return cut.gainDbi.empty() ? 0 : *std::max_element(cut.gainDbi.begin(), cut.gainDbi.end());
}

PatternTrace DrawnTrace(const PatternCut& cut)
{
    const double peak = PatternPeak(cut);
    PatternTrace t;
    for (std::size_t k = 0; k < cut.angleDeg.size() && k < cut.gainDbi.size(); ++k) {
        t.angleDeg.push_back(cut.angleDeg[k]);
        t.db.push_back(std::max(cut.gainDbi[k] - peak, kPatternFloorDb));
    }
    return t;
}

SmithCircle ResistanceCircle(double r)
{
    return {{r / (1 + r), 0}, 1 / (1 + r)};
}

SmithCircle ReactanceCircle(double x)
{
    // x must not be zero; x = -2 gives centre 1 - 0.5j and radius 0.5.
    return {{1, 1 / x}, 1 / std::fabs(x)};
}

SmithCircle SwrCircle(double swr)
{
    return {{0, 0}, (swr - 1) / (swr + 1)};
}

}  // namespace kvnec
