#include "plots/ring_labels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

namespace kvnec {

namespace {

constexpr double kDegree = std::numbers::pi / 180;
// The room left between a box and its ring, in radii.
constexpr double kGap = 0.015;
// The radials tried, one every so many degrees.
constexpr int kStepDeg = 2;

double RingRadius(double db, double floorDb)
{
    return std::clamp(1 - db / floorDb, 0.0, 1.0);
}

// The farthest and nearest points of a box from the centre.
double Farthest(const LabelBox& b)
{
    return std::hypot(std::fabs(b.centre.x) + b.halfWidth, std::fabs(b.centre.y) + b.halfHeight);
}

double Nearest(const LabelBox& b)
{
    return std::hypot(
        std::max(0.0, std::fabs(b.centre.x) - b.halfWidth), std::max(0.0, std::fabs(b.centre.y) - b.halfHeight));
}

// The box of `size` centred on the radial at `angleDeg`, as far out as stays
// within `limit` (inside) or as near as stays beyond `limit` (outside).
LabelBox OnRadial(double angleDeg, PlanePoint size, double limit, bool inside)
{
    const double ux = std::sin(angleDeg * kDegree), uy = std::cos(angleDeg * kDegree);
    LabelBox b{{}, size.x / 2, size.y / 2};
    const auto at = [&](double d) {
        b.centre = {d * ux, d * uy};
        return inside ? Farthest(b) <= limit : Nearest(b) >= limit;
    };
    // Bisection on the distance along the radial: the farthest point grows
    // with it, the nearest too once the box has left the centre.
    double lo = 0, hi = inside ? limit : limit + 1;
    if (inside ? !at(lo) : !at(hi))
        return {{std::numeric_limits<double>::quiet_NaN(), 0}, 0, 0};
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        if (at(mid) == inside)
            lo = mid;
        else
            hi = mid;
    }
    at(inside ? lo : hi);
    return b;
}

double Clearance(const LabelBox& b, const std::vector<PlanePoint>& curves)
{
    double c = std::numeric_limits<double>::infinity();
    for (const PlanePoint& p : curves)
        c = std::min(c, b.Distance(p));
    return c;
}

struct Choice {
    LabelBox box;
    double clearance = -1;  // below 0: no room there
};

bool Overlap(const LabelBox& a, const LabelBox& b)
{
    return std::fabs(a.centre.x - b.centre.x) < a.halfWidth + b.halfWidth &&
        std::fabs(a.centre.y - b.centre.y) < a.halfHeight + b.halfHeight;
}

// A ring's places on the radial at `angleDeg`: just inside its ring and
// just outside it (not for the outer ring), within the outer ring.
std::array<Choice, 2> Places(double angleDeg, double ring, PlanePoint size, const std::vector<PlanePoint>& curves)
{
    std::array<Choice, 2> at;
    for (int outside = 0; outside < 2; ++outside) {
        if (outside && ring >= 1 - kGap)
            continue;
        const LabelBox b = OnRadial(angleDeg, size, outside ? ring + kGap : ring - kGap, !outside);
        if (std::isnan(b.centre.x) || Farthest(b) > 1 - kGap)
            continue;
        at[outside] = {b, Clearance(b, curves)};
    }
    return at;
}

}  // namespace

PlanePoint OnPattern(double angleDeg, double db, double floorDb)
{
    const double rho = RingRadius(db, floorDb);
    return {rho * std::sin(angleDeg * kDegree), rho * std::cos(angleDeg * kDegree)};
}

