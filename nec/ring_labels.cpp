#include "nec/ring_labels.h"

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

// The curves' points sorted into square cells, so that a box's clearance
// looks at the cells around the box first, a ring of cells at a time, and
// stops once no cell further out can hold a nearer point: the same minimum
// as over every point, at a part of the cost (placing the labels of a
// pattern took 20 to 30 ms over every point, 2 to 12 ms so).
class CurveCells {
public:
    explicit CurveCells(const std::vector<PlanePoint>& points)
    {
        if (points.empty())
            return;
        loX_ = hiX_ = points.front().x;
        loY_ = hiY_ = points.front().y;
        for (const PlanePoint& p : points) {
            loX_ = std::min(loX_, p.x);
            hiX_ = std::max(hiX_, p.x);
            loY_ = std::min(loY_, p.y);
            hiY_ = std::max(hiY_, p.y);
        }
        nx_ = std::max(1, static_cast<int>(std::ceil((hiX_ - loX_) / kCell)));
        ny_ = std::max(1, static_cast<int>(std::ceil((hiY_ - loY_) / kCell)));
        std::vector<int> cellOf(points.size());
        start_.assign(static_cast<std::size_t>(nx_) * ny_ + 1, 0);
        for (std::size_t i = 0; i < points.size(); ++i) {
            cellOf[i] = Index(Column(points[i].x), Row(points[i].y));
            ++start_[static_cast<std::size_t>(cellOf[i]) + 1];
        }
        for (std::size_t c = 1; c < start_.size(); ++c)
            start_[c] += start_[c - 1];
        points_.resize(points.size());
        std::vector<int> next(start_.begin(), start_.end() - 1);
        for (std::size_t i = 0; i < points.size(); ++i)
            points_[static_cast<std::size_t>(next[static_cast<std::size_t>(cellOf[i])]++)] = points[i];
    }

    // The distance from `b` to the nearest point, infinite without points.
    double Clearance(const LabelBox& b) const
    {
        double c = std::numeric_limits<double>::infinity();
        if (points_.empty())
            return c;
        const auto take = [&](int x, int y) {
            const std::size_t cell = static_cast<std::size_t>(Index(x, y));
            for (int i = start_[cell]; i < start_[cell + 1]; ++i) {
                // The distance is at least the larger of its two sides: a
                // point farther off along either cannot come nearer, and its
                // hypot is spared.
                const PlanePoint& p = points_[static_cast<std::size_t>(i)];
                if (std::fabs(p.x - b.centre.x) - b.halfWidth < c && std::fabs(p.y - b.centre.y) - b.halfHeight < c)
                    c = std::min(c, b.Distance(p));
            }
        };
        const int x0 = Column(b.centre.x - b.halfWidth), x1 = Column(b.centre.x + b.halfWidth);
        const int y0 = Row(b.centre.y - b.halfHeight), y1 = Row(b.centre.y + b.halfHeight);
        // Round k takes the cells k cells out from those the box covers (the
        // edge of a rectangle k cells wider on each side). A point outside
        // them is more than (k - 1) cells from the box: one cell's room for
        // the rounding of the cells' bounds.
        for (int k = 0;; ++k) {
            const int ax0 = x0 - k, ax1 = x1 + k, ay0 = y0 - k, ay1 = y1 + k;
            for (int y = std::max(ay0, 0); y <= std::min(ay1, ny_ - 1); ++y) {
                if (k == 0 || y == ay0 || y == ay1) {
                    for (int x = std::max(ax0, 0); x <= std::min(ax1, nx_ - 1); ++x)
                        take(x, y);
                } else {
                    if (ax0 >= 0)
                        take(ax0, y);
                    if (ax1 < nx_)
                        take(ax1, y);
                }
            }
            const bool everyCell = ax0 <= 0 && ay0 <= 0 && ax1 >= nx_ - 1 && ay1 >= ny_ - 1;
            if (everyCell || c <= (k - 1) * kCell)
                return c;
        }
    }

private:
    static constexpr double kCell = 0.05;  // in radii

    int Column(double x) const { return std::clamp(static_cast<int>(std::floor((x - loX_) / kCell)), 0, nx_ - 1); }
    int Row(double y) const { return std::clamp(static_cast<int>(std::floor((y - loY_) / kCell)), 0, ny_ - 1); }
    int Index(int x, int y) const { return y * nx_ + x; }

    double loX_ = 0, hiX_ = 0, loY_ = 0, hiY_ = 0;
    int nx_ = 0, ny_ = 0;
    std::vector<int> start_;  // a cell's first point in points_, and past its last
    std::vector<PlanePoint> points_;
};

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
std::array<Choice, 2> Places(double angleDeg, double ring, PlanePoint size, const CurveCells& curves)
{
    std::array<Choice, 2> at;
    for (int outside = 0; outside < 2; ++outside) {
        if (outside && ring >= 1 - kGap)
            continue;
        const LabelBox b = OnRadial(angleDeg, size, outside ? ring + kGap : ring - kGap, !outside);
        if (std::isnan(b.centre.x) || Farthest(b) > 1 - kGap)
            continue;
        at[outside] = {b, curves.Clearance(b)};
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
    const CurveCells cells(curves);
    // For each radial, each ring's places there.
    std::vector<std::vector<std::array<Choice, 2>>> radials;
    for (int a = 0; a < 360; a += kStepDeg) {
        std::vector<std::array<Choice, 2>> at;
        for (std::size_t k = 0; k < rings; ++k)
            at.push_back(Places(a, RingRadius(ringsDb[k], floorDb), sizes[k], cells));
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
