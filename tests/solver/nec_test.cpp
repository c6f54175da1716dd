// Unit tests of the NEC rules, run without any process: the design read
// back from the calculate command, the NEC-2 deck and its split into
// neighbouring frequencies, the reading of nec2c's printout, the band
// figures and the criteria, and the table writer (read back by the
// program's own calculation).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "calc/design_table.h"
#include "calc/number_text.h"
#include "calc/numbers.h"
#include "nec/criteria.h"
#include "nec/deck.h"
#include "nec/design.h"
#include "nec/printout.h"
#include "nec/table.h"
#include "output/files.h"
#include "tests/solver/table_folder.h"

using namespace kvnec;
using kvtest::ExampleDesign;
using kvtest::TableFolder;

TEST(Design, WorkedExampleComesFromTheCalculateCommand)
{
    TableFolder sweep(SweepTableLines());
    const Design d = ExampleDesign(sweep);
    ASSERT_EQ(d.dipoles.size(), 6u);
    // Each half-length is 0.8 of the one before. The gaps between the x shrink by the same ratio,
    // each being half the half-length behind it: 0.25, 0.2, 0.16, 0.128, 0.1024.
    const double l[] = {0.5, 0.4, 0.32, 0.256, 0.2048, 0.16384};
    const double x[] = {0, 0.25, 0.45, 0.61, 0.738, 0.8404};
    for (int k = 0; k < 6; ++k) {
        EXPECT_DOUBLE_EQ(d.dipoles[k].halfLength, l[k]) << k;
        EXPECT_DOUBLE_EQ(d.dipoles[k].x, x[k]) << k;
    }
    EXPECT_DOUBLE_EQ(d.wShown, 104);
    // A change of 0.01 mm in D moves the impedance below by about 0.1 ohm. Rounding is off by at
    // most half of that step, about 0.05 ohm, which is why 0.06 is allowed.
    EXPECT_DOUBLE_EQ(d.spacingMm, 16.83);
    // 120 acosh(16.83 / 12): within the 0.01 mm rounding of D of the
    // unrounded 104.355 ohm.
    EXPECT_NEAR(d.lineZ, 104.355, 0.06);
    EXPECT_DOUBLE_EQ(d.rin, 75);
    EXPECT_DOUBLE_EQ(d.lambdaMin, 1);
    EXPECT_DOUBLE_EQ(d.lambdaMax, 2);
}

TEST(Design, SwappedWavelengthsAreReadAfterTheCommandOrderedThem)
{
    TableFolder sweep(SweepTableLines());
    // The wavelengths are given as 2 then 1, the reverse of the worked example, and 0.8 is written
    // with a decimal comma.
    const Design d = MakeDesign({"5", "75", "0,8", "2", "1", "12"}, sweep.dir());
    EXPECT_DOUBLE_EQ(d.lambdaMin, 1);
    EXPECT_DOUBLE_EQ(d.lambdaMax, 2);
    // A quarter of the longer wavelength, 2 / 4 = 0.5. Taking the first wavelength field as the
    // shorter one without ordering would not give a consistent design.
    EXPECT_DOUBLE_EQ(d.dipoles[0].halfLength, 0.5);
}

TEST(Design, GainOutsideTheTableStopsWithTheProgramsMessage)
{
    TableFolder sweep(SweepTableLines());
    try {
        MakeDesign({"5", "75", "3", "1", "2", "12"}, sweep.dir());
        // FAIL() returns from the test with a failure of its own; the handler below sees only what
        // MakeDesign throws.
        FAIL() << "no stop";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("0.50 - 0.99"), std::string::npos) << e.what();
    }
}

// The count is the full length over the longest segment, rounded up to an odd number and at least
// 3. For 0.5 that is 1 / 0.05 = 20, so 21; for 0.01 it is 0.4, so 3. For 0.075 it is exactly 3,
// which must stay 3. An odd count gives the wire a middle segment, where the source and the lines
// attach.
TEST(Deck, SegmentsAreOddAndNoLongerThanAsked)
{
    struct Case {
        double halfLength, maxSegment;
        int want;
    } cases[] = {{0.5, 0.05, 21}, {0.4, 0.05, 17}, {0.25, 0.05, 11}, {0.2, 0.05, 9}, {0.01, 0.05, 3}, {0.075, 0.05, 3}};
    for (const auto& c : cases) {
        const int n = SegmentsForDipole(c.halfLength, c.maxSegment);
        EXPECT_EQ(n, c.want) << c.halfLength;
        EXPECT_EQ(n % 2, 1);
        // The 1e-12 is for the 0.075 case, where the segment is exactly as long as allowed and
        // rounding may fall on either side.
        EXPECT_LE(2 * c.halfLength / n, c.maxSegment + 1e-12);
    }
}

