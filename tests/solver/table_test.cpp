// The design table's side: the calibration's runs file and fit, the gain
// range the program accepts, and the designs verify checks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "nec/criteria.h"
#include "nec/table.h"
#include "table/calibrate.h"
#include "table/range.h"
#include "table/verify.h"
#include "tests/solver/table_folder.h"

using namespace kvnec;
using kvtest::ExampleDesign;
using kvtest::TableFolder;

namespace {

SweepPoint SweepRun(int key, double tau, double ratio, double rin, double gain, double swrShare = 1.0)
{
    SweepPoint p;
    p.key = key;
    p.tau = tau;
    p.ratio = ratio;
    p.rin = rin;
    p.spw = 10;
    p.figures.count = 101;
    p.figures.gainMean = gain;
    p.figures.swrMax = swrShare < 1 ? 4 : 1.5;
    p.figures.swrLimit = 2.5;
    p.figures.swrShare = swrShare;
    p.figures.fbMedian = 25;
    p.figures.powerMin = 0.995;
    p.figures.powerMax = 0.999;
    p.dipoles = 10;
    p.segments = 100;
    p.ok = true;
    return p;
}

}  // namespace

TEST(Calibrate, SweepLinesReadBackAndOldCountsAreJudgedFairly)
{
    SweepPoint p = SweepRun(200, 0.9425, 2.5, 75, 11.2345, 0.9307);
    p.slenderness = 1.5;
    p.figures.swrLimit = 2.0;
    SweepPoint q;
    ASSERT_TRUE(ParseSweepLine(SweepLine(p), q));
    EXPECT_EQ(SweepLine(q), SweepLine(p));
    EXPECT_DOUBLE_EQ(q.slenderness, 1.5);
    EXPECT_EQ(q.figures.count, 101);
    EXPECT_FALSE(ParseSweepLine(SweepHeader(), q));
    EXPECT_FALSE(ParseSweepLine("50 0.9 1.5", q));
    // 93 % at SWR <= 2 holds for 2.5 as well; 85 % does not tell.
    EXPECT_TRUE(MeetsShapeCriteria(p));
    p.figures.swrShare = 0.85;
    EXPECT_FALSE(MeetsShapeCriteria(p));
    p.ok = false;
    p.figures.swrShare = 1;
    EXPECT_FALSE(MeetsShapeCriteria(p));
}

TEST(Calibrate, FitTakesEveryTauSweptAndStopsAtMismatch)
{
    // Gain 10 + 50 (tau - 0.90), Rвх 50 0.3 dB above Rвх 75. Taus 0.90 to
    // 0.94 swept with three bands, 0.945 to 0.96 with the two that bound the
    // promise only, 0.965 with the narrow band only; at 0.89 the band bottom
    // mismatches; runs outside the promise's Rвх do not count.
    std::vector<SweepPoint> runs;
    auto g = [](double tau) { return 10 + 50 * (tau - 0.90); };
    for (double ratio : {1.5, 4.0}) {
        // 90.5 % of the band within the limit keeps the promise but not the
        // fit's margin.
        runs.push_back(SweepRun(100, 0.89, ratio, 50, g(0.89) + 0.15, 0.905));
        runs.push_back(SweepRun(100, 0.89, ratio, 75, g(0.89) - 0.15));
    }
    for (int i = 0; i <= 13; ++i) {
        const double tau = 0.90 + 0.005 * i;
        const std::vector<double> ratios = i <= 8 ? std::vector<double>{1.5, 2.5, 4}
            : i <= 12                             ? std::vector<double>{1.5, 4}
                                                  : std::vector<double>{1.5};
        for (double ratio : ratios) {
            runs.push_back(SweepRun(100, tau, ratio, 50, g(tau) + 0.15));
            runs.push_back(SweepRun(100, tau, ratio, 75, g(tau) - 0.15));
        }
        runs.push_back(SweepRun(100, tau, 2, 150, g(tau) - 3));
    }
    runs.push_back(SweepRun(50, 0.9, 1.5, 50, 99));  // another block
    const KeyFit fit = FitKey(100, runs, FitOptions{});
    EXPECT_DOUBLE_EQ(fit.tauLow, 0.90);
    EXPECT_DOUBLE_EQ(fit.tauHigh, 0.96);
    EXPECT_NEAR(fit.worstResidual, 0.15, 1e-6);
    EXPECT_DOUBLE_EQ(fit.block.gain[0], 10.0);
    EXPECT_DOUBLE_EQ(fit.block.gain[7], 13.0);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(g(fit.block.tau[i]), fit.block.gain[i], 1e-6) << i;

    // A spread beyond the residual limit shortens the range to where it holds.
    runs.push_back(SweepRun(100, 0.96, 4, 50, g(0.96) + 0.8));
    const KeyFit shorter = FitKey(100, runs, FitOptions{});
    EXPECT_DOUBLE_EQ(shorter.tauHigh, 0.955);
    EXPECT_LE(shorter.worstResidual, FitOptions{}.residualLimit);

    EXPECT_THROW(FitKey(400, runs, FitOptions{}), std::runtime_error);

    // A coarse run must lie closer: 0.1 dB at 21 frequencies, 0.0375 at 41.
    const FitOptions o;
    EXPECT_DOUBLE_EQ(CoarseAllowance(21, o), 0.1);
    EXPECT_DOUBLE_EQ(CoarseAllowance(41, o), 0.0375);
    EXPECT_DOUBLE_EQ(CoarseAllowance(101, o), 0);
    EXPECT_DOUBLE_EQ(CoarseAllowance(201, o), 0);
    for (auto& r : runs)
        r.figures.count = 21;
    EXPECT_NEAR(FitKey(100, runs, o).worstResidual, shorter.worstResidual + 0.1, 1e-6);
}

