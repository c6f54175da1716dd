// Tests of what the NEC rules make of a sweep and of saved models,
// without nec2c: the pattern-cut reader and beamwidth, the exports read back,
// the deck a graphical solver opens, the .maa reader and its thin-wire
// doubts.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "calc/cp1251.h"
#include "calc/number_text.h"
#include "nec/deck.h"
#include "nec/design.h"
#include "nec/export.h"
#include "nec/maa.h"
#include "nec/pattern.h"
#include "nec/report.h"
#include "nec/table.h"
#include "output/model_text.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;
using namespace kvnec;

namespace {

// ---- pattern cuts ----

// A nec2c pattern table (the heading as nec2c prints it) with one line per
// (theta, phi) and the total gain from `gain`.
std::string PatternTable(const std::vector<std::pair<double, double>>& angles, double (*gain)(double, double))
{
    std::string s =
        "                             ---------- RADIATION PATTERNS -----------\n\n"
        " ---- ANGLES -----     ----- POWER GAINS -----       ---- POLARIZATION ----   ---- E(THETA) ----    ----- "
        "E(PHI) ------\n"
        "  THETA      PHI       VERTC    HORIZ    TOTAL       AXIAL      TILT  SENSE   MAGNITUDE    PHASE    "
        "MAGNITUDE     PHASE\n"
        " DEGREES   DEGREES        DB       DB       DB       RATIO   DEGREES            VOLTS/M   DEGREES     "
        "VOLTS/M   DEGREES\n";
    for (const auto& [theta, phi] : angles) {
        char line[200];
        const double g = gain(theta, phi);
        // The same gain goes into the VERTC and TOTAL columns, and HORIZ stays at -999.99. Two
        // decimals reach the reader, so the exact comparisons in the tests hold only for gains
        // that need no more digits, such as 10, -17 and -98. A row is about 120 characters, well
        // inside the 200 of the buffer.
        std::snprintf(line, sizeof line,
            "%8.2f  %8.2f  %8.2f  -999.99  %8.2f      0.0000      0.00 LINEAR  1.0000E+00      0.00  "
            "0.0000E+00      0.00\n",
            theta, phi, g, g);
        s += line;
    }
    return s + "\n";
}

// A lobe toward +X: 10 dBi on the axis, falling 3 dB at 30 degrees off it in
// the E plane and at 45 degrees in the H plane (quadratic in the angle).
double EGain(double theta, double phi)
{
    // On the phi 0 half the angle counts alike above and below the axis: theta 60 and theta 120
    // are both 30 degrees off, giving 10 - 3 = 7 dBi. These two points make the 60 degree
    // beamwidth expected of the E plane.
    const double off = std::fabs(phi) < 1 ? std::fabs(90 - theta) : 90 + theta;  // degrees from +X
    return 10 - 3 * (off / 30) * (off / 30);
}
// The gain depends on phi alone, folded at 180 so that both sides of the axis match: phi 45 and
// phi 315 are both 45 degrees off and give 7 dBi, hence an H-plane beamwidth of 90 degrees.
double HGain(double, double phi)
{
    const double off = std::min(phi, 360 - phi);
    return 10 - 3 * (off / 45) * (off / 45);
}

// Builds the printout of a whole sweep: for each frequency a heading, the E-plane table, the
// average-gain line and then the H-plane table. The angle lists are made once and the lobe does
// not change with frequency, so the frequencies differ only in their heading. The order E before H
// matters to the test that cuts off the last table.
std::string PatternPrintout(const std::vector<double>& mhz)
{
    std::vector<std::pair<double, double>> e, h;
    // Two half circles of 37 thetas each, 74 rows in all. Theta 0 and theta 180 occur under both
    // phis though each is one direction, so the reader has two duplicates to drop to reach 72
    // angles.
    for (double phi : {0.0, 180.0})
        for (int t = 0; t <= 180; t += 5)
            e.push_back({t, phi});
    for (int p = 0; p < 360; p += 5)
        h.push_back({90, p});
    std::string s;
    for (double f : mhz) {
        char head[160];
        // The format keeps five significant digits. 150 and 300 pass through it unchanged as
        // 1.5000E+02 and 3.0000E+02, which is why the test may compare the frequency read back
        // exactly.
        std::snprintf(head, sizeof head,
            "                               --------- FREQUENCY --------\n"
            "                                FREQUENCY : %.4E MHz\n",
            f);
        s += head;
        s += PatternTable(e, EGain);
        // This line stands between the two tables of one frequency, so the reader has to get past
        // it to find the H plane.
        s += "  AVERAGE POWER GAIN:  1.2000E-01 - SOLID ANGLE USED IN AVERAGING: (+0.0000)*PI STERADIANS\n\n";
        s += PatternTable(h, HGain);
    }
    return s;
}

}  // namespace