TEST(Deck, DipolesLineShortAndSourceOfTheWorkedExample)
{
    TableFolder sweep(SweepTableLines());
    const Design d = ExampleDesign(sweep);
    SolverSettings s;
    const Deck deck = WriteDeck(d, s, "test");
    // One list of split cards for each kind. Word 0 is the card's name, so index n is its n-th
    // field. In GW the fields used below are 1 the tag, 2 the segments, 3 and 5 the X and Z of the
    // first end, 8 the Z of the second end and 9 the radius.
    std::vector<std::vector<std::string>> gw, tl, ex, fr, rp;
    for (const auto& line : SplitLines(deck.text)) {
        auto w = Words(line);
        if (w.empty())
            continue;
        if (w[0] == "GW")
            gw.push_back(w);
        if (w[0] == "TL")
            tl.push_back(w);
        if (w[0] == "EX")
            ex.push_back(w);
        if (w[0] == "FR")
            fr.push_back(w);
        if (w[0] == "RP")
            rp.push_back(w);
    }
    ASSERT_EQ(gw.size(), 6u);
    // Dipole 3: tag 3 along Z from -l to +l at X = x_3, radius a in metres.
    EXPECT_EQ(gw[2][1], "3");
    EXPECT_EQ(std::stoi(gw[2][2]), deck.segments[2]);
    EXPECT_DOUBLE_EQ(std::stod(gw[2][3]), 0.45);
    EXPECT_DOUBLE_EQ(std::stod(gw[2][5]), -0.32);
    EXPECT_DOUBLE_EQ(std::stod(gw[2][8]), 0.32);
    EXPECT_DOUBLE_EQ(std::stod(gw[2][9]), 0.005);
    ASSERT_EQ(tl.size(), 5u);
    // Five lines join six dipoles, line k running from tag k + 1 to tag k + 2. With an odd count n
    // the middle segment is (n + 1) / 2, so 21 segments give 11.
    for (std::size_t k = 0; k < tl.size(); ++k) {
        EXPECT_EQ(std::stoi(tl[k][1]), static_cast<int>(k + 1));
        EXPECT_EQ(std::stoi(tl[k][2]), (deck.segments[k] + 1) / 2);  // centre segment
        EXPECT_EQ(std::stoi(tl[k][3]), static_cast<int>(k + 2));
        EXPECT_EQ(std::stoi(tl[k][4]), (deck.segments[k + 1] + 1) / 2);
        EXPECT_NEAR(std::stod(tl[k][5]), -d.lineZ, 1e-6);  // crossed
        EXPECT_EQ(tl[k][6], "0");                          // length from the geometry
        // The short only at dipole 1's end.
        EXPECT_EQ(std::stod(tl[k][7]) > 1e3, k == 0);
        // Fields 7 and 9 are the real shunt admittances, in mhos, at the line's first and second
        // end. A very large value acts as a short, and zero leaves that end without a shunt.
        EXPECT_EQ(std::stod(tl[k][9]), 0.0);
    }
    // The source sits on the last and shortest dipole: tag 6, which is index 5 in deck.segments.
    ASSERT_EQ(ex.size(), 1u);
    EXPECT_EQ(ex[0][2], "6");
    EXPECT_EQ(std::stoi(ex[0][3]), (deck.segments[5] + 1) / 2);
    ASSERT_EQ(fr.size(), 1u);
    // The sweep starts at the longest wave, 2 m, and ends at the shortest, 1 m. In MHz these are
    // kSpeedOfLight / 2 and kSpeedOfLight.
    EXPECT_EQ(fr[0][2], "101");
    EXPECT_NEAR(std::stod(fr[0][5]), kSpeedOfLight / 2, 1e-6);
    ASSERT_EQ(deck.frequenciesMHz.size(), 101u);
    EXPECT_NEAR(deck.frequenciesMHz.back(), kSpeedOfLight, 1e-6);
    ASSERT_EQ(rp.size(), 1u);
    // In steps of 5 degrees, both ends counted, 90 / 5 + 1 = 19 angles of theta and 180 / 5 + 1 =
    // 37 of phi.
    EXPECT_EQ(rp[0][2], "19");  // theta 0..90: the model is symmetric about z = 0
    EXPECT_EQ(rp[0][3], "37");  // phi 0..180: the model is planar
    // The last digit asks for the average power gain, without which ParseNecOutput has no power
    // check to read.
    EXPECT_EQ(rp[0][4], "1001");
}

