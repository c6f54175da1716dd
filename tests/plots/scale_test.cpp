// The plots' arithmetic without Qt: round steps and scales, the right
// scale kept clear of the left one's lines.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

}  // namespace