TEST(PatternCuts, BothPlanesPerFrequencyWithTheForwardDirectionAtZero)
{
    const PatternCuts cuts = ParsePatternCuts(PatternPrintout({150, 300}));
    ASSERT_EQ(cuts.ePlane.size(), 2u);
    ASSERT_EQ(cuts.hPlane.size(), 2u);
    EXPECT_DOUBLE_EQ(cuts.ePlane[1].mhz, 300);
    // E plane: 37 thetas at two phis meet at the poles: 72 distinct angles
    // around the circle, 0 (theta 90, phi 0) first, the back (phi 180) at 180.
    const PatternCut& e = cuts.ePlane[0];
    ASSERT_EQ(e.angleDeg.size(), 72u);
    EXPECT_DOUBLE_EQ(e.angleDeg[0], 0);
    EXPECT_DOUBLE_EQ(e.gainDbi[0], 10);
    // Angles are 5 degrees apart, so the index is the angle divided by 5: 36 is 180 degrees and 18
    // is 90. The gains there are 10 - 3 * 6 * 6 = -98 dBi and 10 - 3 * 3 * 3 = -17 dBi.
    EXPECT_DOUBLE_EQ(e.angleDeg[36], 180);
    EXPECT_DOUBLE_EQ(e.gainDbi[36], EGain(90, 180));
    EXPECT_DOUBLE_EQ(e.angleDeg[18], 90);  // toward +Z: theta 0
    EXPECT_DOUBLE_EQ(e.gainDbi[18], EGain(0, 0));
    EXPECT_NEAR(e.beamwidthDeg, 60, 0.5);
    EXPECT_EQ(cuts.hPlane[0].angleDeg.size(), 72u);
    EXPECT_NEAR(cuts.hPlane[0].beamwidthDeg, 90, 0.5);
}

TEST(PatternCuts, AFrequencyWithoutItsHPlaneIsAnError)
{
    std::string text = PatternPrintout({150});
    // With one frequency the last table heading is that of the H plane. Erasing from there to the
    // end leaves a complete E plane and its average-gain line, so the error must come from the
    // missing second cut and not from damaged rows.
    text.erase(text.rfind("---------- RADIATION PATTERNS"));
    EXPECT_THROW(ParsePatternCuts(text), std::runtime_error);
    EXPECT_THROW(ParsePatternCuts("no pattern at all\n"), std::runtime_error);
}

TEST(PatternCuts, HalfPowerBeamwidthInterpolatesAndNeedsBothSides)
{
    // 0, 10, ..., 350 degrees.
    std::vector<double> angles;
    for (int a = 0; a < 360; a += 10)
        angles.push_back(a);
    // Turns a gain law over the angle off the axis into one value per entry of angles, folding 350
    // to 10, 340 to 20 and so on, so each pattern is symmetric. With 5 - 0.12 * off the gain is
    // 2.6 at 20 degrees and 1.4 at 30, so linear interpolation meets 2 at exactly 25. With 5 -
    // 0.01 * off the back is still at 3.2, a fall of just 1.8 dB.
    auto gains = [&](double (*g)(double)) {
        std::vector<double> v;
        for (double a : angles)
            v.push_back(g(std::min(a, 360 - a)));
        return v;
    };
    // Linear in dB: 3 dB down at 25 degrees each side.
    EXPECT_NEAR(HalfPowerBeamwidth(angles, gains([](double off) { return 5 - 0.12 * off; })), 50, 1e-9);
    // Never 3 dB down: no lobe to measure.
    EXPECT_EQ(HalfPowerBeamwidth(angles, gains([](double off) { return 5 - 0.01 * off; })), 0);
    // Lopsided: 3 dB down at 15 degrees on one side only... and at 35 on the other.
    std::vector<double> g(angles.size(), -20);
    // The peak of 0 dB puts the half-power level at -3 dB. The walk to each side must stop at its
    // own first crossing; the entries left at -20 lie beyond both crossings and must not count.
    g[0] = 0;
    g[1] = -2;     // 10
    g[2] = -4;     // 20 -> crossing at 15
    g[35] = -1;    // 350
    g[34] = -2;    // 340
    g[33] = -2.5;  // 330
    g[32] = -3.5;  // 320 -> crossing at 325, 35 from 0
    EXPECT_NEAR(HalfPowerBeamwidth(angles, g), 15 + 35, 1e-9);
}

// ---- exports ----

namespace {

// Four rows shared by the export tests: a match, a capacitive and an inductive impedance, and a
// near short whose SWR against 75 ohm is 75 / 0.001 = 75000. The SWR is computed for 75 ohm, so a
// test that exports these rows with a reference should pass 75 as well.
std::vector<SweepRow> SomeRows()
{
    std::vector<SweepRow> rows;
    const std::complex<double> z[] = {{75, 0}, {150, -40}, {20.5, 33.25}, {1e-3, 0}};
    for (int i = 0; i < 4; ++i) {
        SweepRow r;
        r.mhz = 14 + 0.5 * i;
        r.gainDbi = 9.5 + 0.1 * i;
        r.fbDb = 20 - i;
        r.zin = z[i];
        r.swr = Swr(z[i], 75);
        r.power = 1.0 + 0.001 * i;
        rows.push_back(r);
    }
    return rows;
}

}  // namespace