namespace {

// Three elements fed at the middle one, on a slow line, lossy, open at the rear.
ElementModel ThreeElements()
{
    ElementModel m;
    // Each element is its x, its half-length and its segment count, the count being odd.
    m.elements = {{0, 0.5, 21}, {0.25, 0.4, 17}, {0.45, 0.32, 13}};
    m.radius = 0.005;
    m.lineZ0 = 75;
    m.velocityFactor = 0.8;
    // Counted from 0, so this is the second element, written as tag 2 in the deck.
    m.sourceElement = 1;
    m.conductivity = 2.5e7;
    return m;
}

}  // namespace

TEST(Deck, AnElementModelIsWrittenAsItsElementsGiveIt)
{
    const ElementModel m = ThreeElements();
    Deck deck = WriteElementModel(m, "three");
    // WriteElementModel leaves the deck without frequency, pattern and end cards, and this call
    // completes it. The frequencies go up by an equal step, 100 to 150 MHz by 12.5, where
    // WriteDeck's sweep multiplies by a factor.
    AppendStepSweepCards(deck, 100, 12.5, 5, 5, DeckUse::Solver);
    // The whole text is compared because the order of cards matters: GE closes the geometry, and
    // the load, lines, source and frequencies must stand before RP, which starts the calculation.
    // The first line joins segments 11 and 9, the middles of 21 and 17, and its length is 0.25 /
    // 0.8 = 0.3125. The second spans 0.2, so 0.2 / 0.8 = 0.25.
    EXPECT_EQ(deck.text,
        "CM three\n"
        "CM dipoles: straight wires, centre-fed; line: crossed TL cards, Z0 = 75.000 ohm, velocity factor 0.8\n"
        "CM source: dipole 2\n"
        "CM wires of conductivity 25000000 S/m\n"
        "CE\n"
        "GW 1 21 0 0 -0.5 0 0 0.5 0.005\n"
        "GW 2 17 0.25 0 -0.4 0.25 0 0.4 0.005\n"
        "GW 3 13 0.45 0 -0.32 0.45 0 0.32 0.005\n"
        "GE 0\n"
        "PT -1 0 0 0\n"
        "LD 5 0 0 0 25000000\n"
        // The electrical lengths: the distances of the centres over 0.8.
        "TL 1 11 2 9 -75 0.3125 0 0 0 0\n"
        "TL 2 9 3 7 -75 0.25 0 0 0 0\n"
        "EX 0 2 9 0 1 0\n"
        "FR 0 5 0 0 100 12.5\n"
        "RP 0 19 37 1001 0 0 5 5\n"
        "EN\n");
    EXPECT_EQ(deck.segments, (std::vector<int>{21, 17, 13}));
    EXPECT_EQ(deck.totalSegments, 51);
    // Segment length over radius is 9.52, 9.41 and 9.85 for the three dipoles. The smallest
    // belongs to neither the longest wire nor the one with the fewest segments, so all of them
    // have to be compared.
    EXPECT_DOUBLE_EQ(deck.minSegmentToRadius, 2 * 0.4 / 17 / 0.005);  // dipole 2
    // Index 2 is 125 MHz, the start of the two-frequency part asked for below.
    EXPECT_EQ(deck.frequenciesMHz, (std::vector<double>{100, 112.5, 125, 137.5, 150}));
    EXPECT_EQ(deck.referenceOhm, 0);
    // A run of some of its frequencies keeps the equal step.
    EXPECT_NE(DeckForFrequencies(deck, 2, 2).find("\nFR 0 2 0 0 125 12.5\n"), std::string::npos);
}

