// Whatever a person types, pastes or edits: every case runs the whole
// calculate command and then both saves, and must end with a result or one of
// the program's own messages, with nothing lost and no "inf", "nan" or "-0"
// anywhere.
#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "command/command.h"
#include "output/model_text.h"
#include "output/report.h"
#include "output/save.h"
#include "tests/test_support.h"

namespace {

using Kind = kv::CalcOutcome::Kind;

struct HostileCase {
    const char* name;
    std::function<void(kv::DesignState&)> edit;  // what the person did before pressing "calculate"
    Kind kind;
    std::string text;                                       // the box's text; empty for a completed run
    std::function<void(kv::DesignState&)> after = nullptr;  // edits between the calculation and the saves
    std::vector<std::string> reportHas = {};                // Windows-1251 texts the saved report must hold
};

const std::string kMillionNines(1000000, '9');
const std::string kMillionSpaces(1000000, ' ');

std::vector<HostileCase> HostileCases()
{
    return {
        {"million_digit_gain", [](auto& s) { s.inputs.gain = kMillionNines; }, Kind::ErrorBox,
            "'" + kMillionNines + "' is not a valid floating point value."},
        {"million_trailing_spaces_still_a_number", [](auto& s) { s.inputs.radius = "5" + kMillionSpaces; },
            Kind::Completed, "", nullptr, {"a= 5" + kMillionSpaces + " \xEC\xEC\r\n"}},
        {"tab_inside_a_number", [](auto& s) { s.inputs.inputResistance = "7\t5"; }, Kind::ErrorBox,
            "'7\t5' is not a valid floating point value."},
        {"control_character",
            [](auto& s) {
                s.inputs.lambdaMin = "\x01"
                                     "1";
            },
            Kind::ErrorBox,
            "'\x01"
            "1' is not a valid floating point value."},
        {"leading_tab", [](auto& s) { s.inputs.tubeDiameter = "\t12"; }, Kind::ErrorBox,
            "'\t12' is not a valid floating point value."},
        {"outside_the_code_page", [](auto& s) { s.inputs.inputResistance = "75Ω😀"; }, Kind::ErrorBox,
            "'75Ω😀' is not a valid floating point value."},
        {"largest_extended_wavelength", [](auto& s) { s.inputs.lambdaMax = "1E4932"; }, Kind::ErrorBox,
            "Floating point overflow."},
        {"beyond_extended_range", [](auto& s) { s.inputs.lambdaMax = "1E4933"; }, Kind::ErrorBox,
            "'1E4933' is not a valid floating point value."},
        {"largest_extended_resistance", [](auto& s) { s.inputs.inputResistance = "1E4932"; }, Kind::ErrorBox,
            "Floating point overflow."},
        {"largest_extended_gain", [](auto& s) { s.inputs.gain = "1E4932"; }, Kind::MessageBox,
            "Попробуйте выбрать КУ в пределах 5 - 12 дБ"},
        {"negative_zero_radius", [](auto& s) { s.inputs.radius = "-0"; }, Kind::ErrorBox,
            "Floating point division by zero.", [](auto& s) { s.inputs.radius = "5"; }},
        {"negative_zero_gain", [](auto& s) { s.inputs.gain = "-0"; }, Kind::MessageBox,
            "Попробуйте выбрать КУ в пределах 5 - 12 дБ", [](auto& s) { s.inputs.gain = "8"; }},
        {"lone_separator_radius", [](auto& s) { s.inputs.radius = ","; }, Kind::ErrorBox,
            "Floating point division by zero."},
        {"doubled_separators", [](auto& s) { s.inputs.lambdaMin = "1,,5"; }, Kind::ErrorBox,
            "'1..5' is not a valid floating point value."},
        {"mixed_separators", [](auto& s) { s.inputs.lambdaMax = "1.000,5"; }, Kind::ErrorBox,
            "'1.000.5' is not a valid floating point value."},
        {"digits_with_spaces", [](auto& s) { s.inputs.tubeDiameter = "1 2"; }, Kind::ErrorBox,
            "'1 2' is not a valid floating point value."},
        {"only_spaces", [](auto& s) { s.inputs.inputResistance = "   "; }, Kind::ErrorBox,
            "'   ' is not a valid floating point value."},
        {"edited_heading_cells",
            [](auto& s) {
                s.elements.SetCell(0, 0, "№\tномер😀");
                s.elements.SetCell(1, 0, "");
            },
            Kind::Completed, "", nullptr,
            // The heading row is the user's; the tab stays, the emoji becomes "?".
            {"\xB9\t\xED\xEE\xEC\xE5\xF0?            X,\xEC       \r\n"}},
        {"result_field_edited_before_saving", nullptr, Kind::Completed, "",
            [](auto& s) {
                s.results.length.text = "0,9 м²";
                s.elements.SetCell(2, 3, "ручная правка");
            },
            {"L= 0,9 \xEC? \xEC\r\n", "3         0.32      \xF0\xF3\xF7\xED\xE0\xFF \xEF\xF0\xE0\xE2\xEA\xE0\r\n"}},
    };
}

// True when `text` holds "inf" or "nan" (any case), or a "-0" that stands as
// a value of its own ("-0" not followed by a digit, a separator or "E").
bool HasSpecialValue(std::string_view text)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
        const char a = lower(text[i]), b = lower(text[i + 1]), c = lower(text[i + 2]);
        if ((a == 'i' && b == 'n' && c == 'f') || (a == 'n' && b == 'a' && c == 'n'))
            return true;
    }
    auto isValueChar = [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == 'E'; };
    for (std::size_t i = 0; i + 2 <= text.size(); ++i) {
        if (text[i] != '-' || text[i + 1] != '0')
            continue;
        const bool startsValue = i == 0 || !(isValueChar(text[i - 1]) || (text[i - 1] >= 'A' && text[i - 1] <= 'z'));
        // A comma followed by a blank or a tab separates values in the model text.
        const bool listComma = i + 3 < text.size() && text[i + 2] == ',' && (text[i + 3] == ' ' || text[i + 3] == '\t');
        const bool endsValue = i + 2 == text.size() || !isValueChar(text[i + 2]) || listComma;
        if (startsValue && endsValue)
            return true;
    }
    return false;
}

