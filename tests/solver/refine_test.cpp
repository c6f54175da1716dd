// Unit tests of where a sweep gets more frequencies (nec/refine.h) and of
// the band figures of a refined sweep (points weighed by the band they
// stand for), on synthetic sweeps: no process runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "nec/criteria.h"
#include "nec/refine.h"

using namespace kvnec;

namespace {

FrequencyResult Point(double mhz, std::complex<double> z, double gain, double fb)
{
    FrequencyResult r;
    r.mhz = mhz;
    r.zin = z;
    r.forwardDbi = r.peakDbi = gain;
    r.backwardDbi = gain - fb;
    r.averageGain = 1;
    return r;
}

// An antenna-like sweep over 100..400 MHz against 75 ohm: a smooth
// impedance near 75 ohm, gain 10 dBi, F/B 25 dB, and a parallel resonance
// of quality `q` at `f0` that lifts the impedance by up to 150 ohm (SWR 3
// at its peak) and takes gain and F/B down with it.
FrequencyResult Antenna(double mhz, double f0, double q)
{
    const double detune = q * (mhz / f0 - f0 / mhz);
    const std::complex<double> resonance = 1.0 / std::complex<double>(1, detune);
    const double smooth = std::sin(std::log(mhz) / std::log(1 / 0.95) * 2 * std::acos(-1.0));
    const std::complex<double> z = std::complex<double>(72, 2 * smooth) + 150.0 * resonance;
    const double strength = std::abs(resonance);
    return Point(mhz, z, 10 + 0.05 * smooth - 1.5 * strength, 25 - 14 * strength);
}

std::vector<double> EvenSweep(double from, double to, int count)
{
    std::vector<double> f;
    for (int i = 0; i < count; ++i)
        f.push_back(from * std::pow(to / from, static_cast<double>(i) / (count - 1)));
    return f;
}

}  // namespace

TEST(Refine, AGapSplitsWhenItsNeighboursDifferBeyondALimit)
{
    const struct Case {
        const char* what;
        FrequencyResult a, b;
        bool splits;
    } cases[] = {
        {"alike", Point(100, {75, 0}, 10, 25), Point(101, {76, 1}, 10.1, 24), false},
        {"reflection 0.111", Point(100, {60, 0}, 10, 25), Point(101, {75, 0}, 10, 25), true},
        {"same SWR, other side of the chart", Point(100, {75, 30}, 10, 25), Point(101, {75, -30}, 10, 25), true},
        {"gain 0.6 dB", Point(100, {75, 0}, 11.2, 25), Point(101, {75, 0}, 11.8, 25), true},
        {"gain 0.4 dB", Point(100, {75, 0}, 11.2, 25), Point(101, {75, 0}, 11.6, 25), false},
        {"F/B 25 to 16 dB (20 to 16)", Point(100, {75, 0}, 10, 25), Point(101, {75, 0}, 10, 16), true},
        {"F/B 35 to 25 dB, both above 20", Point(100, {75, 0}, 10, 35), Point(101, {75, 0}, 10, 25), false},
    };
    for (const Case& c : cases) {
        const std::vector<double> add = FrequenciesToAdd({c.a, c.b}, 75, 1.01, 0);
        EXPECT_EQ(add.size(), c.splits ? 1u : 0u) << c.what;
        if (!add.empty()) {
            EXPECT_NEAR(add[0], std::sqrt(100.0 * 101), 1e-9) << c.what;
        }
    }
}

TEST(Refine, DepthAndPointCapsBoundTheWork)
{
    // The header's example: gains 10, 10.1, 11 dBi at 100, 101, 102.01 MHz.
    const std::vector<FrequencyResult> sweep = {
        Point(100, {75, 0}, 10, 25), Point(101, {75, 0}, 10.1, 25), Point(102.01, {75, 0}, 11, 25)};
    EXPECT_EQ(FrequenciesToAdd(sweep, 75, 1.01, 0), (std::vector<double>{std::sqrt(101 * 102.01)}));
    RefineLimits shallow;
    shallow.depth = 0;
    EXPECT_TRUE(FrequenciesToAdd(sweep, 75, 1.01, 0, shallow).empty());
    EXPECT_TRUE(FrequenciesToAdd(sweep, 75, 1.01, kRefine.extraPoints).empty());
    // A gap already an eighth of the even step is left alone.
    const double eighth = std::pow(1.01, 1.0 / 8);
    EXPECT_TRUE(FrequenciesToAdd({sweep[0], Point(100 * eighth, {75, 0}, 12, 25)}, 75, 1.01, 0).empty());
    EXPECT_EQ(FrequenciesToAdd({sweep[0], Point(100 * eighth * eighth, {75, 0}, 12, 25)}, 75, 1.01, 0).size(), 1u);
    // With room for one point, the gap that differs most gets it.
    RefineLimits one;
    one.extraPoints = 1;
    const std::vector<FrequencyResult> two = {
        Point(100, {75, 0}, 10, 25), Point(101, {75, 0}, 10.6, 25), Point(102.01, {75, 0}, 12.6, 25)};
    EXPECT_EQ(FrequenciesToAdd(two, 75, 1.01, 0, one), (std::vector<double>{std::sqrt(101 * 102.01)}));
}