TEST(Deck, AnElementModelThatIsNoAntennaIsRefused)
{
    // Each case breaks one field of a model that is otherwise accepted, so a throw can come only
    // from the rule named. The NaN place needs a check of its own kind, since comparisons such as
    // x < 0 are false for NaN. Source 3 is just past the last index, 2.
    struct Case {
        const char* what;
        void (*spoil)(ElementModel&);
    } cases[] = {
        {"no element", [](ElementModel& m) { m.elements.clear(); }},
        {"no radius", [](ElementModel& m) { m.radius = 0; }},
        {"no length", [](ElementModel& m) { m.elements[1].halfLength = 0; }},
        {"no place", [](ElementModel& m) { m.elements[1].x = std::nan(""); }},
        {"even segments", [](ElementModel& m) { m.elements[2].segments = 12; }},
        {"no segments", [](ElementModel& m) { m.elements[2].segments = 0; }},
        {"line without impedance", [](ElementModel& m) { m.lineZ0 = 0; }},
        {"velocity factor above 1", [](ElementModel& m) { m.velocityFactor = 1.1; }},
        {"no velocity factor", [](ElementModel& m) { m.velocityFactor = 0; }},
        {"source beyond the elements", [](ElementModel& m) { m.sourceElement = 3; }},
        {"negative conductivity", [](ElementModel& m) { m.conductivity = -1; }},
        {"too many segments", [](ElementModel& m) { m.elements[0].segments = static_cast<int>(kMaxSegments) + 1; }},
    };
    for (const auto& c : cases) {
        // A new model for each case, so that one spoiled field does not carry over into the next.
        ElementModel m = ThreeElements();
        c.spoil(m);
        EXPECT_THROW(WriteElementModel(m, "bad"), std::runtime_error) << c.what;
    }
    // One element needs no line.
    ElementModel lone = ThreeElements();
    // Cutting down to one element leaves sourceElement 1 pointing past the end, so it has to be
    // moved to 0. An impedance of 0 is refused for three elements but accepted here, because no TL
    // card is written.
    lone.elements.resize(1);
    lone.sourceElement = 0;
    lone.lineZ0 = 0;
    const Deck deck = WriteElementModel(lone, "lone", DeckUse::Viewer);
    EXPECT_EQ(deck.text.find("TL "), std::string::npos);
    // The PT card belongs to a deck for the solver, as in the three-element test; the viewer's
    // deck goes without it.
    EXPECT_EQ(deck.text.find("PT "), std::string::npos);
    EXPECT_NE(deck.text.find("CM a straight wire, centre-fed\n"), std::string::npos);
}

namespace {

// A printout cut down to the rows that matter, read whole by one test and damaged by the next. In
// the first frequency the strongest row, 7.90 at theta 60 and phi 90, is neither forward nor
// backward, so the peak cannot be confused with either. The -999.99 entries stand for no field and
// must not disturb the maximum. The second frequency has only the forward and backward rows.
const char* kTwoFrequencies = R"(
                               --------- FREQUENCY --------
                                FREQUENCY : 1.4990E+02 MHz
                        --------- ANTENNA INPUT PARAMETERS ---------
  TAG   SEG       VOLTAGE (VOLTS)         CURRENT (AMPS)         IMPEDANCE (OHMS)        ADMITTANCE (MHOS)     POWER
  No:   No:     REAL      IMAGINARY     REAL      IMAGINARY     REAL      IMAGINARY    REAL       IMAGINARY   (WATTS)
    6    75  1.0000E+00  0.0000E+00  3.0612E-03 -1.0146E-02  2.7258E+01  9.0341E+01  3.0612E-03 -1.0146E-02  1.5306E-03

                             ---------- RADIATION PATTERNS -----------

 ---- ANGLES -----     ----- POWER GAINS -----       ---- POLARIZATION ----   ---- E(THETA) ----    ----- E(PHI) ------
  THETA      PHI       VERTC    HORIZ    TOTAL       AXIAL      TILT  SENSE   MAGNITUDE    PHASE    MAGNITUDE     PHASE
 DEGREES   DEGREES        DB       DB       DB       RATIO   DEGREES            VOLTS/M   DEGREES     VOLTS/M   DEGREES
    0.00      0.00   -999.99  -999.99  -999.99      0.0000      0.00         0.0000E+00      0.00  0.0000E+00      0.00
   90.00      0.00      7.10  -999.99     7.10      0.0000      0.00 LINEAR  6.8592E-01     54.86  0.0000E+00      0.00
   60.00     90.00      7.90  -999.99     7.90      0.0000      0.00 LINEAR  6.8592E-01     54.86  0.0000E+00      0.00
   90.00    180.00     -8.21  -999.99    -8.21      0.0000      0.00 LINEAR  1.1768E-01    -75.62  0.0000E+00      0.00

  AVERAGE POWER GAIN:  9.9880E-01 - SOLID ANGLE USED IN AVERAGING: (+4.0000)*PI STERADIANS

                               --------- FREQUENCY --------
                                FREQUENCY : 2.9979E+02 MHz
                        --------- ANTENNA INPUT PARAMETERS ---------
  TAG   SEG       VOLTAGE (VOLTS)         CURRENT (AMPS)         IMPEDANCE (OHMS)        ADMITTANCE (MHOS)     POWER
  No:   No:     REAL      IMAGINARY     REAL      IMAGINARY     REAL      IMAGINARY    REAL       IMAGINARY   (WATTS)
    6    75  1.0000E+00  0.0000E+00  7.9019E-03 -1.1539E-03  1.2391E+02 -1.8095E+01  7.9019E-03 -1.1539E-03  3.9510E-03

