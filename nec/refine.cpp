/*
 * Picks the gaps of a sweep that need a point in the middle: each pair of neighbours is scored by
 * its largest difference over the limit, and the worst are kept if there is no room for all.
 */
#include "nec/refine.h"

#include <algorithm>
#include <cmath>

#include "nec/export.h"

namespace kvnec {

std::vector<double> FrequenciesToAdd(const std::vector<FrequencyResult>& sweep, double referenceOhm, double evenStep,
    int added, const RefineLimits& limits)
{
    const int room = limits.extraPoints - added;
    if (room <= 0 || sweep.size() < 2 || !(evenStep > 1))
        return {};
    // A gap may be halved while its halves stay no narrower than the even
    // step halved `depth` times (with room for the printed digits).
    const double narrowest = std::log(evenStep) / std::pow(2.0, limits.depth) * (1 - 1e-6);
    const auto fb = [&](const FrequencyResult& r) {
        return std::min(r.forwardDbi - r.backwardDbi, limits.fbCeilingDb);
    };
    struct Gap {
        double excess, middle;
    };
    std::vector<Gap> gaps;
    for (std::size_t i = 0; i + 1 < sweep.size(); ++i) {
        const FrequencyResult& a = sweep[i];
        const FrequencyResult& b = sweep[i + 1];
        if (std::log(b.mhz / a.mhz) / 2 < narrowest)
            continue;
        // Above 1 at least one limit is exceeded: gains of 10.1 and 11 dBi give 0.9 / 0.5 = 1.8.
        const double excess = std::max({
            std::abs(Reflection(a.zin, referenceOhm) - Reflection(b.zin, referenceOhm)) / limits.reflection,
            std::fabs(a.forwardDbi - b.forwardDbi) / limits.gainDb,
            std::fabs(fb(a) - fb(b)) / limits.fbDb,
        });
        if (excess > 1)
            gaps.push_back({excess, std::sqrt(a.mhz * b.mhz)});
    }
    if (static_cast<int>(gaps.size()) > room) {
        std::partial_sort(gaps.begin(), gaps.begin() + room, gaps.end(),
            [](const Gap& x, const Gap& y) { return x.excess > y.excess; });
        gaps.resize(static_cast<std::size_t>(room));
    }
    std::vector<double> out;
    for (const Gap& g : gaps)
        out.push_back(g.middle);
    // The selection above leaves gaps ordered by excess, so rising frequency has to be restored.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace kvnec