TEST(BandFigures, PointsWeighByTheBandTheyStandFor)
{
    const auto at = [](std::vector<double> mhz) {
        std::vector<FrequencyResult> r;
        for (double f : mhz)
            r.push_back(Point(f, {50, 0}, 10, 25));
        return BandWeights(r);
    };
    const std::vector<double> even = at({100, 110, 121});
    for (double w : even)
        EXPECT_NEAR(w, 1.0 / 3, 1e-12);
    const std::vector<double> refined = at({100, std::sqrt(100.0 * 110), 110, 121});
    const double expected[] = {2.0 / 11, 2.0 / 11, 3.0 / 11, 4.0 / 11};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(refined[i], expected[i], 1e-12) << i;

    // Five even points 1 % apart with gains 10, 10, 12, 10, 10 and eight
    // points added beside the third, 1/16 of a step apart, all at 12 dBi
    // and SWR 4: counted, the mean would be 11.38 dBi and the share within
    // SWR 2.5 5/13; weighed, the added points take their share of the band
    // from their gaps alone.
    std::vector<FrequencyResult> r;
    for (int i = 0; i < 5; ++i)
        r.push_back(Point(100 * std::pow(1.01, i), {50, 0}, i == 2 ? 12 : 10, 25));
    const BandFigures plain = Summarise(r, 50);
    EXPECT_NEAR(plain.gainMean, 10.4, 1e-12);
    for (int k = -4; k <= 4; ++k) {
        if (k != 0)
            r.push_back(Point(r[2].mhz * std::pow(1.01, k / 16.0), {200, 0}, 12, 25));
    }
    std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.mhz < b.mhz; });
    const BandFigures f = Summarise(r, 50);
    // Of the band's five steps, the outermost added points stand for 13/32
    // each (half-way to the even neighbour), the third point and the seven
    // between for 1/16 each: 1.25 steps at 12 dBi, 1.1875 at SWR 4.
    EXPECT_NEAR(f.gainMean, 10 + 2 * 1.25 / 5, 1e-9);
    EXPECT_NEAR(f.swrShare, 1 - 1.1875 / 5, 1e-9);
}

TEST(Refine, ANarrowResonanceBetweenEvenPointsIsFoundAndCounted)
{
    // 101 even points over a band of 4 step 1.4 %; a resonance of Q 90
    // (1.1 % wide) sits in the middle of a gap, where both neighbours see
    // its flanks alike in SWR (2.47, under the limit).
    const std::vector<double> even = EvenSweep(100, 400, 101);
    const double step = even[1] / even[0];
    const double f0 = std::sqrt(even[60] * even[61]), q = 90;
    std::vector<FrequencyResult> sweep;
    for (double f : even)
        sweep.push_back(Antenna(f, f0, q));
    const BandFigures coarse = Summarise(sweep, 75);
    EXPECT_LT(coarse.swrMax, 2.5) << "the even sweep misses it";
    EXPECT_NEAR(coarse.swrShare, 1, 1e-12);

    int added = 0, rounds = 0;
    for (std::vector<double> more; !(more = FrequenciesToAdd(sweep, 75, step, added)).empty(); ++rounds) {
        for (double f : more)
            sweep.push_back(Antenna(f, f0, q));
        std::sort(sweep.begin(), sweep.end(), [](const auto& a, const auto& b) { return a.mhz < b.mhz; });
        added += static_cast<int>(more.size());
    }
    EXPECT_EQ(rounds, kRefine.depth);
    // Only the resonance's gaps are split: its flanks reach a few percent.
    EXPECT_LE(added, 30);
    for (const FrequencyResult& r : sweep) {
        if (std::find(even.begin(), even.end(), r.mhz) == even.end()) {
            EXPECT_NEAR(r.mhz, f0, 0.05 * f0);
        }
    }
    EXPECT_TRUE(std::is_sorted(sweep.begin(), sweep.end(), [](const auto& a, const auto& b) { return a.mhz < b.mhz; }));

    // Found: points within its half-power width, its peak SWR near 3.
    const BandFigures fine = Summarise(sweep, 75);
    EXPECT_GT(fine.swrMax, 2.9);
    EXPECT_NEAR(fine.swrMaxMhz, f0, f0 / (2 * q));
    EXPECT_LT(fine.fbMin, 13);
    // Counted: the share of the band above SWR 2.5, against the resonance
    // itself sampled a thousand times finer.
    const std::vector<double> dense = EvenSweep(100, 400, 100001);
    std::vector<FrequencyResult> truth;
    for (double f : dense)
        truth.push_back(Antenna(f, f0, q));
    const double above = 1 - Summarise(truth, 75).swrShare;
    ASSERT_GT(above, 0.0005);
    EXPECT_NEAR(1 - fine.swrShare, above, 0.5 * above);
    EXPECT_NEAR(fine.gainMean, Summarise(truth, 75).gainMean, 0.005);
}
