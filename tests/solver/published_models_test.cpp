// Two published NEC models of log-periodic dipole arrays, given by their
// elements, put through this program's deck writer (WriteElementModel),
// the real nec2c and its printout and pattern readers, against the figures
// their author published. Both are L. B. Cebik's (W4RNL), modelled in
// EZNEC with the NEC-4 core:
// - "LPDAs for the 400-800-MHz Television Range: A Practical Antenna"
//   (antenneX, March 2003): 24 elements, tau 0.95, sigma 0.056;
// - "A 10-Meter LPDA, Phase 3: Element Length and Diameter" (1998): four
//   1" elements on a 96" boom with a 75-ohm line.
//
// How close a figure can come, each tolerance the sum of what its reading
// allows and what NEC-2 may differ from NEC-4 by:
// - Gains and F/B are printed to 0.01 dB, by EZNEC and by nec2c (the
//   television array's F/B at 400 MHz to 0.1 dB). For straight wires of one
//   radius, without junctions, NEC-2 and NEC-4 solve the same thin-wire
//   currents but for the treatment of wire ends and the source segment: a
//   few hundredths of a dB in a forward gain, and a few per cent in the
//   field of a back lobe some 20 to 28 dB down, which moves F/B by 0.1 to
//   0.25 dB. Tolerances: gain 0.03 dB, F/B 0.3 dB. (A wire loss left out
//   lifts the television array's gain by 0.07 to 0.08 dB: beyond them.)
// - The television array's feed impedance is read off the article's chart
//   (Fig. 4, a 646 x 528 GIF): 5.35 pixels per ohm of resistance, 2.675 per
//   ohm of reactance, and a marker's centre found to a pixel: R to 0.2 ohm,
//   X to 0.4 ohm. With 0.5 ohm for NEC-4's source model against NEC-2's:
//   R 0.7 ohm, X 1 ohm.
// - Beamwidths are printed to 0.1 degree; ours come from cuts at 1 degree,
//   interpolated in dB (nec/pattern.h): 0.3 degree.
//
// The article's text gives the rest: every figure of the television array
// at the 50 MHz steps it checked, the ten-metre array's feed at both band
// edges, and its efficiency (the power check: the average power gain of
// the lossy model over that of the same model lossless, which cancels the
// pattern's sampling).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "nec/criteria.h"
#include "nec/deck.h"
#include "nec/pattern.h"
#include "nec2c/run.h"

using namespace kvnec;