TEST(Range, TheProgramsOwnBlockAndMessage)
{
    std::array<BlockFit, 4> blocks;
    for (int b = 0; b < 4; ++b) {
        blocks[b].key = kBlockKeys[b];
        for (int i = 0; i < 8; ++i) {
            blocks[b].tau[i] = 0.86 + 0.01 * b + 0.015 * i;
            blocks[b].gain[i] = 9.0 + 0.5 * b + 0.5 * i;
        }
    }
    TableFolder folder(FittedTableLines(blocks));
    // Slenderness sqrt(lambda_min * 37500 * lambda_max) / a.
    struct Case {
        const char *a, *lmin, *lmax;
        int key;
        const char *low, *high;
    } cases[] = {
        {"5", "1", "1.5", 50, "9.0", "12.5"},      // 47
        {"1,5", "1", "2", 200, "10.0", "13.5"},    // 183
        {"0,4", "1,5", "1", 400, "10.5", "14.0"},  // 593, wavelengths swapped
        {"2", "1", "2", 100, "9.5", "13.0"},       // 137
    };
    for (const auto& c : cases) {
        const GainRange r = FindGainRange(c.a, c.lmin, c.lmax, folder.file());
        EXPECT_EQ(r.key, c.key) << c.a;
        EXPECT_EQ(r.low, c.low) << c.a;
        EXPECT_EQ(r.high, c.high) << c.a;
        EXPECT_EQ(r.message, std::string("Попробуйте выбрать КУ в пределах ") + c.low + " - " + c.high + " дБ");
    }
    // Sample designs at the edges of the promise's slenderness land in the
    // block they were made for (the key also sets the line impedance).
    const PromiseDomain& d = kPromiseDomain;
    for (int key : kBlockKeys) {
        for (double s : {d.slendernessLow, 1.0, d.slendernessHigh}) {
            for (double ratio : {1.5, 2.5, 3.0, 4.0}) {
                const Inputs in = SampleInputs(key, s, ratio, 50, "10");
                EXPECT_EQ(FindGainRange(in.radius, in.lambdaMin, in.lambdaMax, folder.file()).key, key)
                    << key << " " << s << " " << ratio << " a " << in.radius;
            }
        }
    }
    EXPECT_THROW(FindGainRange("0", "1", "2", folder.file()), std::runtime_error);
    EXPECT_THROW(FindGainRange("x", "1", "2", folder.file()), std::runtime_error);
}

TEST(Verify, DesignsCoverEveryBlockInsideThePromise)
{
    const PromiseDomain& d = kPromiseDomain;
    auto inside = [&](const VerifySample& v) {
        return v.block >= 0 && v.block < 4 && v.where >= 0 && v.where <= 1 && v.ratio >= d.ratioLow &&
            v.ratio <= d.ratioHigh && v.rin >= d.rinLow && v.rin <= d.rinHigh && v.slenderness >= d.slendernessLow &&
            v.slenderness <= d.slendernessHigh;
    };
    // The short form: both ends and the middle of every block, both Rвх.
    const auto test = VerifySamples(false);
    for (int b = 0; b < 4; ++b) {
        for (double where : {0.0, 0.5, 1.0}) {
            EXPECT_TRUE(std::any_of(
                test.begin(), test.end(), [&](const VerifySample& v) { return v.block == b && v.where == where; }))
                << b << " " << where;
        }
    }
    for (double rin : {d.rinLow, d.rinHigh}) {
        EXPECT_TRUE(std::any_of(test.begin(), test.end(), [&](const VerifySample& v) { return v.rin == rin; }));
    }
    EXPECT_EQ(VerifySamples(true).size(), 4u * 3 * 3 * 2 * 3);
    const auto random = RandomSamples(200, 7);
    ASSERT_EQ(random.size(), 200u);
    for (const auto& v : test)
        EXPECT_TRUE(inside(v));
    for (const auto& v : random)
        EXPECT_TRUE(inside(v));
    for (int b = 0; b < 4; ++b) {
        EXPECT_TRUE(std::any_of(random.begin(), random.end(), [&](const VerifySample& v) { return v.block == b; }));
    }
    EXPECT_EQ(RandomSamples(5, 7)[4].ratio, random[4].ratio);
    EXPECT_NE(RandomSamples(5, 8)[4].ratio, random[4].ratio);
}