TEST(Exports, TouchstoneReadsBackToTheImpedances)
{
    const auto rows = SomeRows();
    const MeasuredSweep back = ParseTouchstoneS1p(TouchstoneS1p(rows, 75, "test sweep"));
    EXPECT_EQ(back.referenceOhm, 75);
    ASSERT_EQ(back.points.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::complex<double> z = ImpedanceOfReflection(back.points[i].s11, back.referenceOhm);
        EXPECT_NEAR(back.points[i].mhz, rows[i].mhz, 1e-6);
        // The tolerance is relative to the size of the impedance, with a floor of 1e-6 ohm for the
        // near short. There the reflection is close to -1 and an error e in it moves the impedance
        // by about 150 / 4 * e = 37.5 e, so the file has to hold S11 to roughly eight decimals.
        EXPECT_NEAR(z.real(), rows[i].zin.real(), 1e-5 * std::abs(rows[i].zin) + 1e-6) << i;
        EXPECT_NEAR(z.imag(), rows[i].zin.imag(), 1e-5 * std::abs(rows[i].zin) + 1e-6) << i;
    }
}

TEST(Touchstone, ReadsEachUnitAndFormatAnAnalyserWrites)
{
    // S11 = 0.5 at -90 degrees, i.e. 0 - 0.5j, at 145 MHz, as each format
    // writes it (DB: 20 lg 0.5 = -6.0206).
    struct Case {
        const char* text;
        double referenceOhm;
    } cases[] = {
        {"! analyser export\n# MHZ S RI R 50\n145 0 -0.5\n", 50},
        {"# mhz s ri r 75\n145.000 0.0 -0.5 ! trailing comment\n", 75}, {"# HZ S MA R 50\n145000000 0.5 -90\n", 50},
        {"# KHZ S MA R 50\n145000 0.5 -90\n", 50}, {"# GHZ S DB R 50\n0.145 -6.020599913 -90\n", 50},
        {"#GHZ S DB R 50\n0.145\t-6.020599913\t-90\n", 50}, {"# R 50 MA S MHZ\r\n145 0.5 -90\r\n", 50},
        {"0.145 0.5 -90\n", 50},                                 // no option line: GHz, MA, 50 ohm
        {"# MHZ S RI R 50\n145 0 -0.5\n# GHZ S DB R 75\n", 50},  // a second option line is ignored
    };
    for (const Case& c : cases) {
        // Adds the input text to the message of each failure in this pass of the loop, since the
        // checks below do not say which case they belong to.
        SCOPED_TRACE(c.text);
        const MeasuredSweep m = ParseTouchstoneS1p(c.text);
        EXPECT_EQ(m.referenceOhm, c.referenceOhm);
        // Must be an ASSERT, because the next lines index the first point. It ends the whole test,
        // so later cases do not run after a wrong count.
        ASSERT_EQ(m.points.size(), 1u);
        EXPECT_NEAR(m.points[0].mhz, 145, 1e-9);
        EXPECT_NEAR(m.points[0].s11.real(), 0, 1e-9);
        EXPECT_NEAR(m.points[0].s11.imag(), -0.5, 1e-9);
    }
}

