// The plots' arithmetic without Qt: round steps and scales, the right
// scale kept clear of the left one's lines, and where the pattern charts
// write their rings' values.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plots/ring_labels.h"
#include "plots/scale.h"

namespace {

using namespace kvnec;

TEST(Scale, StepsAreOneTwoOrFiveTimesAPowerOfTen)
{
    const struct {
        double range;
        int parts;
        double step;
    } cases[] = {
        {10, 6, 2}, {0.7, 6, 0.1}, {44.2, 6, 10}, {2.5, 6, 0.5}, {1, 8, 0.1}, {3000, 6, 500}, {0.03, 6, 0.005}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(NiceStep(c.range, c.parts), c.step) << c.range << " in " << c.parts;
    // A hair above a whole step is that step, not the next.
    EXPECT_DOUBLE_EQ(NiceCeil(2.0000000001, 0.5), 2);
    EXPECT_DOUBLE_EQ(NiceFloor(1.9999999999, 0.5), 2);
    EXPECT_DOUBLE_EQ(NiceCeil(-3.2, 10), 0);
    EXPECT_DOUBLE_EQ(NiceFloor(-3.2, 10), -10);
}

TEST(Scale, ScalesHoldTheirRangeAndTickAtWholeSteps)
{
    const Scale around = Scale::Around(-3.2, 41, 6);
    EXPECT_EQ(around.lo, -10);
    EXPECT_EQ(around.hi, 50);
    EXPECT_EQ(around.Ticks(), (std::vector<double>{-10, 0, 10, 20, 30, 40, 50}));
    EXPECT_EQ(around.Decimals(), 0);
    const Scale swr(1, 3.5, 6);
    EXPECT_EQ(swr.step, 0.5);
    EXPECT_EQ(swr.Ticks(), (std::vector<double>{1, 1.5, 2, 2.5, 3, 3.5}));
    EXPECT_EQ(swr.Decimals(), 1);
    EXPECT_DOUBLE_EQ(swr.Height(2.25), 0.5);
    // An empty range (one frequency) still makes a scale.
    const Scale one(14.2, 14.2, 8);
    EXPECT_EQ(one.lo, 14.2);
    EXPECT_EQ(one.hi, 15.2);
    EXPECT_FALSE(one.Ticks().empty());
    // Ticks summed from a fractional step come out as zero, not -1e-17.
    for (double t : Scale::Around(-0.3, 0.3, 6).Ticks())
        EXPECT_TRUE(t == 0 || std::fabs(t) > 0.01) << t;
}

// The F/B scale beside the gain scale: its ticks leave the gain asked and
// its tolerance lines, its limit line leaves the gain ticks; when they are
// already clear it stays as it is.
TEST(Scale, TheRightScaleKeepsItsTicksOffTheLeftScalesLines)
{
    const Scale gain = Scale::Around(7, 12, 6);  // 7 .. 12 by 1
    const std::vector<double> levels{10, 9.5, 10.5};
    Scale fb = Scale::Around(0, 25, 6);  // 0 .. 25 by 5: 10 and 15 level with gain 9 and 10
    EXPECT_DOUBLE_EQ(TickClearance(fb, {}, gain, {9}), 0);
    EXPECT_DOUBLE_EQ(TickClearance(fb, {15}, gain, {}), 0);  // 15 of 25 level with 10 of 7 .. 12
    EXPECT_NEAR(TickClearance(fb, {}, gain, {9.5}), 0.1, 1e-12);
    ASSERT_LT(TickClearance(fb, {15}, gain, levels), kTickClearance);
    const Scale before = fb;
    KeepTicksOffLines(fb, {15}, gain, levels);
    EXPECT_GE(TickClearance(fb, {15}, gain, levels), kTickClearance);
    EXPECT_EQ(fb.step, before.step);
    EXPECT_LE(fb.lo, before.lo);
    EXPECT_GE(fb.hi, before.hi);
    EXPECT_LE((before.lo - fb.lo) / fb.step + (fb.hi - before.hi) / fb.step, 8.0 + 1e-9);
    // Nothing to keep clear of: the scale stays.
    Scale clear = Scale::Around(0, 25, 6);
    KeepTicksOffLines(clear, {}, gain, {});
    EXPECT_EQ(clear.lo, 0);
    EXPECT_EQ(clear.hi, 25);
}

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

}  // namespace
