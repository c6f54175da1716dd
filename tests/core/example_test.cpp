// The worked example end to end: tau 0.8, wavelengths 1 and 2 m, a = 5 mm,
// Rвх = 75 ohm, d = 12 mm, block key 50.
#include <gtest/gtest.h>

#include <cstdlib>

#include "command/command.h"
#include "output/model_text.h"
#include "output/report.h"
#include "tests/test_support.h"

namespace {

using kv::CalcOutcome;
using kvtest::GridRows;
using kvtest::Rows;

// Compares with the golden file byte for byte; KV_UPDATE_GOLDEN=1 rewrites it.
void ExpectGolden(const std::string& name, const std::string& bytes)
{
    const std::string path = std::string(KV_TEST_DATA_DIR) + "/golden/" + name;
    // Only the variable's presence counts, so an empty value rewrites too. The file is then
    // compared with the bytes just written to it, so an updating run says nothing about whether
    // they are right; the difference in the golden files has to be read.
    if (std::getenv("KV_UPDATE_GOLDEN") != nullptr)
        kvtest::WriteBytes(path, bytes);
    EXPECT_EQ(kvtest::ReadBytes(path), bytes) << path;
}

// The wire table after the model step: every cell carries points, whatever
// the separator.
const Rows kWireTable = {
    {"No", "X1(m)", "Y1(m)", "Z1(m)", "X2(m)", "Y2(m)", "Z2(m)", "R(mm)", "Seg"},
    {"1", "0", "0", "0.5", "0", "0", "0", "0.005", "-1"},
    {"2", "0.25", "0", "-0.4", "0.25", "0", "0", "0.005", "-1"},
    {"3", "0.45", "0", "0.32", "0.45", "0", "0", "0.005", "-1"},
    {"4", "0.61", "0", "-0.256", "0.61", "0", "0", "0.005", "-1"},
    {"5", "0.738", "0", "0.2048", "0.738", "0", "0", "0.005", "-1"},
    {"6", "0.8404", "0", "-0.16384", "0.8404", "0", "0", "0.005", "-1"},
    {"7", "0", "0.01683", "-0.5", "0", "0.01683", "0", "0.005", "-1"},
    {"8", "0.25", "0.01683", "0.4", "0.25", "0.01683", "0", "0.005", "-1"},
    {"9", "0.45", "0.01683", "-0.32", "0.45", "0.01683", "0", "0.005", "-1"},
    {"10", "0.61", "0.01683", "0.256", "0.61", "0.01683", "0", "0.005", "-1"},
    {"11", "0.738", "0.01683", "-0.2048", "0.738", "0.01683", "0", "0.005", "-1"},
    {"12", "0.8404", "0.01683", "0.16384", "0.8404", "0.01683", "0", "0.005", "-1"},
    {"13", "0", "0.01683", "0", "0.25", "0.01683", "0", "0.006", "-1"},
    {"14", "0.25", "0.01683", "0", "0.45", "0.01683", "0", "0.006", "-1"},
    {"15", "0.45", "0.01683", "0", "0.61", "0.01683", "0", "0.006", "-1"},
    {"16", "0.61", "0.01683", "0", "0.738", "0.01683", "0", "0.006", "-1"},
    {"17", "0.738", "0.01683", "0", "0.8404", "0.01683", "0", "0.006", "-1"},
    {"18", "0", "0", "0", "0.25", "0", "0", "0.006", "-1"},
    {"19", "0.25", "0", "0", "0.45", "0", "0", "0.006", "-1"},
    {"20", "0.45", "0", "0", "0.61", "0", "0", "0.006", "-1"},
    {"21", "0.61", "0", "0", "0.738", "0", "0", "0.006", "-1"},
    {"22", "0.738", "0", "0", "0.8404", "0", "0", "0.006", "-1"},
    {"23", "0", "0.01683", "0", "0", "0", "0", "0.006", "-1"},
    {"24", "0.8404", "0.01683", "0", "0.8404", "0", "0", "0.006", "-1"},
};

struct SeparatorCase {
    // Goes into the calculation and also into the expected texts, so both follow the same choice.
    char separator;
    const char* golden;  // file name stem under tests/golden
};

class WorkedExample : public ::testing::TestWithParam<SeparatorCase> { };

TEST_P(WorkedExample, EveryFieldTableAndFile)
{
    const char sep = GetParam().separator;
    const std::string stem = GetParam().golden;
    // Expected values are written once with a point and turned into the case's form: "16.83"
    // becomes "16,83" for a comma. It replaces every point, so it suits single numbers and not
    // text that keeps its points.
    auto withSep = [sep](std::string text) {
        for (char& c : text)
            if (c == '.')
                c = sep;
        return text;
    };

    kvtest::TempDir dir;
    kvtest::Table().WriteTo(dir.path());
    kv::DesignState state;
    kv::WriteTableHeadings(state);
    kvtest::SetInputs(state, kvtest::kExample);

    const CalcOutcome outcome = kv::Calculate(state, {dir.path(), sep});
    // Stops the test here on failure, with the outcome's text, because the checks below index
    // lines that only a finished calculation is expected to fill.
    ASSERT_EQ(outcome.kind, CalcOutcome::Kind::Completed) << outcome.text;
    EXPECT_EQ(outcome.text, "");

    // The calculation must leave the inputs as they were entered.
    EXPECT_EQ(state.inputs.radius, "5");
    EXPECT_EQ(state.inputs.inputResistance, "75");
    EXPECT_EQ(state.inputs.gain, "8");
    EXPECT_EQ(state.inputs.lambdaMin, "1");
    EXPECT_EQ(state.inputs.lambdaMax, "2");
    EXPECT_EQ(state.inputs.tubeDiameter, "12");
    // The pairs point into the state and do not copy the fields. The spacing of 16.83 mm is the
    // 0.01683 m that stands as Y in the wire table.
    const std::pair<const kv::ResultField*, std::string> results[] = {
        {&state.results.tau, withSep("0.8")},
        {&state.results.dipoleCount, "6"},
        {&state.results.length, withSep("0.85")},
        {&state.results.lineImpedance, "104"},
        {&state.results.tubeSpacing, withSep("16.83")},
    };
    for (const auto& [field, text] : results) {
        EXPECT_EQ(field->text, text);
        EXPECT_TRUE(field->enabled);
        EXPECT_TRUE(field->entryColour);
    }
    EXPECT_TRUE(state.canSave);
    ASSERT_EQ(state.designTable.size(), 144u);
    // The file holds "7,5". With a point as separator the line becomes "7.5"; with a comma it
    // reads as before.
    EXPECT_EQ(state.designTable[13], withSep("7.5"));  // normalised breakpoint

    // Each arm is tau times the one before: 0.5, then 0.5 * 0.8 = 0.4, then 0.32. The gaps shrink
    // alike: 0.25, 0.2, 0.16, which puts the fourth dipole at 0.61.
    const Rows elements = {
        {"No", "l,м", "X,м"},
        {"1", withSep("0.5"), "0"},
        {"2", withSep("0.4"), withSep("0.25")},
        {"3", withSep("0.32"), withSep("0.45")},
        {"4", withSep("0.256"), withSep("0.61")},
        {"5", withSep("0.2048"), withSep("0.738")},
        {"6", withSep("0.16384"), withSep("0.8404")},
    };
    EXPECT_EQ(GridRows(state.elements), elements);
    // Six dipoles give 12 arms, the five gaps on two tubes give 10 pieces, and one piece across
    // the tubes at each end makes 24 wires. Arms have the radius 5 mm, the others half of the 12
    // mm diameter.
    EXPECT_EQ(GridRows(state.wires), kWireTable);

    ASSERT_EQ(state.modelLines.size(), 38u);
    EXPECT_EQ(state.modelLines[2], "225");
    EXPECT_EQ(state.modelLines[5], "0, 0, 0.5, 0, 0, 0, 0.005, -1, ");
    EXPECT_EQ(state.modelLines[31], "w24c,\t0.0,\t1.0");
    EXPECT_EQ(state.modelLines[37], "0,\t20.0,\t0,\t75,\t120,\t60,\t0.0");

    ExpectGolden(stem + ".maa", kv::ModelSavedForm(state.modelLines));
    ExpectGolden(stem + "_report.txt", kv::ReportSavedForm(kv::BuildReport(state)));
}

// A program that carries the table's bytes (the page) reads no file: the
// program's folder may hold none, and the files saved are the same.
TEST(CarriedDesignTable, ReadsNoFileAndSavesTheSameBytes)
{
    // Holds no table, so a calculation that still went to the folder for one could not complete.
    kvtest::TempDir empty;
    const std::string bytes = kvtest::FixtureTableBytes();
    kv::DesignState state;
    kv::WriteTableHeadings(state);
    kvtest::SetInputs(state, kvtest::kExample);
    kv::CalcEnvironment env{empty.path(), '.'};
    // The environment holds only a pointer, so the string has to outlive the call to Calculate.
    env.designTableBytes = &bytes;

    const CalcOutcome outcome = kv::Calculate(state, env);
    ASSERT_EQ(outcome.kind, CalcOutcome::Kind::Completed) << outcome.text;
    // The golden files are those of the Point case above, so an intended change to the output
    // shows in both tests.
    ExpectGolden("example_point.maa", kv::ModelSavedForm(state.modelLines));
    ExpectGolden("example_point_report.txt", kv::ReportSavedForm(kv::BuildReport(state)));
}

// The name is "Comma" for anything but a point. A third separator needs a name of its own here,
// because GoogleTest does not accept duplicate names within a suite.
INSTANTIATE_TEST_SUITE_P(Separators, WorkedExample,
    ::testing::Values(SeparatorCase{'.', "example_point"}, SeparatorCase{',', "example_comma"}),
    [](const auto& p) { return std::string(p.param.separator == '.' ? "Point" : "Comma"); });

}  // namespace
