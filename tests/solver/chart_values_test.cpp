// The values both front ends' charts draw (nec/chart_values.h) and where
// the pattern charts write their rings' values (nec/ring_labels.h).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "nec/chart_values.h"
#include "nec/export.h"
#include "nec/ring_labels.h"

namespace {

using namespace kvnec;

// Patterns as an antenna of this kind has them (a front lobe, a back lobe
// 15 to 25 dB down, side nulls), and one lobe filling the front half.
std::vector<PatternTrace> Cuts(int kind)
{
    std::vector<PatternTrace> cuts;
    for (int f = 0; f < 3; ++f) {
        PatternTrace t;
        for (int a = 0; a < 360; a += 2) {
            const double off = std::min(a, 360 - a) * M_PI / 180;
            double db = 0;
            if (kind == 0)  // E plane: narrow, a deep side null, a back lobe
                db = 20 *
                    std::log10(std::max(1e-3,
                        std::fabs(
                            std::pow(std::cos(off / 2), 6 + 2 * f) + 0.1 * (f + 1) * std::pow(std::sin(off / 2), 8))));
            else if (kind == 1)  // H plane: broad, the back 15 dB down
                db = 20 * std::log10(std::max(1e-3, 0.18 + 0.82 * std::pow(std::cos(off / 2), 2 + f)));
            else  // nothing below -6 dB in the front half, the back at -40
                db = off < M_PI / 2 ? -6 * off / (M_PI / 2) : off < 0.6 * M_PI ? -40 : -20 - 2 * f;
            t.angleDeg.push_back(a);
            t.db.push_back(std::max(db, -40.0));
        }
        cuts.push_back(t);
    }
    return cuts;
}

// Each ring's value in a box of its own that no curve enters, inside the
// outer ring (the angles' labels stand outside it), next to its own ring,
// at the chart's sizes in a file and in the window.
TEST(RingLabels, NoLabelSitsOnACurveOrOutsideTheOuterRing)
{
    const std::vector<double> rings{-30, -20, -10, 0};
    const double floorDb = -40;
    // "-30 dB" in 11 px DejaVu Sans is some 40 x 14 px; a file's circle has a
    // radius of some 230 px, the window's smallest some 100 px.
    for (double radiusPx : {230.0, 150.0, 100.0}) {
        const std::vector<PlanePoint> sizes(4, PlanePoint{42 / radiusPx, 14 / radiusPx});
        for (int kind = 0; kind < 3; ++kind) {
            std::vector<PlanePoint> curves;
            for (const PatternTrace& t : Cuts(kind)) {
                const auto p = TracePoints(t, floorDb);
                curves.insert(curves.end(), p.begin(), p.end());
            }
            const std::vector<LabelBox> boxes = PlaceRingLabels(curves, rings, sizes, floorDb);
            ASSERT_EQ(boxes.size(), rings.size());
            for (std::size_t k = 0; k < boxes.size(); ++k) {
                const LabelBox& b = boxes[k];
                const std::string where = "pattern " + std::to_string(kind) + ", radius " + std::to_string(radiusPx) +
                    " px, ring " + std::to_string(rings[k]);
                EXPECT_NEAR(b.halfWidth * 2, sizes[k].x, 1e-12) << where;
                for (const PlanePoint& p : curves)
                    ASSERT_GT(b.Distance(p), 0) << where << ": on the curve at " << p.x << ", " << p.y;
                const double ring = 1 - rings[k] / floorDb;
                const double farthest =
                    std::hypot(std::fabs(b.centre.x) + b.halfWidth, std::fabs(b.centre.y) + b.halfHeight);
                const double nearest = std::hypot(std::max(0.0, std::fabs(b.centre.x) - b.halfWidth),
                    std::max(0.0, std::fabs(b.centre.y) - b.halfHeight));
                EXPECT_LT(farthest, 1) << where;
                // Beside its own ring, within a ring's spacing of it.
                EXPECT_TRUE(std::fabs(farthest - ring) < 0.25 || std::fabs(nearest - ring) < 0.25) << where;
                for (std::size_t j = 0; j < k; ++j) {
                    const LabelBox& o = boxes[j];
                    EXPECT_TRUE(std::fabs(o.centre.x - b.centre.x) >= o.halfWidth + b.halfWidth ||
                        std::fabs(o.centre.y - b.centre.y) >= o.halfHeight + b.halfHeight)
                        << where << " overlaps ring " << rings[j];
                }
            }
        }
    }
}

TEST(RingLabels, APatternPointLiesWhereTheChartDrawsIt)
{
    const struct {
        double angle, db;
        PlanePoint at;
    } cases[] = {
        {0, 0, {0, 1}}, {90, -20, {0.5, 0}}, {180, -10, {0, -0.75}}, {270, -30, {-0.25, 0}}, {180, -50, {0, 0}}};
    for (const auto& c : cases) {
        const PlanePoint p = OnPattern(c.angle, c.db, -40);
        EXPECT_NEAR(p.x, c.at.x, 1e-12) << c.angle << " " << c.db;
        EXPECT_NEAR(p.y, c.at.y, 1e-12) << c.angle << " " << c.db;
    }
    // A trace's points lie on the curve, no two further apart than asked.
    PatternTrace t{{0, 90, 180, 270}, {0, -20, -10, -20}};
    const std::vector<PlanePoint> points = TracePoints(t, -40, 0.01);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PlanePoint& a = points[i];
        const PlanePoint& b = points[(i + 1) % points.size()];
        EXPECT_LE(std::hypot(a.x - b.x, a.y - b.y), 0.01 + 1e-12) << i;
    }
}