                             ---------- RADIATION PATTERNS -----------

 ---- ANGLES -----     ----- POWER GAINS -----       ---- POLARIZATION ----   ---- E(THETA) ----    ----- E(PHI) ------
  THETA      PHI       VERTC    HORIZ    TOTAL       AXIAL      TILT  SENSE   MAGNITUDE    PHASE    MAGNITUDE     PHASE
 DEGREES   DEGREES        DB       DB       DB       RATIO   DEGREES            VOLTS/M   DEGREES     VOLTS/M   DEGREES
   90.00      0.00      6.57  -999.99     6.57      0.0000      0.00 LINEAR  1.0372E+00     18.02  0.0000E+00      0.00
   90.00    180.00     -7.76  -999.99    -7.76      0.0000      0.00 LINEAR  1.9916E-01    -85.06  0.0000E+00      0.00

  AVERAGE POWER GAIN:  1.0150E+00 - SOLID ANGLE USED IN AVERAGING: (+4.0000)*PI STERADIANS
)";

}  // namespace

TEST(NecOutput, ReadsImpedanceGainsAndPowerCheckPerFrequency)
{
    const auto r = ParseNecOutput(kTwoFrequencies);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_DOUBLE_EQ(r[0].mhz, 149.90);
    EXPECT_DOUBLE_EQ(r[0].zin.real(), 27.258);
    EXPECT_DOUBLE_EQ(r[0].zin.imag(), 90.341);
    // Forward is the TOTAL column at theta 90, phi 0 and backward the same column at phi 180. The
    // peak is taken over all the rows of that frequency.
    EXPECT_DOUBLE_EQ(r[0].forwardDbi, 7.10);
    EXPECT_DOUBLE_EQ(r[0].backwardDbi, -8.21);
    EXPECT_DOUBLE_EQ(r[0].peakDbi, 7.90);
    EXPECT_DOUBLE_EQ(r[0].averageGain, 0.9988);
    EXPECT_DOUBLE_EQ(r[1].zin.imag(), -18.095);
    EXPECT_DOUBLE_EQ(r[1].forwardDbi, 6.57);
    EXPECT_DOUBLE_EQ(r[1].averageGain, 1.015);
}

TEST(NecOutput, AFrequencyWithoutItsFiguresIsAnError)
{
    const std::string full = kTwoFrequencies;
    // Each text occurs only in the second frequency, so the first stays complete. One good
    // frequency must not hide that the next lacks its average gain, its backward row or its
    // impedance.
    const std::string cuts[] = {"AVERAGE POWER GAIN:  1.0150E+00", "   90.00    180.00     -7.76",
        "    6    75  1.0000E+00  0.0000E+00  7.9019E-03"};
    for (const auto& cut : cuts) {
        std::string text = full;
        const auto at = text.find(cut);
        ASSERT_NE(at, std::string::npos);
        // Erases from the match to the end of its line but keeps the line break, so the rest of
        // the printout keeps its lines.
        text.erase(at, text.find('\n', at) - at);
        EXPECT_THROW(ParseNecOutput(text), std::runtime_error) << cut;
    }
    // Text without any frequency throws as well, instead of giving an empty result that a caller
    // could take for a finished run.
    EXPECT_THROW(ParseNecOutput("nothing here\n"), std::runtime_error);
}

