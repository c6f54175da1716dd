// The report text: its lines, the column padding by characters, and its
// saved form.
#include <gtest/gtest.h>

#include "output/model_text.h"
#include "output/report.h"

namespace {

// The row count is set before any cell is filled, so each SetCell call addresses an existing row.
// The remaining fields of the state keep their defaults.
kv::DesignState WithElementRows(const std::vector<std::array<std::string, 3>>& rows)
{
    kv::DesignState s;
    s.elements.SetRowCount(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 3; ++c)
            s.elements.SetCell(c, static_cast<std::int64_t>(r), rows[r][static_cast<std::size_t>(c)]);
    return s;
}

TEST(BuildReport, FieldsAsTheyStand)
{
    // The heading is passed as row 0 of the table, so the last expected line is an ordinary padded
    // row.
    kv::DesignState s = WithElementRows({{"No", "l,м", "X,м"}});
    s.inputs.radius = "2,5";
    // Text that is no number comes out unchanged, which shows that the report copies the typed
    // input.
    s.inputs.inputResistance = "75 typed";
    s.inputs.lambdaMin = "1";
    s.inputs.lambdaMax = "2";
    s.inputs.tubeDiameter = "12";
    s.results.length.text = "0,85";
    // An empty result keeps its line: "D= " is followed directly by " мм", hence the two spaces.
    s.results.tubeSpacing.text = "";
    const std::vector<std::string> expected = {
        "lambda min= 1 м, lambda max= 2 м",
        "Rвх= 75 typed Ом",
        "a= 2,5 мм",
        "d= 12 мм",
        "D=  мм",
        "L= 0,85 м",
        "Плечи антенны",
        "No        l,м       X,м       ",
    };
    EXPECT_EQ(kv::BuildReport(s), expected);
}

struct PadCase {
    const char* name;
    std::array<std::string, 3> cells;
    std::string line;
};

void PrintTo(const PadCase& c, std::ostream* os)
{
    *os << c.name;
}

class TableLine : public ::testing::TestWithParam<PadCase> { };

// Padding fills the whole line up to the next stop and never cuts a cell. With 12 and 5 characters
// the line is already 17 long after the second cell, so three spaces bring it to 20.
TEST_P(TableLine, ColumnsEndAtTenTwentyThirty)
{
    const kv::DesignState s = WithElementRows({GetParam().cells});
    const std::vector<std::string> lines = kv::BuildReport(s);
    // Seven fixed lines come before the single row. The assertion stops the test before index 7
    // could run past the end.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[7], GetParam().line);
}

// The ten Cyrillic letters take 20 bytes in UTF-8, so padding by bytes would misplace the later
// columns.
INSTANTIATE_TEST_SUITE_P(Padding, TableLine,
    ::testing::Values(PadCase{"Heading", {"No", "l,м", "X,м"}, "No        l,м       X,м       "},
        PadCase{"Dipole", {"12", "0,16384", "0,8404"}, "12        0,16384   0,8404    "},
        PadCase{"EmptyCells", {"", "", ""}, std::string(30, ' ')},
        PadCase{"FirstCellTwelveCharacters", {"123456789012", "12345", "x"}, "12345678901212345   x         "},
        PadCase{"CyrillicCellTenCharacters", {"абвгдежзий", "1", "2"}, "абвгдежзий1         2         "},
        PadCase{"LastCellRunsPast", {"1", "2", "0,123456789012345"}, "1         2         0,123456789012345"},
        PadCase{"AllLong", {std::string(25, 'a'), "b", "c"}, std::string(25, 'a') + "bc   "}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ReportSavedForm, Windows1251WithCrLfAfterEveryLine)
{
    // Each Cyrillic letter shrinks to one byte, and the trailing padding spaces are kept.
    EXPECT_EQ(kv::ReportSavedForm({"Rвх= 75 Ом", "No        l,м       X,м       "}),
        "R\xE2\xF5= 75 \xCE\xEC\r\nNo        l,\xEC       X,\xEC       \r\n");
    EXPECT_EQ(kv::ReportSavedForm({}), "");
}

TEST(ModelSavedForm, CrLfBetweenLinesNoneAfterTheLast)
{
    EXPECT_EQ(kv::ModelSavedForm({"Логопериодическая антенна", "*", "0,\t1"}),
        "\xCB\xEE\xE3\xEE\xEF\xE5\xF0\xE8\xEE\xE4\xE8\xF7\xE5\xF1\xEA\xE0\xFF "
        "\xE0\xED\xF2\xE5\xED\xED\xE0\r\n*\r\n0,\t1");
    EXPECT_EQ(kv::ModelSavedForm({"one"}), "one");
    EXPECT_EQ(kv::ModelSavedForm({}), "");
}

}  // namespace