TEST(Touchstone, RefusesWhatIsNoOnePortSweepNamingTheLine)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"# MHZ Z RI R 50\n145 1 2\n", "line 1: Z parameters"},
        {"# MHZ S RI R 50\n145 1 2 3 4 5 6 7 8\n", "line 2: a one-port line"},
        {"# MHZ S RI R 50\n145 x 2\n", "line 2: \"x\" is no number"},
        {"# MHZ S RI R -5\n", "line 1: the reference resistance"},
        {"# MHZ S XY R 50\n", "line 1: unknown option \"XY\""},
        {"! nothing but comments\n", "holds no frequency"},
        {"# MHZ S RI R 50\n0 0 0\n", "line 2: the frequency is not positive"},
    };
    for (const auto& c : cases) {
        try {
            ParseTouchstoneS1p(c.text);
            // Reached only when the reader throws nothing. An exception of a type other than
            // std::runtime_error is not caught below and fails the test too, so the type is part
            // of what is checked along with the line number in the message.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(Exports, CsvHasTheHeaderAndOneRowPerFrequency)
{
    const auto rows = SomeRows();
    const auto lines = SplitLines(SweepCsv(rows));
    ASSERT_EQ(lines.size(), rows.size() + 1);
    EXPECT_EQ(lines[0], "f_MHz,gain_dBi,FB_dB,R_ohm,X_ohm,SWR,power");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::vector<double> v;
        std::stringstream in(lines[i + 1]);
        std::string cell;
        // Cells are split at commas, so a number written with a decimal comma would break into two
        // cells and fail the count of 7 below. That count also guards the indexing of v.
        while (std::getline(in, cell, ','))
            v.push_back(std::stod(cell));
        ASSERT_EQ(v.size(), 7u) << lines[i + 1];
        EXPECT_NEAR(v[0], rows[i].mhz, 1e-6);
        EXPECT_NEAR(v[3], rows[i].zin.real(), 1e-3);
        EXPECT_NEAR(v[4], rows[i].zin.imag(), 1e-3);
        EXPECT_NEAR(v[5], rows[i].swr, 1e-4);
    }
}

TEST(Exports, JsonHoldsTheDesignTheSweepAndTheVerdict)
{
    Design d;
    d.radiusMm = 1.4;
    d.rin = 75;
    d.dipoles.resize(23);
    BandFigures f;
    f.swrMax = 3.1;
    // The first value comes back as from_MHz and the third as peak_MHz, so the fields are not in
    // order of frequency: the peak follows both edges.
    f.notches.push_back({15.4, 15.6, 15.52, 3.1});
    Verdict v;
    // Gain, F/B and power pass while the SWR criterion keeps its default. One criterion not met is
    // enough to make criteria_met false, and failures must then name SWR alone. The verdict is set
    // by hand here, not judged from the figures above.
    v.gain = v.fb = v.power = true;
    const auto rows = SomeRows();
    const Inputs typed{"1,4", "75", "11.5", "1", "2", "8"};
    const auto j = nlohmann::json::parse(SweepJson(d, typed, 11.5, rows, f, v));
    EXPECT_EQ(j.at("design").at("N"), 23);
    EXPECT_EQ(j.at("design").at("a_mm"), 1.4);
    EXPECT_EQ(j.at("reference_ohm"), 75);
    ASSERT_EQ(j.at("sweep").size(), rows.size());
    for (const char* key : {"f_MHz", "gain_dBi", "FB_dB", "R_ohm", "X_ohm", "SWR", "power"}) {
        EXPECT_TRUE(j.at("sweep")[2].contains(key)) << key;
    }
    EXPECT_EQ(j.at("sweep")[2].at("X_ohm"), 33.25);
    EXPECT_EQ(j.at("band").at("SWR_max"), 3.1);
    ASSERT_EQ(j.at("notches").size(), 1u);
    EXPECT_EQ(j.at("notches")[0].at("peak_MHz"), 15.52);
    EXPECT_EQ(j.at("notches")[0].at("from_MHz"), 15.4);
    EXPECT_EQ(j.at("criteria"), DescribeCriteria());
    EXPECT_EQ(j.at("criteria_met"), false);
    EXPECT_EQ(j.at("failures"), nlohmann::json::array({"SWR"}));
}

TEST(Exports, JsonHoldsTheInputsTheGainAskedAndTheDipoles)
{
    Design d;
    d.radiusMm = 1.4;
    d.rin = 75;
    d.tauShown = 0.94282;
    d.dipoles = {{0.5, 0}, {0.47141, 0.07071}};
    const Inputs typed{"1,4", "75", "11,5", "1", "2", "8"};
    const auto byGain = nlohmann::json::parse(SweepJson(d, typed, 11.5, SomeRows(), {}, {}));
    // The whole object is compared, so an extra or missing key fails as well as a wrong value. The
    // JSON library compares integers and floating-point numbers by value, so 75 here matches 75.0
    // in the file. The typed "1,4" and "11,5" must have become the numbers 1.4 and 11.5.
    const nlohmann::json inputs = {
        {"a_mm", 1.4}, {"Rin_ohm", 75}, {"gain_dBi", 11.5}, {"lambda_min_m", 1}, {"lambda_max_m", 2}, {"d_mm", 8}};
    EXPECT_EQ(byGain.at("inputs"), inputs);
    EXPECT_EQ(byGain.at("gain_asked_dBi"), 11.5);
    const nlohmann::json dipoles = {
        {{"n", 1}, {"arm_m", 0.5}, {"x_m", 0}}, {{"n", 2}, {"arm_m", 0.47141}, {"x_m", 0.07071}}};
    EXPECT_EQ(byGain.at("design").at("dipoles"), dipoles);
    for (const char* key : {"tau", "N", "L_m", "W_ohm", "D_mm"})
        EXPECT_TRUE(byGain.at("design").contains(key)) << key;
    // With tau given there is no gain asked: the third input is tau.
    const auto byTau = nlohmann::json::parse(SweepJson(d, {"1.4", "75", "0,94282", "1", "2", "8"}, {}, {}, {}, {}));
    // The key must be present and null: at() throws when a key is absent, so leaving it out would
    // fail here.
    EXPECT_TRUE(byTau.at("gain_asked_dBi").is_null());
    EXPECT_EQ(byTau.at("inputs").at("tau"), 0.94282);
    EXPECT_FALSE(byTau.at("inputs").contains("gain_dBi"));
}

TEST(Exports, JsonNumbersAreRoundedToWhatTheyMean)
{
    // Each value as arithmetic leaves it, and as the JSON must hold it.
    SweepRow r;
    // The values are chosen close to a rounding edge or with the tail that binary arithmetic
    // leaves. The F/B of 15.004999999 must go down to 15.0 while the resistance of 74.99500000001
    // must go up to 75.0; the reactance of -0.0049 vanishes, and -0.0 compares equal to 0.0.
    r.mhz = 149.89622900000001;
    r.gainDbi = -1.3899999999999997;
    r.fbDb = 15.004999999;
    r.zin = {74.99500000001, -0.0049};
    r.swr = 1.00049999;
    r.power = 0.99995000001;
    BandFigures f;
    f.gainMean = 10.123456;
    f.swrMax = 2.5004999;
    f.notches.push_back({14.0000000001, 14.5000000002, 14.2999999999, 3.14159});
    Design d;
    d.rin = 75;
    d.lineZ = 77.123456;
    const auto j = nlohmann::json::parse(SweepJson(d, {"1", "75", "10", "1", "2", "8"}, 10.0, {r}, f, {}));
    const struct Case {
        nlohmann::json::json_pointer at;
        double value;
    } cases[] = {
        {"/sweep/0/f_MHz"_json_pointer, 149.896},
        {"/sweep/0/gain_dBi"_json_pointer, -1.39},
        {"/sweep/0/FB_dB"_json_pointer, 15.0},
        {"/sweep/0/R_ohm"_json_pointer, 75.0},  // 74.995000..01 rounds up
        {"/sweep/0/X_ohm"_json_pointer, -0.0},
        {"/sweep/0/SWR"_json_pointer, 1.0},
        {"/sweep/0/power"_json_pointer, 1.0},
        {"/band/gain_mean_dBi"_json_pointer, 10.12},
        {"/band/SWR_max"_json_pointer, 2.5},
        {"/notches/0/from_MHz"_json_pointer, 14.0},
        {"/notches/0/peak_MHz"_json_pointer, 14.3},
        {"/notches/0/SWR"_json_pointer, 3.142},
        {"/design/line_Z0_ohm"_json_pointer, 77.12},
    };
    // Exact equality is right here: a short decimal parsed from the JSON gives the same double as
    // that decimal written in the table, so a difference means a digit too many or a wrong
    // rounding.
    for (const Case& c : cases)
        EXPECT_EQ(j.at(c.at).get<double>(), c.value) << c.at.to_string();
    // No number in the text carries more digits than it means.
    const std::string text = SweepJson(d, {"1", "75", "10", "1", "2", "8"}, 10.0, {r}, f, {});
    // Searches the raw text, because parsing would hide trailing zeros such as 75.0000. None of
    // the values as they should be printed contains four nines or four zeros in a row, so a hit is
    // a leftover of binary arithmetic or padding.
    EXPECT_EQ(text.find("9999"), std::string::npos) << text;
    EXPECT_EQ(text.find("0000"), std::string::npos) << text;
}

// ---- decks ----

namespace {

// The worked example: tau 0.8, lambda 1..2 m, a 5 mm, Rвх 75, d 12 mm, made
// with a table that gives tau = G.
struct Example {
    kvtest::TempDir folder;
    Design design;
    Example()
    {
        // The table has to be in the folder before the design is made, since MakeDesign is given
        // just the folder's path. The folder is a member declared ahead of the design, so it
        // exists first and outlives it.
        WriteTableFile(folder / "datebase.txt", SweepTableLines());
        design = MakeDesign({"5", "75", "0.8", "1", "2", "12"}, folder.path());
    }
};

std::vector<std::string> Cards(const std::string& deck, const std::string& mnemonic)
{
    std::vector<std::string> v;
    for (const auto& l : SplitLines(deck)) {
        // The blank after the mnemonic keeps longer words from matching, and the second test
        // admits cards with no fields, such as EN. Searching backwards from position 0 is a plain
        // prefix test. The cards keep their order, so comparing two results compares the order
        // too.
        if (l.rfind(mnemonic + " ", 0) == 0 || l == mnemonic)
            v.push_back(l);
    }
    return v;
}

}  // namespace

TEST(Deck, TheViewerDeckLacksOnlyWhatGraphicalSolversRefuse)
{
    const Example ex;
    const SolverSettings s;
    const std::string solver = WriteDeck(ex.design, s, "t").text;
    const std::string viewer = WriteDeck(ex.design, s, "t", DeckUse::Viewer).text;
    EXPECT_EQ(Cards(solver, "PT").size(), 1u);
    EXPECT_TRUE(Cards(viewer, "PT").empty());
    // RP's XNDA: its last digit asks for the average gain, which xnec2c refuses.
    ASSERT_EQ(Cards(viewer, "RP").size(), 1u);
    // The 16 characters end with the blank after 1000, which pins the last digit of that field.
    // The rest of the card, its start angles and steps, is not compared here.
    EXPECT_EQ(Cards(viewer, "RP")[0].substr(0, 16), "RP 0 37 73 1000 ");
    // The solver's deck covers a quarter of the sphere: the model is planar
    // and symmetric about z = 0.
    EXPECT_EQ(Cards(solver, "RP")[0].substr(0, 16), "RP 0 19 37 1001 ");
    // Everything else is the same model.
    for (const char* card : {"GW", "GE", "TL", "EX", "FR", "EN"}) {
        EXPECT_EQ(Cards(viewer, card), Cards(solver, card)) << card;
    }
    // xnec2c's card reader accepts in a card after its mnemonic only digits,
    // blanks, TABs and . , + - E e; comments end at CE.
    bool comments = true;
    for (const auto& line : SplitLines(viewer)) {
        if (comments) {
            EXPECT_TRUE(line.rfind("CM ", 0) == 0 || line == "CE") << line;
            // The CE line itself still counts as a comment; from the line after it the strict
            // character check applies. Clearing the flag before CE has been checked would send its
            // line through the wrong branch.
            comments = line != "CE";
            continue;
        }
        // Skips the two letters of the mnemonic, which the character list does not allow in
        // general. The letters E and e are in the list because numbers may have an exponent.
        EXPECT_EQ(line.substr(2).find_first_not_of("0123456789 \t.,+-Ee"), std::string::npos) << line;
    }
}

TEST(Deck, PatternDeckHasBothCutsAfterEachFrequency)
{
    const Example ex;
    const Deck deck = WritePatternDeck(ex.design, SolverSettings{}, PatternFrequencies(ex.design), 2);
    const auto lines = SplitLines(deck.text);
    std::vector<std::string> tail;
    for (const auto& l : lines) {
        if (l.rfind("FR", 0) == 0 || l.rfind("RP", 0) == 0 || l.rfind("EN", 0) == 0)
            tail.push_back(l);
    }
    // Three frequencies with one FR and two RP cards each, plus the closing EN, make 10. The FR
    // cards therefore sit at 0, 3 and 6. Only the first cut of each frequency has 1001, so the
    // average gain is asked for once per frequency.
    ASSERT_EQ(tail.size(), 10u);
    EXPECT_EQ(tail[0], "FR 0 1 0 0 149.896229 0");
    EXPECT_EQ(tail[1], "RP 0 91 2 1001 0 0 2 180");  // E plane: theta 0..180 at phi 0 and 180
    EXPECT_EQ(tail[2], "RP 0 1 180 1000 90 0 0 2");  // H plane: phi 0..358 at theta 90
    EXPECT_EQ(tail[6], "FR 0 1 0 0 299.792458 0");
    EXPECT_EQ(tail[9], "EN");
    // The middle frequency is the geometric mean of the band edges, about 211.985 MHz; the
    // arithmetic mean would be 224.844.
    EXPECT_NEAR(deck.frequenciesMHz[1], std::sqrt(149.896229 * 299.792458), 1e-6);
}

// ---- saved models ----

TEST(Maa, ReadsTheProgramsSavedModelsWithEitherDecimalSeparator)
{
    for (const char* name : {"example_point.maa", "example_comma.maa"}) {
        const MaaModel m = ParseMaa(kvtest::ReadBytes(std::string(KVNEC_GOLDEN_DIR) + "/" + name));
        EXPECT_EQ(m.title, "Логопериодическая антенна") << name;
        EXPECT_DOUBLE_EQ(m.mhz, 225) << name;
        ASSERT_EQ(m.wires.size(), 24u) << name;
        EXPECT_DOUBLE_EQ(m.wires[1].x1, 0.25);
        EXPECT_DOUBLE_EQ(m.wires[1].z1, -0.4);
        EXPECT_DOUBLE_EQ(m.wires[23].y1, 0.01683);
        EXPECT_DOUBLE_EQ(m.wires[23].radius, 0.006);
        EXPECT_EQ(m.wires[0].segments, -1);
        EXPECT_EQ(m.sourceWire, 24);
        EXPECT_EQ(m.sourcePlace, 'c');
        EXPECT_DOUBLE_EQ(m.referenceOhm, 75);

        const Design d = DesignOfSavedModel(m);
        ASSERT_EQ(d.dipoles.size(), 6u);
        // The expected numbers follow from tau 0.8, a longest arm of 0.5 m and a first spacing of
        // 0.25 m. The sixth arm is 0.5 * 0.8^5 = 0.16384, and its place is 0.25 * (1 + 0.8 + 0.64
        // + 0.512 + 0.4096) = 0.8404.
        EXPECT_DOUBLE_EQ(d.dipoles[5].halfLength, 0.16384);
        EXPECT_DOUBLE_EQ(d.dipoles[5].x, 0.8404);
        EXPECT_DOUBLE_EQ(d.tauShown, 0.8);
        EXPECT_DOUBLE_EQ(d.lambdaMax, 2);
        EXPECT_NEAR(d.lambdaMin, 1, 1e-12);
        EXPECT_DOUBLE_EQ(d.radiusMm, 5);
        // The model is in metres and radii, the design in millimetres and diameters: a radius of
        // 0.006 gives a 12 mm tube, and the y of 0.01683 gives the spacing of 16.83 mm.
        EXPECT_DOUBLE_EQ(d.tubeMm, 12);
        EXPECT_DOUBLE_EQ(d.spacingMm, 16.83);
    }
}

TEST(Maa, TheModelTheProgramSavesGivesBackTheDesign)
{
    // The README's example with the shipped table, saved by the program's
    // own code: the reader finds the design the calculation made.
    const std::string table = std::string(KVNEC_GOLDEN_DIR) + "/../../data";
    const Inputs in{"1.4", "75", "11.5", "1", "2", "8"};
    const Design made = DesignFromState(Calculate(in, table));
    const MaaModel m = ParseMaa(kv::ModelSavedForm(Calculate(in, table).modelLines));
    const Design read = DesignOfSavedModel(m);
    ASSERT_EQ(read.dipoles.size(), made.dipoles.size());
    for (std::size_t k = 0; k < made.dipoles.size(); ++k) {
        // Arms and places must come back as the same doubles, so the saved text has to carry all
        // the digits the design uses. Tau and the shortest wavelength are allowed a small
        // difference below.
        EXPECT_DOUBLE_EQ(read.dipoles[k].halfLength, made.dipoles[k].halfLength) << k;
        EXPECT_DOUBLE_EQ(read.dipoles[k].x, made.dipoles[k].x) << k;
    }
    EXPECT_NEAR(read.tauShown, made.tauShown, 1e-5);
    EXPECT_NEAR(read.lambdaMin, made.lambdaMin, 1e-9);
    EXPECT_DOUBLE_EQ(read.lambdaMax, made.lambdaMax);
    EXPECT_DOUBLE_EQ(read.spacingMm, made.spacingMm);
    EXPECT_DOUBLE_EQ(read.tubeMm, made.tubeMm);
    EXPECT_DOUBLE_EQ(read.radiusMm, made.radiusMm);
    EXPECT_DOUBLE_EQ(read.rin, 75);
}

TEST(Maa, AFileThatDoesNotFitNamesItsLine)
{
    const std::string good = kvtest::ReadBytes(std::string(KVNEC_GOLDEN_DIR) + "/example_point.maa");
    struct Case {
        std::string from, to, message;
    } cases[] = {
        {"***Wires***", "***Wire***", "line 4: expected \"***Wires***\""},
        {"0.25, 0, -0.4, 0.25, 0, 0, 0.005, -1, ", "0.25, 0, -0.4, 0.25, 0, 0, -1, ", "line 7: a wire needs 8 values"},
        {"0.45, 0, 0.32,", "0.45, 0, 0.3x2,", "line 8: '0.3x2' is not a number"},
        {"w24c", "w25c", "the source names wire 25 of 24"},
        {"w24c", "w24x", "a source sits at c, b or e"},
        {"0,\t20.0,\t0,\t75", "2,\t20.0,\t0,\t75", "free space"},
        {"***Load***\r\n0,", "***Load***\r\n1,", "loads are not simulated"},
        // Values beyond what a model can mean are refused by name; a bad
        // line is quoted by its start only.
        {"0, 0, 0.5,", "0, 0, 1e6,", "line 6: a coordinate or radius of 1000000 m is outside what a model can mean"},
        {"0, 0, 0.5,", "1e308, 0, 0.5,", "line 6: a coordinate or radius of 1e+308 m is outside"},
        {"*\r\n225\r\n", "*\r\n1e308\r\n", "line 3: a frequency of 1e+308 MHz is outside"},
        {"*\r\n225\r\n", "*\r\n" + std::string(1 << 20, '7') + "x\r\n", "777...' is not a number"},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy in one place, so the error can come from that change
        // alone. Only the first match is replaced, which is why some patterns include neighbouring
        // text or line ends.
        std::string text = good;
        const auto at = text.find(c.from);
        // Guards the replacement below: if the sample file changes and the pattern is gone, the
        // test stops here and names the pattern, where replace() would throw for a position out of
        // range.
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, c.from.size(), c.to);
        try {
            ParseMaa(text);
            ADD_FAILURE() << "read: " << c.to;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << std::string(e.what()).substr(0, 400);
            // The last case puts over a million digits on one line, so this limit fails if a
            // message quotes the bad line whole. The cut to 400 characters above keeps the test's
            // own output short in that event.
            EXPECT_LT(std::string(e.what()).size(), 200u);
        }
    }
    EXPECT_THROW(ParseMaa(good.substr(0, good.find("***Source***"))), std::runtime_error);
}