TEST(BandFigures, SwrMeanMedianNotchesAndPowerRange)
{
    // SWR is (1 + g) / (1 - g), with g the size of the reflection against 50 ohm. 100 and 25 ohm
    // are both off by a factor of 2, so both give 2. For 50 + 50j, g is 50 / 111.8 = 0.447, which
    // gives 2.618.
    EXPECT_NEAR(Swr({50, 0}, 50), 1.0, 1e-12);
    EXPECT_NEAR(Swr({100, 0}, 50), 2.0, 1e-12);
    EXPECT_NEAR(Swr({25, 0}, 50), 2.0, 1e-12);
    EXPECT_NEAR(Swr({50, 50}, 50), 2.618, 1e-3);

    // SWR 1, 2, 3.2, 3.0, 1.2, 4: two stretches above 2.5, the first two
    // frequencies wide with its peak at the first of them.
    const double fwd[] = {8, 9, 10, 11, 10, 9}, back[] = {-5, -2, -20, -3, -10, -6};
    const double avg[] = {0.99, 1.0, 1.01, 0.985, 1.0, 1.0};
    const std::complex<double> z[] = {{50, 0}, {100, 0}, {160, 0}, {150, 0}, {60, 0}, {200, 0}};
    // Log-spaced, 1 % apart: every point stands for as much of the band.
    std::vector<FrequencyResult> r(6);
    // Only the fields that Summarise is checked on are set, and the peak is simply made equal to
    // the forward gain.
    for (int i = 0; i < 6; ++i) {
        r[i].mhz = 100 * std::pow(1.01, i);
        r[i].forwardDbi = fwd[i];
        r[i].backwardDbi = back[i];
        r[i].averageGain = avg[i];
        r[i].zin = z[i];
        r[i].peakDbi = fwd[i];
    }
    const BandFigures f = Summarise(r, 50);
    // The decibel values themselves are averaged: 57 / 6 = 9.5 dBi. Log spacing gives the six
    // points equal weight; with uneven spacing a plain mean would not be the figure to expect.
    EXPECT_NEAR(f.gainMean, 57.0 / 6, 1e-12);
    EXPECT_DOUBLE_EQ(f.gainMin, 8);
    EXPECT_DOUBLE_EQ(f.gainMax, 11);
    // In order the ratios are 11, 13, 14, 15, 20, 30. With an even count the median is the mean of
    // the middle two, (14 + 15) / 2.
    EXPECT_DOUBLE_EQ(f.fbMedian, 14.5);  // F/B 13, 11, 30, 14, 20, 15
    EXPECT_DOUBLE_EQ(f.fbMin, 11);
    EXPECT_DOUBLE_EQ(f.swrLimit, 2.5);
    // SWR 1, 2 and 1.2 are within 2.5, three points of six.
    EXPECT_NEAR(f.swrShare, 0.5, 1e-12);
    EXPECT_NEAR(f.swrMax, 4, 1e-12);
    EXPECT_DOUBLE_EQ(f.swrMaxMhz, r[5].mhz);
    // Neighbouring points above the limit make one notch. The point at 1.2 ends the first, and the
    // last point is a notch of its own whose start and end coincide.
    ASSERT_EQ(f.notches.size(), 2u);
    EXPECT_DOUBLE_EQ(f.notches[0].fromMhz, r[2].mhz);
    EXPECT_DOUBLE_EQ(f.notches[0].toMhz, r[3].mhz);
    EXPECT_DOUBLE_EQ(f.notches[0].peakMhz, r[2].mhz);
    EXPECT_NEAR(f.notches[0].swr, 3.2, 1e-12);
    EXPECT_DOUBLE_EQ(f.notches[1].fromMhz, r[5].mhz);
    // A notch of several points is written as a range with its peak, one of a single point as just
    // its frequency and SWR.
    EXPECT_EQ(FormatNotches(f.notches), "102.010-103.030 MHz (peak 3.20 at 102.010), 105.101 MHz (SWR 4.00)");
    EXPECT_EQ(FormatNotches({}), "none");
    EXPECT_DOUBLE_EQ(f.powerMin, 0.985);
    EXPECT_DOUBLE_EQ(f.powerMax, 1.01);
    // The mean gain of 9.5 matches what was asked and the power stays within 0.98 to 1.02. Half
    // the band is short of the 90 % needed, and a median of 14.5 dB is below 15.
    EXPECT_EQ(Judge(f, 9.5).Failures(), "SWR, F/B");

    // The share follows the limit of the criteria it is counted for.
    Criteria loose;
    // At 3.5 only the point with SWR 4 is outside, so five of six count.
    loose.swrLimit = 3.5;
    EXPECT_NEAR(Summarise(r, 50, loose).swrShare, 5.0 / 6, 1e-12);
}

