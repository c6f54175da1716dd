// Inputs the fuzz targets found faults with, kept as cases.
#include <gtest/gtest.h>

#include <string>

#include "calc/cp1251.h"
#include "calc/state.h"
#include "command/command.h"
#include "output/model_text.h"
#include "output/report.h"
#include "tests/test_support.h"

namespace {

// A character count must be the number of bytes the text takes in
// Windows-1251, or the report's columns slip in the saved file.
struct BrokenUtf8 {
    const char* name;
    std::string text;
    std::string saved;
};

class CharacterCount : public ::testing::TestWithParam<BrokenUtf8> { };

TEST_P(CharacterCount, IsTheSavedLength)
{
    const BrokenUtf8& c = GetParam();
    EXPECT_EQ(kv::EncodeCp1251(c.text), c.saved);
    EXPECT_EQ(kv::Utf8Length(c.text), c.saved.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, CharacterCount,
    ::testing::Values(BrokenUtf8{"lone_continuation_bytes",
                          "\x80\x80"
                          "a",
                          "??a"},
        BrokenUtf8{"invalid_byte_then_continuation",
            "\xFF\x80"
            "abc",
            "??abc"},
        BrokenUtf8{"cut_short_lead", "\xE2\x84", "??"}, BrokenUtf8{"overlong_slash", "\xC0\xAF", "??"},
        BrokenUtf8{"surrogate", "\xED\xA0\x80", "???"}, BrokenUtf8{"beyond_unicode", "\xF4\x90\x80\x80", "????"},
        BrokenUtf8{"valid_between_broken", "\x80м\x80", "?\xEC?"},
        BrokenUtf8{"valid_outside_the_code_page", "😀λ", "??"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ReportColumns, HoldWithBrokenUtf8InACell)
{
    kv::DesignState s;
    kv::WriteTableHeadings(s);
    s.elements.SetRowCount(3);
    s.elements.SetCell(0, 2, "2");
    s.elements.SetCell(1, 2,
        "\xFF\x80"
        "abc");
    s.elements.SetCell(2, 2, "0.25");
    const std::string saved = kv::ReportSavedForm(kv::BuildReport(s));
    EXPECT_NE(saved.find("\r\n2         ??abc     0.25      \r\n"), std::string::npos) << saved;
}

// A cell of ten characters or more has no blanks after it: a cell ending in
// the first half of "я" (D1 8F) must not join a next cell that starts with
// the second half into one character, or the row loses a column.
TEST(ReportColumns, BrokenCellsSideBySideStayApart)
{
    kv::DesignState s;
    kv::WriteTableHeadings(s);
    s.elements.SetRowCount(3);
    s.elements.SetCell(0, 2, "0123456789\xD1");
    s.elements.SetCell(1, 2, "\x8F");
    s.elements.SetCell(2, 2, "0.25");
    const std::string saved = kv::ReportSavedForm(kv::BuildReport(s));
    EXPECT_NE(saved.find("\r\n0123456789??        0.25      \r\n"), std::string::npos) << saved;
}

// Wavelengths of 10 micrometres: every arm rounds to 0 m. The sign of an
// even dipole must not make it "-0" in the wire table or the model file.
TEST(ZeroArms, AreNeverNegativeZero)
{
    kvtest::TempDir program;
    kvtest::Table().WriteTo(program.path());
    kv::CalcEnvironment env;
    env.programDir = program.path();
    kv::DesignState s;
    kv::WriteTableHeadings(s);
    kvtest::SetInputs(s, {"5", "75", "8", "1E-5", "1E-5", "12"});
    ASSERT_EQ(kv::Calculate(s, env).kind, kv::CalcOutcome::Kind::Completed);
    ASSERT_EQ(s.results.dipoleCount.text, "3");
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(s.wires.Cell(3, k), "0") << "arm row " << k;
        EXPECT_EQ(s.wires.Cell(3, 3 + k), "0") << "mirror row " << k;
    }
    EXPECT_EQ(kv::ModelSavedForm(s.modelLines).find("-0,"), std::string::npos);
}

}  // namespace