std::vector<PlanePoint> TracePoints(const PatternTrace& t, double floorDb, double spacing)
{
    std::vector<PlanePoint> points;
    const std::size_t n = std::min(t.angleDeg.size(), t.db.size());
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t next = (k + 1) % n;
        const double a0 = t.angleDeg[k], g0 = t.db[k], g1 = t.db[next];
        double a1 = t.angleDeg[next];
        if (a1 <= a0)
            a1 += 360;
        const int steps = std::max(1, static_cast<int>(std::ceil(a1 - a0)));
        for (int i = 0; i < steps; ++i) {
            const double s0 = static_cast<double>(i) / steps, s1 = static_cast<double>(i + 1) / steps;
            const PlanePoint p = OnPattern(a0 + s0 * (a1 - a0), g0 + s0 * (g1 - g0), floorDb);
            const PlanePoint q = OnPattern(a0 + s1 * (a1 - a0), g0 + s1 * (g1 - g0), floorDb);
            const int cuts = std::max(1, static_cast<int>(std::ceil(std::hypot(q.x - p.x, q.y - p.y) / spacing)));
            for (int j = 0; j < cuts; ++j) {
                const double f = static_cast<double>(j) / cuts;
                points.push_back({p.x + f * (q.x - p.x), p.y + f * (q.y - p.y)});
            }
        }
    }
    return points;
}

double LabelBox::Distance(PlanePoint p) const
{
    return std::hypot(
        std::max(0.0, std::fabs(p.x - centre.x) - halfWidth), std::max(0.0, std::fabs(p.y - centre.y) - halfHeight));
}

std::vector<LabelBox> PlaceRingLabels(const std::vector<PlanePoint>& curves, const std::vector<double>& ringsDb,
    const std::vector<PlanePoint>& sizes, double floorDb, double margin)
{
    const std::size_t rings = std::min(ringsDb.size(), sizes.size());
    // For each radial, each ring's places there.
    std::vector<std::vector<std::array<Choice, 2>>> radials;
    for (int a = 0; a < 360; a += kStepDeg) {
        std::vector<std::array<Choice, 2>> at;
        for (std::size_t k = 0; k < rings; ++k)
            at.push_back(Places(a, RingRadius(ringsDb[k], floorDb), sizes[k], curves));
        radials.push_back(std::move(at));
    }
    // The radial and the sides of its rings (bit k set: ring k's label
    // outside it) that clear the most rings with no two labels on each
    // other; of those the ones with the fewest labels outside their rings,
    // which a reader takes for the next ring's; of those the one farthest
    // from the curves.
    std::vector<Choice> chosen(rings);
    std::size_t bestCleared = 0;
    int bestOutside = 0;
    double bestClearance = -2;
    for (const auto& at : radials) {
        for (unsigned sides = 0; sides < (1u << rings); ++sides) {
            std::vector<Choice> c;
            bool fits = true;
            for (std::size_t k = 0; k < rings && fits; ++k) {
                c.push_back(at[k][(sides >> k) & 1]);
                fits = c.back().clearance >= 0;
                for (std::size_t j = 0; j < k && fits; ++j)
                    fits = !Overlap(c[j].box, c[k].box);
            }
            if (!fits)
                continue;
            std::size_t cleared = 0;
            double least = std::numeric_limits<double>::infinity();
            for (const Choice& one : c) {
                cleared += one.clearance > margin;
                least = std::min(least, one.clearance);
            }
            const int outside = std::popcount(sides);
            if (cleared > bestCleared ||
                (cleared == bestCleared &&
                    (outside < bestOutside || (outside == bestOutside && least > bestClearance)))) {
                chosen = c;
                bestCleared = cleared;
                bestOutside = outside;
                bestClearance = least;
            }
        }
    }
    // A ring left on a curve takes the clearest place of its own that is on
    // no other ring's label.
    for (std::size_t k = 0; k < rings; ++k) {
        if (chosen[k].clearance > margin)
            continue;
        for (const auto& at : radials) {
            for (const Choice& c : at[k]) {
                bool free = c.clearance > chosen[k].clearance;
                for (std::size_t j = 0; j < rings && free; ++j)
                    free = j == k || !Overlap(c.box, chosen[j].box);
                if (free)
                    chosen[k] = c;
            }
        }
    }
    std::vector<LabelBox> boxes;
    for (const Choice& c : chosen)
        boxes.push_back(c.box);
    return boxes;
}

}  // namespace kvnec