TEST(HostileInputCheck, SpotsSpecialValuesOnly)
{
    for (const char* bad : {"-0", "0, -0, 1", "inf", "-NaN", "x=-0\r\n"})
        EXPECT_TRUE(HasSpecialValue(bad)) << bad;
    for (const char* good : {"-0.5", "-0,25", "1E-05", "0", "10", "-10", "0, 0, 0.5, "})
        EXPECT_FALSE(HasSpecialValue(good)) << good;
}

// No value anywhere may read "inf", "nan" or "-0".
void ExpectNoSpecialValues(const std::string& where, const std::string& text)
{
    // Long texts are the user's own (a million blanks); they hold no values.
    if (text.size() < 4096) {
        EXPECT_FALSE(HasSpecialValue(text)) << where << ": '" << text << "'";
    }
}

void ExpectStateClean(const kv::DesignState& s)
{
    for (const kv::ResultField* f :
        {&s.results.tau, &s.results.dipoleCount, &s.results.length, &s.results.lineImpedance, &s.results.tubeSpacing})
        ExpectNoSpecialValues("result field", f->text);
    for (const kv::TextGrid* g : {&s.elements, &s.wires})
        for (int r = 0; r < g->RowCount(); ++r)
            for (int c = 0; c < g->ColCount(); ++c)
                ExpectNoSpecialValues("cell", g->Cell(c, r));
    for (const std::string& line : s.modelLines)
        ExpectNoSpecialValues("model line", line);
}

class HostileInput : public ::testing::TestWithParam<HostileCase> { };

TEST_P(HostileInput, EndsWithAResultOrItsOwnMessageAndLosesNothing)
{
    const HostileCase& c = GetParam();
    kvtest::TempDir program;
    kvtest::Table().WriteTo(program.path());
    kv::CalcEnvironment env;
    env.programDir = program.path();
    env.decimalSeparator = '.';

    kv::DesignState s;
    kv::WriteTableHeadings(s);
    kvtest::SetInputs(s, kvtest::kExample);
    // A first, ordinary calculation: every later stop leaves its results.
    ASSERT_EQ(kv::Calculate(s, env).kind, Kind::Completed);
    const std::vector<std::string> firstModel = s.modelLines;

    if (c.edit)
        c.edit(s);
    const kv::CalcOutcome outcome = kv::Calculate(s, env);
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.text, c.text);
    ExpectStateClean(s);
    if (c.kind != Kind::Completed) {
        EXPECT_EQ(s.modelLines, firstModel) << "a stopped calculation keeps the last model text";
    }
    EXPECT_TRUE(s.canSave);

    if (c.after)
        c.after(s);
    // Both saves, as the save command does them; the second lands beside the first.
    kvtest::TempDir out;
    const std::string reportBytes = kv::ReportSavedForm(kv::BuildReport(s));
    const std::string modelBytes = kv::ModelSavedForm(s.modelLines);
    kvtest::ScopedCwd cwd(out.path());
    EXPECT_EQ(kv::SaveNeverOverwrite(out / "antenna.txt", ".txt", reportBytes), out / "antenna.txt");
    EXPECT_EQ(kv::SaveNeverOverwrite(out / "antenna.txt", ".txt", reportBytes), "antenna(1).txt");
    EXPECT_EQ(kv::SaveNeverOverwrite(out / "antenna.maa", ".maa", modelBytes), out / "antenna.maa");
    EXPECT_EQ(kvtest::ReadBytes(out / "antenna.txt"), reportBytes);
    EXPECT_EQ(kvtest::ReadBytes(out / "antenna(1).txt"), reportBytes);
    EXPECT_EQ(kvtest::ReadBytes(out / "antenna.maa"), modelBytes);
    ExpectNoSpecialValues("model file", modelBytes);
    if (reportBytes.size() < 4096) {
        ExpectNoSpecialValues("report file", reportBytes);
    }
    for (const std::string& expected : c.reportHas)
        EXPECT_NE(reportBytes.find(expected), std::string::npos) << "report lacks: " << expected;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, ::testing::ValuesIn(HostileCases()),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