TEST(Criteria, LimitsAreInclusiveAndTight)
{
    // The starting figures lie exactly on the limits, so a limit that excluded its own value would
    // fail at once. Each case below then moves a single figure just past its limit.
    BandFigures f;
    f.count = 101;
    f.swrLimit = 2.5;
    f.swrShare = 0.9;
    f.swrMax = 6.0;  // a notch: reported, not a failure while the share holds
    f.fbMedian = 15.0;
    f.powerMin = 0.98;
    f.powerMax = 1.02;
    f.gainMean = 10.5;
    EXPECT_TRUE(Judge(f, 10.0).All());
    // The mean of 10.5 is 0.5 dB above a wish of 10 and 0.5 dB below one of 11, so both sides of
    // the gain band are met at their edge.
    EXPECT_TRUE(Judge(f, 11.0).All());
    // The expected text also fixes the order and the separator when several criteria fail. With a
    // count of 0 the SWR, F/B and power fail whatever their figures say, while the gain, still
    // 10.5, is not listed.
    struct Case {
        const char* what;
        void (*spoil)(BandFigures&);
    } cases[] = {
        {"gain", [](BandFigures& b) { b.gainMean = 10.51; }},
        {"gain", [](BandFigures& b) { b.gainMean = 9.49; }},
        {"SWR", [](BandFigures& b) { b.swrShare = 0.89; }},
        // A share counted at a looser limit says nothing about 2.5.
        {"SWR", [](BandFigures& b) { b.swrLimit = 3.0; }},
        {"F/B", [](BandFigures& b) { b.fbMedian = 14.99; }},
        {"power", [](BandFigures& b) { b.powerMin = 0.979; }},
        {"power", [](BandFigures& b) { b.powerMax = 1.021; }},
        {"SWR, F/B, power", [](BandFigures& b) { b.count = 0; }},
    };
    for (const auto& c : cases) {
        BandFigures b = f;
        c.spoil(b);
        EXPECT_EQ(Judge(b, 10.0).Failures(), c.what) << c.what;
    }
    // Without a gain asked (a design given by its tau) the gain is not judged.
    BandFigures far = f;
    far.gainMean = 20;
    EXPECT_TRUE(Judge(far, std::nullopt).All());
    // A share counted at the stricter 2.0 is a lower bound of the share at
    // 2.5, and a maximum within 2.5 is the whole band, whatever was counted.
    BandFigures strict = f;
    strict.swrLimit = 2.0;
    EXPECT_TRUE(Judge(strict, 10.0).swr);
    // Half the band within 2.0 does not prove 90 % within 2.5, and with a maximum of 6 nothing
    // else settles it, so the criterion is not met.
    strict.swrShare = 0.5;
    EXPECT_FALSE(Judge(strict, 10.0).swr);
    strict.swrMax = 2.5;
    EXPECT_TRUE(Judge(strict, 10.0).swr);
}

TEST(Criteria, DescribedOnceInBothLanguages)
{
    EXPECT_EQ(DescribeCriteria(),
        "gain within ±0.5 dB, SWR <= 2.5 on 90 % of the band, median F/B >= 15 dB, power "
        "0.98..1.02");
    // The Russian text uses decimal commas and leaves out the power limits.
    EXPECT_EQ(DescribeCriteriaRu(), "КУ ±0,5 дБ, КСВ <= 2,5 на 90 % полосы, КЗД >= 15 дБ");
    Criteria c;
    // The text follows the criteria passed in rather than fixed wording, and a whole number is
    // written without decimals: 2, not 2.0.
    c.swrLimit = 2.0;
    EXPECT_NE(DescribeCriteria(c).find("SWR <= 2 on"), std::string::npos);
}