// Every grid circle holds the impedances it stands for, as nec/export.h's
// Reflection maps them: constant resistance r for every reactance, constant
// reactance x for every resistance; the SWR circle every impedance of that
// SWR.
TEST(ChartValues, SmithCirclesHoldTheirImpedances)
{
    const auto on = [](const SmithCircle& c, std::complex<double> z) {
        return std::abs(std::abs(Reflection(z, 1) - c.centre) - c.radius);
    };
    for (double v : kSmithGrid) {
        for (double other : {0.0, 0.1, 0.7, 1.0, 3.0, 40.0}) {
            EXPECT_LT(on(ResistanceCircle(v), {v, other}), 1e-12) << v << " " << other;
            EXPECT_LT(on(ResistanceCircle(v), {v, -other}), 1e-12) << v << " " << -other;
            EXPECT_LT(on(ReactanceCircle(v), {other, v}), 1e-12) << v << " " << other;
            EXPECT_LT(on(ReactanceCircle(-v), {other, -v}), 1e-12) << -v << " " << other;
        }
    }
    for (double swr : {1.5, 2.5, 10.0}) {
        // Rin * swr and Rin / swr: the two real impedances of that SWR.
        EXPECT_LT(on(SwrCircle(swr), {swr, 0}), 1e-12) << swr;
        EXPECT_LT(on(SwrCircle(swr), {1 / swr, 0}), 1e-12) << swr;
    }
}

// A cut drawn below its peak down to the floor, its rings every 10 dB from
// the floor to the peak.
TEST(ChartValues, ACutIsDrawnBelowItsPeakDownToTheFloor)
{
    EXPECT_EQ(PatternRingsDb(), (std::vector<double>{-30, -20, -10, 0}));
    PatternCut cut;
    cut.angleDeg = {0, 2, 4, 6};
    cut.gainDbi = {7.5, 4.5, -40, 9.5};
    EXPECT_EQ(PatternPeak(cut), 9.5);
    const PatternTrace t = DrawnTrace(cut);
    EXPECT_EQ(t.angleDeg, cut.angleDeg);
    EXPECT_EQ(t.db, (std::vector<double>{-2, -5, kPatternFloorDb, 0}));
    EXPECT_EQ(PatternPeak(PatternCut{}), 0);
    EXPECT_TRUE(DrawnTrace(PatternCut{}).db.empty());
}

}  // namespace
