// The build sheet's numbers against the calculation they come from: the plan
// and cut list against the dipole table and the wire model, the spacing
// tolerance against the line formula, the SWR edges of a sweep (the arms'
// tolerance with nec2c is in nec2c_test.cpp).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iterator>

#include "calc/antenna_formulas.h"
#include "calc/number_text.h"
#include "calc/wire_model.h"
#include "nec/build_sheet.h"
#include "tests/fixture_table.h"
#include "tests/test_support.h"

using namespace kvnec;

namespace {

struct CalculatedExample {
    kvtest::TempDir dir;
    kv::DesignState state;
    Design design;
    CalculatedExample()
    {
        kvtest::WriteBytes(dir / "datebase.txt", kvtest::FixtureTableBytes());
        state = Calculate({"5", "75", "8", "1", "2", "12"}, dir.path());
        design = DesignFromState(state);
    }
};

}  // namespace

TEST(BuildSheet, PlanAndCutListFollowTheDipoleTableAndTheWireModel)
{
    const CalculatedExample ex;
    const Design& d = ex.design;
    const BuildSheet sheet = MakeBuildSheet(d);
    const AntennaGeometry& g = sheet.geometry;
    const int n = static_cast<int>(d.dipoles.size());
    ASSERT_EQ(static_cast<int>(g.dipoles.size()), n);
    EXPECT_DOUBLE_EQ(g.lengthMm, d.dipoles.back().x * 1000);
    EXPECT_DOUBLE_EQ(g.gapMm, d.spacingMm - d.tubeMm);
    EXPECT_DOUBLE_EQ(g.tubes[0].y - g.tubes[1].y, d.spacingMm);

    // The cut list: both tubes, then both arms of every dipole, then the short.
    ASSERT_EQ(sheet.cutList.size(), static_cast<std::size_t>(n + 2));
    EXPECT_EQ(sheet.cutList.front().count, 2);
    EXPECT_DOUBLE_EQ(sheet.cutList.front().lengthMm, g.lengthMm);
    EXPECT_DOUBLE_EQ(sheet.cutList.back().lengthMm, d.spacingMm);

    for (int k = 1; k <= n; ++k) {
        SCOPED_TRACE(k);
        const SheetDipole& dip = g.dipoles[k - 1];
        EXPECT_EQ(dip.number, k);
        EXPECT_DOUBLE_EQ(dip.positionMm, d.dipoles[k - 1].x * 1000);
        EXPECT_DOUBLE_EQ(dip.armMm, d.dipoles[k - 1].halfLength * 1000);
        EXPECT_DOUBLE_EQ(dip.tipToTipMm, 2 * dip.armMm);
        EXPECT_DOUBLE_EQ(sheet.cutList[k].lengthMm, dip.armMm);
        EXPECT_EQ(sheet.cutList[k].count, 2);
        // One arm on each tube, pointing opposite ways; the wire model's row k
        // (the first conductor) points the way tube 1's arm does.
        EXPECT_EQ(dip.arms[0].tube, 1);
        EXPECT_EQ(dip.arms[1].tube, 2);
        EXPECT_EQ(dip.arms[0].side, -dip.arms[1].side);
        const double z1 = kv::ReadDecimal(ex.state.wires.Cell(kv::kWireZ1, k));
        EXPECT_EQ(dip.arms[0].side, z1 > 0 ? 1 : -1);
        if (k > 1) {
            EXPECT_EQ(dip.arms[0].side, -g.dipoles[k - 2].arms[0].side);  // the feed is transposed
        }
        for (const SheetArm& arm : dip.arms) {
            EXPECT_DOUBLE_EQ(arm.wire.a.x, dip.positionMm);
            EXPECT_DOUBLE_EQ(arm.wire.a.y, g.tubes[arm.tube - 1].y);
            EXPECT_DOUBLE_EQ(arm.wire.b.y, arm.side * dip.armMm);
        }
    }
    // The wire model's cross wires: the short at dipole 1, the source at N.
    const double shortX = kv::ReadDecimal(ex.state.wires.Cell(kv::kWireX1, 4 * n - 1)) * 1000;
    const double sourceX = kv::ReadDecimal(ex.state.wires.Cell(kv::kWireX1, 4 * n)) * 1000;
    EXPECT_DOUBLE_EQ(g.rearShort.a.x, shortX);
    EXPECT_DOUBLE_EQ(g.feedCrossing.a.x, sourceX);
    EXPECT_DOUBLE_EQ(g.feedPoint.x, sourceX);
    EXPECT_DOUBLE_EQ(g.feedPoint.y, 0);
}

TEST(BuildSheet, SpacingToleranceIsTheLineFormulasSlope)
{
    const struct {
        double d, spacing, expected;
    } cases[] = {{20, 24, 9.045}, {12, 14.4, 15.076}, {6, 12, 11.547}};
    for (const auto& c : cases) {
        const double h = 1e-4;
        const double numeric =
            (kv::formulas::LineImpedance(c.spacing + h, c.d) - kv::formulas::LineImpedance(c.spacing - h, c.d)) /
            (2 * h);
        EXPECT_NEAR(kv::formulas::LineImpedanceSlope(c.spacing, c.d), numeric, 1e-5);
        EXPECT_NEAR(kv::formulas::LineImpedanceSlope(c.spacing, c.d), c.expected, 1e-3);
    }
    const CalculatedExample ex;
    EXPECT_DOUBLE_EQ(MakeBuildSheet(ex.design).ohmPerMmSpacing,
        kv::formulas::LineImpedanceSlope(ex.design.spacingMm, ex.design.tubeMm));
}