TEST(Maa, ThinWireDoubtsComeFromTheCloseLineAndTheShortSegments)
{
    const MaaModel saved = ParseMaa(kvtest::ReadBytes(std::string(KVNEC_GOLDEN_DIR) + "/example_point.maa"));
    const Design d = DesignOfSavedModel(saved);
    const SolverSettings s;
    const Deck deck = WriteMaaDeck(saved, d, s);
    // One GW card per wire; the source on the centre segment of wire 24.
    EXPECT_EQ(Cards(deck.text, "GW").size(), 24u);
    // A centre segment exists only for an odd count. Segments count from 1, so with n of them the
    // middle one is (n + 1) / 2, for example 3 of 5; wire 24 is entry 23.
    ASSERT_EQ(deck.segments[23] % 2, 1);
    EXPECT_EQ(Cards(deck.text, "EX")[0], "EX 0 24 " + std::to_string((deck.segments[23] + 1) / 2) + " 0 1 0");
    const auto doubts = ThinWireDoubts(saved, deck, {}, '.');
    ASSERT_EQ(doubts.size(), 2u);
    // The spacing of 16.83 mm over the tube diameter of 12 mm is 1.4025, shown as 1.40.
    EXPECT_NE(doubts[0].find("D/d = 1.40"), std::string::npos) << doubts[0];
    EXPECT_NE(doubts[1].find("2.8 wire radii"), std::string::npos) << doubts[1];

    // The same array with the line's tubes pulled apart to D/d = 7.5 and long
    // enough for their segments: nothing to doubt, unless the power check says so.
    MaaModel wide = saved;
    // Moves the tube at positive y to 90 mm and leaves the one at y = 0, so D/d becomes 90 / 12 =
    // 7.5. Each end is tested by itself, because a wire may have just one end on the moved tube.
    for (MaaWire& w : wide.wires) {
        if (w.y1 > 0)
            w.y1 = 0.09;
        if (w.y2 > 0)
            w.y2 = 0.09;
    }
    // The design is derived again from the changed model, since its spacing is no longer that of
    // d.
    const Deck wideDeck = WriteMaaDeck(wide, DesignOfSavedModel(wide), s);
    for (const auto& doubt : ThinWireDoubts(wide, wideDeck, {}, '.'))
        ADD_FAILURE() << doubt;
    FrequencyResult lossy;
    lossy.averageGain = 1.4;
    const auto power = ThinWireDoubts(wide, wideDeck, {lossy}, '.');
    ASSERT_EQ(power.size(), 1u);
    EXPECT_NE(power[0].find("power check reads 1.400"), std::string::npos) << power[0];
}