TEST(Table, TheProgramReadsBackTheFittedTau)
{
    // Made-up fits with known answers. Tau rises by 0.005 per breakpoint while the gain rises by
    // growing steps, so every segment has its own slope. The blocks are shifted against each
    // other, so a design read from the wrong block misses its tau by far more than the 1e-4
    // allowed.
    std::array<BlockFit, 4> blocks;
    for (int b = 0; b < 4; ++b) {
        blocks[b].key = kBlockKeys[b];
        blocks[b].notes = {"Ключ блока " + std::to_string(kBlockKeys[b]), "КУ, дБи"};
        for (int i = 0; i < 8; ++i) {
            blocks[b].tau[i] = 0.9 + 0.01 * b + 0.005 * i;
            blocks[b].gain[i] = 9.0 + b * 0.1 + 0.31 * i + 0.01 * i * i;  // rising, bent
        }
    }
    const auto lines = FittedTableLines(blocks);
    ASSERT_EQ(lines.size(), 144u);
    TableFolder folder(lines);

    // On disk: Windows-1251, CR LF, commas.
    std::ifstream file(folder.file(), std::ios::binary);
    // Read in binary so that CR LF is seen as stored.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("\xCA\xEB\xFE\xF7 \xE1\xEB\xEE\xEA\xE0 100\r\n"), std::string::npos);  // "Ключ блока 100"
    // No point anywhere in the file, so every number was written with a comma.
    EXPECT_EQ(bytes.find('.'), std::string::npos);
    EXPECT_EQ(kv::ReadDesignTableFile(folder.file()).size(), 144u);

    namespace layout = kv::layout;
    for (int b = 0; b < layout::kBlocks; ++b) {
        // Index of the block's first line; the layout constants are offsets from it.
        const auto s = static_cast<std::size_t>(layout::kBlockLines * b);
        const std::size_t g = s + layout::kBreakpoints;  // G_0; G_7 is g + 7
        const std::size_t m = s + layout::kDivisors;
        const std::size_t c = s + layout::kAddends;
        EXPECT_EQ(lines[s + layout::kKey], std::to_string(kBlockKeys[b]));
        const double g7 = static_cast<double>(kv::ParseNumber(lines[g + 7], ','));
        // The stop value must lie above G_7, so that a gain of exactly G_7 still falls inside the
        // table.
        EXPECT_GT(static_cast<double>(kv::ParseNumber(lines[s + layout::kStop], ',')), g7);
        EXPECT_EQ(lines[s + layout::kStopDivisor], "1");
        // Segment 7 repeats the divisor and the addend of segment 6, so it carries on the same
        // straight line and gives the right tau at G_7.
        EXPECT_EQ(lines[m + 7], lines[m + 6]);  // m_7 = m_6
        EXPECT_EQ(lines[c + 7], lines[c + 6]);  // c_7 = c_6

        // Designs that land on this block: tau at every breakpoint, at G_7
        // (segment 7) and half-way along every segment.
        const Inputs base{
            kv::FixedText(RadiusForSlenderness(kBlockKeys[b], 1, 2), 4, {.kept = 0}), "75", "", "1", "2", "100"};
        for (int i = 0; i < 8; ++i) {
            Inputs in = base;
            // The breakpoint is passed as the very text in the table, so no rounding can move it
            // into the neighbouring segment.
            in.gain = lines[g + i];
            const Design d = MakeDesign(in, folder.dir());
            EXPECT_NEAR(d.tauShown, blocks[b].tau[i], 1e-4) << "block " << b << " G_" << i;
            // G_7 has no next breakpoint, so there is no half-way point to try.
            if (i == 7)
                continue;
            const double g0 = static_cast<double>(kv::ParseNumber(lines[g + i], ','));
            const double g1 = static_cast<double>(kv::ParseNumber(lines[g + i + 1], ','));
            char text[32];
            // Written with a decimal point, unlike the table's own text, so both forms of input
            // are used. Within a segment tau is linear in the gain, so half-way between two gains
            // it must be the mean of their two taus.
            std::snprintf(text, sizeof text, "%.4f", 0.5 * (g0 + g1));
            in.gain = text;
            EXPECT_NEAR(MakeDesign(in, folder.dir()).tauShown, 0.5 * (blocks[b].tau[i] + blocks[b].tau[i + 1]), 1e-4)
                << "block " << b << " segment " << i;
        }
    }
}

TEST(Deck, FrequencyCardCutIntoNeighbouringParts)
{
    TableFolder sweep(SweepTableLines());
    const Deck deck = WriteDeck(ExampleDesign(sweep), SolverSettings{}, "test");
    // From index 40, counted from 0, thirty frequencies.
    const std::string part = DeckForFrequencies(deck, 40, 30);
    std::string fr;
    for (const auto& line : SplitLines(part)) {
        if (line.rfind("FR ", 0) == 0)
            fr = line;
    }
    const auto w = Words(fr);
    // The name, the kind of step, the count, two zeros, the first frequency and the factor between
    // neighbours. Thirty frequencies are 29 steps apart, hence the power of 29 below.
    ASSERT_EQ(w.size(), 7u) << fr;
    EXPECT_EQ(w[2], "30");
    EXPECT_NEAR(std::stod(w[5]), deck.frequenciesMHz[40], 1e-7);
    // The same log step, so its 30 frequencies are the deck's 40 to 69.
    EXPECT_NEAR(std::stod(w[5]) * std::pow(std::stod(w[6]), 29), deck.frequenciesMHz[69], 1e-6);
    // Everything else is the deck as it was.
    EXPECT_EQ(SplitLines(part).size(), SplitLines(deck.text).size());
    EXPECT_EQ(part.substr(0, part.find("FR ")), deck.text.substr(0, deck.text.find("FR ")));
    // Twelve from index 90 would end at 101, but the default sweep of 101 frequencies ends at
    // index 100. A part that runs past the end is refused, not shortened.
    EXPECT_THROW(DeckForFrequencies(deck, 90, 12), std::runtime_error);
}
