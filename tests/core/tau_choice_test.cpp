// The design table in the calculation: its load and normalisation, the key
// block choice, the gain range and the tau loop.
#include <gtest/gtest.h>

#include "command/command.h"
#include "tests/test_support.h"

namespace {

using kv::CalcOutcome;
using Kind = CalcOutcome::Kind;

struct CalcRun {
    kv::DesignState state;
    CalcOutcome outcome;
};

// Runs the command once with the given inputs (a, Rвх, КУ, lambda min,
// lambda max, d) over the given table.
CalcRun Calculate(const kvtest::Table& table, std::array<std::string, 6> inputs, char sep = '.')
{
    kvtest::TempDir dir;
    table.WriteTo(dir.path());
    CalcRun run;
    kv::WriteTableHeadings(run.state);
    kvtest::SetInputs(run.state, inputs);
    run.outcome = kv::Calculate(run.state, {dir.path(), sep});
    return run;
}

// Blocks told apart by tau: at the gain 8, block k gives tau = 8 / (10 + k).
kvtest::Table BlocksByTau()
{
    kvtest::Table tbl;
    for (int k = 0; k < 4; ++k)
        tbl.blocks[static_cast<std::size_t>(k)].divisors[4] = std::to_string(10 + k);
    return tbl;
}

const char* const kTauOfBlock[] = {"0.8", "0.72727", "0.66667", "0.61538"};

// With lambda 3 and 5 m, g = sqrt(3 * 37500 * 5) / a = 750 / a exactly.
struct KeyCase {
    double g;
    const char* a;
    int block;
};

class KeyBlockChoice : public ::testing::TestWithParam<KeyCase> { };

TEST_P(KeyBlockChoice, NearestKeyEarlierBlockOnATie)
{
    const CalcRun run = Calculate(BlocksByTau(), {GetParam().a, "75", "8", "3", "5", "40"});
    ASSERT_EQ(run.outcome.kind, Kind::Completed) << run.outcome.text;
    EXPECT_EQ(run.state.results.tau.text, kTauOfBlock[GetParam().block]);
}

INSTANTIATE_TEST_SUITE_P(Keys50To400, KeyBlockChoice,
    ::testing::Values(KeyCase{40, "18.75", 0}, KeyCase{75, "10", 0},          // tie 50 / 100
        KeyCase{80, "9.375", 1}, KeyCase{125, "6", 1}, KeyCase{150, "5", 1},  // tie 100 / 200
        KeyCase{300, "2.5", 2},                                               // tie 200 / 400
        KeyCase{500, "1.5", 3}),
    [](const auto& p) { return "g" + std::to_string(static_cast<int>(p.param.g)); });

TEST(KeyBlockChoice, BlockZeroKeepsKey50WhateverLineZeroHolds)
{
    kvtest::Table fraction = BlocksByTau();
    fraction.blocks[0].key = "45,5";  // never read as an integer
    const CalcRun run = Calculate(fraction, {"18.75", "75", "8", "3", "5", "40"});
    const CalcRun reference = Calculate(BlocksByTau(), {"18.75", "75", "8", "3", "5", "40"});
    ASSERT_EQ(run.outcome.kind, Kind::Completed) << run.outcome.text;
    EXPECT_EQ(run.state.results.lineImpedance.text, reference.state.results.lineImpedance.text);
    EXPECT_EQ(run.state.results.tubeSpacing.text, reference.state.results.tubeSpacing.text);
}

TEST(KeyBlockChoice, ChosenKeyFeedsTheImpedance)
{
    // Block 1 with key 100 or 150 (g = 125 is nearer to 100 either way).
    kvtest::Table other = BlocksByTau();
    other.blocks[1].key = "110";
    const CalcRun run = Calculate(other, {"6", "75", "8", "3", "5", "40"});
    const CalcRun reference = Calculate(BlocksByTau(), {"6", "75", "8", "3", "5", "40"});
    ASSERT_EQ(run.outcome.kind, Kind::Completed) << run.outcome.text;
    EXPECT_EQ(run.state.results.tau.text, reference.state.results.tau.text);
    EXPECT_NE(run.state.results.lineImpedance.text, reference.state.results.lineImpedance.text);
}

TEST(KeyBlockChoice, TrailingSpaceInUnchosenKeyIsHarmless)
{
    kvtest::Table tbl = BlocksByTau();
    tbl.blocks[3].key = "400 ";
    const CalcRun run = Calculate(tbl, {"5", "75", "8", "1", "2", "12"});
    ASSERT_EQ(run.outcome.kind, Kind::Completed) << run.outcome.text;
}

// The tau loop at the edges of the gain range. Breakpoints 5 6 7 7,5 8 9 10 12.
struct TauCase {
    const char* name;
    const char* gain;
    std::function<void(kvtest::Table&)> table;
    const char* a = "5";  // block 0; "1.5" with wavelengths 3 and 5 chooses block 3
    const char* lambdaMin = "1";
    const char* lambdaMax = "2";
    Kind kind;
    const char* tauOrMessage;  // Edit21 when the run gets that far, else the error text
};

void PrintTo(const TauCase& c, std::ostream* os)
{
    *os << c.name;
}

class TauLoop : public ::testing::TestWithParam<TauCase> { };

TEST_P(TauLoop, Segments)
{
    const TauCase& c = GetParam();
    kvtest::Table tbl;
    if (c.table)
        c.table(tbl);
    const CalcRun run = Calculate(tbl, {c.a, "75", c.gain, c.lambdaMin, c.lambdaMax, "12"});
    EXPECT_EQ(run.outcome.kind, c.kind) << run.outcome.text;
    if (c.kind == Kind::Completed)
        EXPECT_EQ(run.state.results.tau.text, c.tauOrMessage);
    else
        EXPECT_EQ(run.outcome.text, c.tauOrMessage);
}

INSTANTIATE_TEST_SUITE_P(GainRange, TauLoop,
    ::testing::Values(
        // G = G_0: segment 0, (5 + 0,5) / 10 ... made 0.8 by the divisor.
        TauCase{"GainEqualToLowest", "5", [](kvtest::Table& tbl) { tbl.blocks[0].divisors[0] = "6,875"; }, "5", "1",
            "2", Kind::Completed, "0.8"},
        // Between breakpoints: the last one not above G.
        TauCase{"GainBetweenBreakpoints", "8.5", [](kvtest::Table& tbl) { tbl.blocks[0].divisors[4] = "10,625"; }, "5",
            "1", "2", Kind::Completed, "0.8"},
        // A breakpoint line with a decimal comma reads after normalisation.
        TauCase{"GainOnCommaBreakpoint", "7.5", [](kvtest::Table& tbl) { tbl.blocks[0].divisors[3] = "9,375"; }, "5",
            "1", "2", Kind::Completed, "0.8"},
        // G = G_7, line S + 18 above G: segment 7.
        TauCase{"GainEqualToHighestStopAbove", "12", [](kvtest::Table& tbl) { tbl.blocks[0].divisors[7] = "15"; }, "5",
            "1", "2", Kind::Completed, "0.8"},
        // G = G_7, line S + 18 not above G: pass 8 reads lines S + 36 (next
        // key) and S + 27; line S + 19 above G ends the loop.
        TauCase{"GainEqualToHighestStopReached", "12",
            [](kvtest::Table& tbl) {
                tbl.blocks[0].stop = "12";
                tbl.blocks[0].stopDivisor = "140";
                tbl.blocks[0].divisors[0] = "20";
            },
            "5", "1", "2", Kind::Completed, "0.8"},
        // ... and when line S + 19 is not above G either, pass 9 reads line S + 37.
        TauCase{"LoopGoesOnPastTheBlock", "12",
            [](kvtest::Table& tbl) {
                tbl.blocks[0].stop = "11";
                tbl.blocks[1].notes[0] = "не число";
            },
            "5", "1", "2", Kind::ErrorBox, "'не число' is not a valid floating point value."},
        // Block 3: line S + 36 is line 144, beyond a file of 144 lines.
        TauCase{"ReadsPastTheLastLine", "12", [](kvtest::Table& tbl) { tbl.blocks[3].stop = "12"; }, "1.5", "3", "5",
            Kind::ErrorBox, "List index out of bounds (144)"},
        // Line 144 exists but is never normalised: its comma fails with ".".
        TauCase{"LineAfterTheTableNotNormalised", "12",
            [](kvtest::Table& tbl) {
                tbl.blocks[3].stop = "12";
                tbl.extra = {"1,5"};
            },
            "1.5", "3", "5", Kind::ErrorBox, "'1,5' is not a valid floating point value."},
        TauCase{"LineAfterTheTableRead", "12",
            [](kvtest::Table& tbl) {
                tbl.blocks[3].stop = "12";
                tbl.blocks[3].stopDivisor = "20";
                tbl.blocks[3].divisors[0] = "13";
                tbl.extra = {"4"};
            },
            "1.5", "3", "5", Kind::Completed, "0.8"},
        // Breakpoints that do not rise: the loop stops at the first one above G.
        TauCase{"BreakpointsNotRising", "8",
            [](kvtest::Table& tbl) {
                tbl.blocks[0].breakpoints = {"5", "9", "6", "7", "8", "9", "10", "12"};
                tbl.blocks[0].divisors[0] = "10,625";
            },
            "5", "1", "2", Kind::Completed, "0.8"},
        // A divisor of 0 with G + c = 0: invalid operation.
        TauCase{"ZeroOverZero", "8",
            [](kvtest::Table& tbl) {
                tbl.blocks[0].divisors[4] = "0";
                tbl.blocks[0].addends[4] = "-8";
            },
            "5", "1", "2", Kind::ErrorBox, "Invalid floating point operation."}),
    [](const auto& p) { return std::string(p.param.name); });

// The shapes of the file as the calculation meets them.
struct ShapeCase {
    const char* name;
    const char* lineBreak;
    bool finalBreak;
};

class FileShape : public ::testing::TestWithParam<ShapeCase> { };

TEST_P(FileShape, OneHundredFortyFourLinesLoad)
{
    kvtest::Table tbl;
    tbl.lineBreak = GetParam().lineBreak;
    tbl.finalBreak = GetParam().finalBreak;
    const CalcRun run = Calculate(tbl, {"5", "75", "8", "1", "2", "12"});
    ASSERT_EQ(run.outcome.kind, Kind::Completed) << run.outcome.text;
    EXPECT_EQ(run.state.designTable.size(), 144u);
    EXPECT_EQ(run.state.results.tau.text, "0.8");
}

INSTANTIATE_TEST_SUITE_P(LineBreaks, FileShape,
    ::testing::Values(ShapeCase{"CrLf", "\r\n", true}, ShapeCase{"CrLfNoFinal", "\r\n", false},
        ShapeCase{"Lf", "\n", true}, ShapeCase{"LfNoFinal", "\n", false}, ShapeCase{"Cr", "\r", true},
        ShapeCase{"CrNoFinal", "\r", false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(FileShape, NulCutsTheTableShort)
{
    kvtest::Table tbl;
    tbl.blocks[2].notes[3] = std::string("x\0y", 3);  // line 76
    const CalcRun run = Calculate(tbl, {"5", "75", "8", "1", "2", "12"});
    EXPECT_EQ(run.outcome.text, "List index out of bounds (77)");
    ASSERT_EQ(run.state.designTable.size(), 77u);
    EXPECT_EQ(run.state.designTable[76], "x");
}

TEST(FileShape, OnlyLinesUpTo143AreNormalised)
{
    kvtest::Table tbl;
    tbl.extra = {"1,5", "2,5"};
    const CalcRun run = Calculate(tbl, {"5", "75", "8", "1", "2", "12"});
    ASSERT_EQ(run.outcome.kind, Kind::Completed) << run.outcome.text;
    ASSERT_EQ(run.state.designTable.size(), 146u);
    EXPECT_EQ(run.state.designTable[13], "7.5");
    EXPECT_EQ(run.state.designTable[143], "0");
    EXPECT_EQ(run.state.designTable[144], "1,5");
}

TEST(FileShape, PeriodInTableFailsWithCommaSeparator)
{
    kvtest::Table tbl;
    tbl.blocks[0].breakpoints[3] = "7.5";
    EXPECT_EQ(Calculate(tbl, {"5", "75", "8", "1", "2", "12"}, '.').outcome.kind, Kind::Completed);
    EXPECT_EQ(Calculate(tbl, {"5", "75", "8", "1", "2", "12"}, ',').outcome.text,
        "'7.5' is not a valid floating point value.");
}

}  // namespace