namespace {

constexpr double kInch = 0.0254;  // m
// Aluminium as the articles model it: resistivity 4e-8 ohm m.
constexpr double kAluminiumSiemensPerM = 1 / 4e-8;

constexpr double kGainTolerance = 0.03;       // dB
constexpr double kFbTolerance = 0.3;          // dB
constexpr double kResistanceTolerance = 0.7;  // ohm
constexpr double kReactanceTolerance = 1.0;   // ohm
constexpr double kBeamwidthTolerance = 0.3;   // degree

// The pattern step of the sweeps: the solver's default, on which the
// average power gain is read.
constexpr int kSweepPatternStepDeg = SolverSettings{}.patternStepDeg;

// The model run over a sweep in equal steps, with its loss and without.
struct Sweeps {
    std::vector<FrequencyResult> lossy, lossless;
};

std::vector<FrequencyResult> RunSweep(const ElementModel& model, double firstMhz, double stepMhz, int count)
{
    Deck deck = WriteElementModel(model, "published model");
    AppendStepSweepCards(deck, firstMhz, stepMhz, count, kSweepPatternStepDeg, DeckUse::Solver);
    return RunNec(deck.text);
}

Sweeps RunWithAndWithoutLoss(const ElementModel& model, double firstMhz, double stepMhz, int count)
{
    ElementModel lossless = model;
    lossless.conductivity.reset();
    Sweeps s{RunSweep(model, firstMhz, stepMhz, count), RunSweep(lossless, firstMhz, stepMhz, count)};
    EXPECT_EQ(s.lossy.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(s.lossless.size(), static_cast<std::size_t>(count));
    return s;
}

const FrequencyResult& At(const std::vector<FrequencyResult>& sweep, double mhz)
{
    for (const FrequencyResult& r : sweep) {
        if (std::fabs(r.mhz - mhz) < 1e-6 * mhz)
            return r;
    }
    throw std::runtime_error("no result at " + std::to_string(mhz) + " MHz");
}

double FrontToBack(const FrequencyResult& r)
{
    return r.forwardDbi - r.backwardDbi;
}

// The power check on a lossy model: nec2c's average power gain is the
// radiated power over the power fed. The lossless twin must balance, and
// the loss takes off the forward gain what it takes off the average: both
// gains are printed to 0.01 dB.
void ExpectPowerBalances(const Sweeps& s)
{
    ASSERT_EQ(s.lossy.size(), s.lossless.size());
    for (std::size_t i = 0; i < s.lossy.size(); ++i) {
        const FrequencyResult& lossy = s.lossy[i];
        const FrequencyResult& lossless = s.lossless[i];
        SCOPED_TRACE(lossy.mhz);
        EXPECT_GE(lossless.averageGain, kPromise.powerLow);
        EXPECT_LE(lossless.averageGain, kPromise.powerHigh);
        EXPECT_LT(lossy.averageGain, lossless.averageGain);
        EXPECT_NEAR(
            lossless.forwardDbi - lossy.forwardDbi, 10 * std::log10(lossless.averageGain / lossy.averageGain), 0.011);
    }
}

// The television array: the article's metric wire table (mm; the half
// lengths and the places along the boom), wire 1 the longest.
ElementModel TelevisionLpda()
{
    const double xMm[] = {0.000, 42.829, 83.517, 122.170, 158.890, 193.775, 226.915, 258.398, 288.308, 316.721, 343.714,
        369.357, 393.719, 416.862, 438.848, 459.734, 479.577, 498.427, 516.334, 533.347, 549.508, 564.862, 579.448,
        593.305};
    const double halfMm[] = {191.201, 181.641, 172.559, 163.931, 155.734, 147.948, 140.550, 133.523, 126.847, 120.504,
        114.479, 108.755, 103.317, 98.152, 93.244, 88.582, 84.153, 79.945, 75.948, 72.150, 68.543, 65.116, 61.860,
        58.767};
    const int segments[] = {
        29, 27, 27, 25, 23, 23, 21, 21, 19, 19, 17, 17, 15, 15, 15, 13, 13, 13, 11, 11, 11, 9, 9, 9};
    ElementModel m;
    for (std::size_t k = 0; k < std::size(xMm); ++k)
        m.elements.push_back({xMm[k] / 1000, halfMm[k] / 1000, segments[k]});
    // 0.125": the model's own unit was the inch (its metric table rounds
    // the diameter to 3.18 mm, which moves no figure here by 0.01 dB).
    m.radius = 0.125 * kInch / 2;
    m.lineZ0 = 100;  // VF 1, "actual distance", reversed
    m.sourceElement = 23;
    m.conductivity = kAluminiumSiemensPerM;
    return m;
}

// The ten-metre array: full lengths and cumulative spacing in inches. The
// article lists no segments: those of the series' one uniform-wire model of
// the same four elements (its first phase: 43, 41, 39, 37 on elements of 223
// to 160 inches, segments of 4 to 5 inches, as its tubing models have).
// Half or twice as many move the F/B at 29 MHz by 0.15 dB, the gain by 0.01.
// The loss is the aluminium of the series' tubing models; the article's
// efficiency of 99.7 % confirms it.
ElementModel TenMetreLpda()
{
    const double lengthIn[] = {215.074, 192.584, 172.445, 154.412};
    const double spacingIn[] = {0, 35.592, 67.462, 96.000};
    const int segments[] = {43, 41, 39, 37};
    ElementModel m;
    for (std::size_t k = 0; k < std::size(lengthIn); ++k)
        m.elements.push_back({spacingIn[k] * kInch, lengthIn[k] / 2 * kInch, segments[k]});
    m.radius = 0.5 * kInch;
    m.lineZ0 = 75;  // VF 1.0
    m.sourceElement = 3;
    m.conductivity = kAluminiumSiemensPerM;
    return m;
}

struct Cut {
    double mhz, eBeamwidthDeg, hBeamwidthDeg;  // a width 0: not published
};

void ExpectBeamwidths(const ElementModel& model, const std::vector<Cut>& published)
{
    std::vector<double> mhz;
    for (const Cut& c : published)
        mhz.push_back(c.mhz);
    const PatternCuts cuts = RunPatternDeck(WritePatternDeck(model, mhz, 1), kDefaultTimeLimitSeconds);
    ASSERT_EQ(cuts.ePlane.size(), published.size());
    ASSERT_EQ(cuts.hPlane.size(), published.size());
    for (std::size_t i = 0; i < published.size(); ++i) {
        SCOPED_TRACE(published[i].mhz);
        EXPECT_NEAR(cuts.ePlane[i].beamwidthDeg, published[i].eBeamwidthDeg, kBeamwidthTolerance);
        if (published[i].hBeamwidthDeg > 0) {
            EXPECT_NEAR(cuts.hPlane[i].beamwidthDeg, published[i].hBeamwidthDeg, kBeamwidthTolerance);
        }
    }
}

}  // namespace

TEST(Solver, PublishedTelevisionLpdaGivesItsAuthorsFigures)
{
    const ElementModel model = TelevisionLpda();
    // The article's sweep within the working band: 400 to 800 MHz in 50 MHz steps.
    const Sweeps s = RunWithAndWithoutLoss(model, 400, 50, 9);
    ASSERT_FALSE(HasFailure());

    // The free-space E-plane patterns (Fig. 2: gain, F/B and beamwidth as
    // printed beside them; the sweep chart, Fig. 3, agrees with them to its
    // pixel, 0.006 dB of gain and 0.13 dB of F/B) and the feed (Fig. 4).
    struct Published {
        double mhz, gainDbi, fbDb, r, x, eBeamwidthDeg;
    } published[] = {
        {400, 9.14, 28.6, 55.3, -2.2, 59.4},
        {600, 8.83, 28.76, 56.0, -3.4, 59.9},
        {800, 8.49, 27.88, 57.2, -9.0, 60.9},
    };
    std::vector<Cut> cuts;
    for (const Published& p : published) {
        SCOPED_TRACE(p.mhz);
        const FrequencyResult& r = At(s.lossy, p.mhz);
        EXPECT_NEAR(r.forwardDbi, p.gainDbi, kGainTolerance);
        EXPECT_NEAR(FrontToBack(r), p.fbDb, kFbTolerance);
        EXPECT_NEAR(r.zin.real(), p.r, kResistanceTolerance);
        EXPECT_NEAR(r.zin.imag(), p.x, kReactanceTolerance);
        cuts.push_back({p.mhz, p.eBeamwidthDeg, 0});
    }
    ExpectBeamwidths(model, cuts);

    // The text: "the gain exceeds 8.4 dBi at every frequency checked", "a
    // front-to-back ratio that is consistently better than 25 dB", "the
    // average gain is above 8.5 dBi", a feed resistance "centered around 50
    // Ohms" with reactance "so close to zero" (Fig. 4 at these steps: R 43.9
    // to 57.2 ohms, X within 9.0 ohms of zero).
    double gainSum = 0;
    for (const FrequencyResult& r : s.lossy) {
        SCOPED_TRACE(r.mhz);
        EXPECT_GT(r.forwardDbi, 8.4 - kGainTolerance);
        EXPECT_GT(FrontToBack(r), 25 - kFbTolerance);
        EXPECT_GT(r.zin.real(), 43.9 - kResistanceTolerance);
        EXPECT_LT(r.zin.real(), 57.2 + kResistanceTolerance);
        EXPECT_LT(std::fabs(r.zin.imag()), 9.0 + kReactanceTolerance);
        gainSum += r.forwardDbi;
    }
    EXPECT_GT(gainSum / static_cast<double>(s.lossy.size()), 8.5);
    ExpectPowerBalances(s);
}

TEST(Solver, PublishedTenMetreLpdaGivesItsAuthorsFigures)
{
    const ElementModel model = TenMetreLpda();
    const Sweeps s = RunWithAndWithoutLoss(model, 28, 0.1, 21);
    ASSERT_FALSE(HasFailure());

    // The table of the 29 MHz figures, row "1.0/75-Ohm": gain, F/B, E- and
    // H-plane beamwidths.
    const FrequencyResult& at29 = At(s.lossy, 29);
    EXPECT_NEAR(at29.forwardDbi, 7.36, kGainTolerance);
    EXPECT_NEAR(FrontToBack(at29), 22.01, kFbTolerance);
    ExpectBeamwidths(model, {{29, 65.8, 115.4}});
    // "Efficiency 99.7%" (to 0.1 %).
    EXPECT_NEAR(at29.averageGain / At(s.lossless, 29).averageGain, 0.997, 0.0005);
    ExpectPowerBalances(s);

    // The text: the 1" elements give "a third 29 MHz gain peak"; "with end
    // values just above 60 Ohms at both ends of the band. The reactance
    // values at the band edges are both under 10 Ohms (capacitive)"; the
    // F/B "remains above 20 dB across the 10-meter band" and "barely
    // sustains a 20 dB figure at the 29.7 MHz upper limit".
    const FrequencyResult* peak = &s.lossy.front();
    for (const FrequencyResult& r : s.lossy) {
        if (r.forwardDbi > peak->forwardDbi)
            peak = &r;
        if (r.mhz < 29.7 + 1e-6) {
            EXPECT_GT(FrontToBack(r), 20 - kFbTolerance) << r.mhz;
        }
    }
    EXPECT_NEAR(peak->mhz, 29, 0.15);
    for (double edge : {28.0, 30.0}) {
        SCOPED_TRACE(edge);
        const FrequencyResult& r = At(s.lossy, edge);
        EXPECT_GT(r.zin.real(), 60 - kResistanceTolerance);
        EXPECT_LT(r.zin.real(), 62 + kResistanceTolerance);
        EXPECT_LT(r.zin.imag(), 0);
        EXPECT_GT(r.zin.imag(), -10 - kReactanceTolerance);
    }
    EXPECT_LT(FrontToBack(At(s.lossy, 29.7)), 20.5 + kFbTolerance);
}