// ---- the check report ----

namespace {

// A design of two dipoles and a deck whose shortest segment is `ratio`
// radii long.
Deck DeckWithSegmentsOf(double ratio)
{
    Deck deck;
    deck.totalSegments = 6;
    deck.minSegmentToRadius = ratio;
    return deck;
}

Design TwoDipoles()
{
    Design d;
    d.rin = 75;
    d.tauShown = 0.8;
    d.dipoles = {{0.5, 0}, {0.4, 0.1}};
    return d;
}

}  // namespace

TEST(Report, TheSegmentFigureAndItsWarningNeverDisagree)
{
    // The figure is cut to one decimal, not rounded. Rounding would show 3.96 as 4.0 beside a
    // warning that segments are shorter than 4 radii. The limit itself passes: 4.0 brings no
    // warning, 3.9999999 does.
    const struct Case {
        double ratio;
        const char* shown;
        bool warned;
    } cases[] = {{3.96, "3.9", true}, {3.9999999, "3.9", true}, {4.0, "4.0", false}, {4.04, "4.0", false},
        {2.86, "2.8", true}, {9.15, "9.1", false}};
    for (const Case& c : cases) {
        const std::string report =
            FormatReport(TwoDipoles(), DeckWithSegmentsOf(c.ratio), {}, BandFigures{}, std::nullopt, Verdict{}, '.');
        EXPECT_NE(report.find(std::string("segment/radius >= ") + c.shown + ","), std::string::npos) << report;
        EXPECT_EQ(report.find("warning: segments shorter than 4 wire radii") != std::string::npos, c.warned) << c.ratio;
        EXPECT_EQ(SegmentsTooShort(DeckWithSegmentsOf(c.ratio)), c.warned) << c.ratio;
    }
}