TEST(BuildSheet, RefusesADesignWithoutALine)
{
    Design d;
    EXPECT_THROW(MakeBuildSheet(d), std::runtime_error);
    d.dipoles.push_back({0.5, 0});
    d.tubeMm = 12;
    d.spacingMm = 12;
    EXPECT_THROW(MakeBuildSheet(d), std::runtime_error);
}

TEST(BuildSheet, SwrEdgesInterpolateWhereTheLimitIsCrossed)
{
    // SWR against 50 ohm of a real impedance z > 50 is z / 50.
    const auto sweep = [](std::vector<double> swr) {
        std::vector<FrequencyResult> results;
        for (std::size_t i = 0; i < swr.size(); ++i) {
            FrequencyResult r;
            r.mhz = 10 + static_cast<double>(i);
            r.zin = {50 * swr[i], 0};
            results.push_back(r);
        }
        return results;
    };
    const struct {
        std::vector<double> swr;
        std::optional<double> low, high;
    } cases[] = {
        {{4, 3, 2, 1.5, 2, 3.5}, 11.5, 14 + 1.0 / 3},  // both edges inside
        {{2, 1.5, 2, 3}, std::nullopt, 12.5},          // within from the start
        {{3, 2.5, 2, 1.2}, 11, std::nullopt},          // within to the end; at the limit counts
        {{3, 4, 5}, std::nullopt, std::nullopt},       // never within
        {{3, 2, 3, 2, 3}, 10.5, 13.5},                 // the outermost crossings
    };
    for (const auto& c : cases) {
        const SwrEdges e = FindSwrEdges(sweep(c.swr), 50, 2.5);
        ASSERT_EQ(e.low.has_value(), c.low.has_value());
        ASSERT_EQ(e.high.has_value(), c.high.has_value());
        if (c.low) {
            EXPECT_NEAR(*e.low, *c.low, 1e-12);
        }
        if (c.high) {
            EXPECT_NEAR(*e.high, *c.high, 1e-12);
        }
    }
}

// The arms' tolerance without a solver: the two decks over the widened band,
// and the change per mm between two made-up sweeps, the second the first
// moved up by 0.6 MHz with 0.3 dB less gain.
TEST(BuildSheet, ArmsToleranceIsTheChangeBetweenTheTwoSweepsPerMillimetre)
{
    const CalculatedExample ex;
    SolverSettings coarse;
    coarse.frequencies = 41;
    const std::array<Deck, 2> decks = ArmToleranceDecks(ex.design, coarse, 3);
    for (const Deck& deck : decks) {
        ASSERT_EQ(deck.frequenciesMHz.size(), 41u);
        EXPECT_NEAR(deck.frequenciesMHz.front(), kSpeedOfLight / (ex.design.lambdaMax * 1.35), 1e-9);
        EXPECT_NEAR(deck.frequenciesMHz.back(), kSpeedOfLight / (ex.design.lambdaMin / 1.35), 1e-9);
    }
    EXPECT_NE(decks[0].text, decks[1].text);
    for (double step : {0.0, -3.0})
        EXPECT_THROW(ArmToleranceDecks(ex.design, coarse, step), std::runtime_error);

    Design d = ex.design;
    d.rin = 50;
    d.lambdaMax = kSpeedOfLight / 10;
    d.lambdaMin = kSpeedOfLight / 15;
    const auto sweep = [](double shiftMhz, double gainDbi) {
        std::vector<FrequencyResult> results;
        const double swr[] = {4, 3, 2, 1.5, 2, 3.5};
        for (std::size_t i = 0; i < std::size(swr); ++i) {
            FrequencyResult r;
            r.mhz = 10 + shiftMhz + static_cast<double>(i);
            r.zin = {50 * swr[i], 0};
            r.forwardDbi = gainDbi;
            r.hasForward = true;
            results.push_back(r);
        }
        return results;
    };
    const ArmTolerance t = ArmToleranceFromSweeps(d, 3, sweep(0, 10.3), sweep(0.6, 10));
    EXPECT_EQ(t.stepMm, 3);
    EXPECT_EQ(t.swrLimit, kPromise.swrLimit);
    ASSERT_TRUE(t.lowEdgeMhzPerMm && t.highEdgeMhzPerMm);
    EXPECT_NEAR(*t.lowEdgeMhzPerMm, -0.1, 1e-12);
    EXPECT_NEAR(*t.highEdgeMhzPerMm, -0.1, 1e-12);
    EXPECT_NEAR(t.gainDbPerMm, 0.05, 1e-12);
    // An edge only one sweep has is absent: this one starts within the limit.
    auto open = sweep(0.6, 10);
    open.erase(open.begin(), open.begin() + 2);
    EXPECT_FALSE(ArmToleranceFromSweeps(d, 3, sweep(0, 10.3), open).lowEdgeMhzPerMm);
}