TEST(Report, FrequencyTableHasPrintfsColumnsWithEitherSeparator)
{
    // The rows as printf wrote them in the C locale, and with the comma the
    // same text with each point a comma.
    std::vector<FrequencyResult> results(3);
    // The rows probe the widths and the cap. The first has F/B 7.1 + 8.21 = 15.31, printed as
    // 15.3. The third has a resistance of 1000000.0, which fills its nine columns exactly, equal
    // forward and backward gain for an F/B of 0.0, and an SWR of 1e6 / 75 = 13333 that must be
    // shown as 999.99.
    results[0] = {149.896229, {27.248, 90.32}, 7.1, -8.21, 7.2, 0.99884};
    results[1] = {1234.5678, {-0.04, -1234.56}, -12.345, -30, -12, 1.0395};
    results[2] = {14.2, {1e6, 0}, 25.555, 25.555, 26, 0.9};
    const Design d = TwoDipoles();
    const Deck deck = DeckWithSegmentsOf(5);
    for (const char separator : {'.', ','}) {
        const std::string report = FormatReport(d, deck, results, BandFigures{}, 10.0, Verdict{}, separator);
        for (const FrequencyResult& r : results) {
            char line[200];
            std::snprintf(line, sizeof line, "%8.3f  %8.4f  %8.2f  %6.1f  %9.1f  %9.1f  %5.2f  %5.3f\n", r.mhz,
                kSpeedOfLight / r.mhz, r.forwardDbi, r.forwardDbi - r.backwardDbi, r.zin.real(), r.zin.imag(),
                std::min(Swr(r.zin, d.rin), 999.99), r.averageGain);
            std::string row = line;
            // Only the decimal points of the expected row are swapped, so widths and blanks must
            // stay the same with either separator.
            std::replace(row.begin(), row.end(), '.', separator);
            EXPECT_NE(report.find(row), std::string::npos) << row << report;
        }
    }
}
