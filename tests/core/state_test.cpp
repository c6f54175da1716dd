// The window's state: labels, lookup by control name, headings, hints.
#include <gtest/gtest.h>

#include "calc/state.h"

namespace {

TEST(Labels, CaptionsAndHintsByNumber)
{
    struct Expected {
        const char* name;
        const char* caption;
        const char* hint;
    };
    const Expected expected[] = {
        {"Label0", "a, мм", "Радиус вибраторов"},
        {"Label1", "Rвх, Ом", "Входное сопротивление"},
        {"Label2", "КУ, дБ", "Коэффициент усиления антенны"},
        {"Label3", "min lambda, м", "Наименьшая длина волны рабочей полосы частот"},
        {"Label4", "max lambda, м", "Наибольшая длина волны рабочей полосы частот"},
        {"Label5", "d, мм", "Диаметр трубок двухпроводной линии"},
        {"Label21", "tau", "Коэффициент подобия"},
        {"Label22", "N", "Число вибраторов"},
        {"Label23", "L, м", "Длина ЛПА"},
        {"Label24", "W, Ом", "Волновое вопротивление"},
        {"Label25", "D, мм", "Расстояние между центрами проводников двухпроводной линии"},
    };
    ASSERT_EQ(std::size(kv::kLabels), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(kv::kLabels[i].name, expected[i].name);
        EXPECT_EQ(kv::kLabels[i].caption, expected[i].caption);
        EXPECT_EQ(kv::kLabels[i].hint, expected[i].hint);
    }
}

TEST(FindControl, IgnoresTheCaseOfLettersAToZOnly)
{
    kv::DesignState s;
    EXPECT_EQ(kv::FindEdit(s, "Edit0"), &s.Edit0);
    EXPECT_EQ(kv::FindEdit(s, "edit3"), &s.Edit3);
    EXPECT_EQ(kv::FindEdit(s, "EDIT5"), &s.Edit5);
    EXPECT_EQ(kv::FindEdit(s, "Edit6"), nullptr);
    EXPECT_EQ(kv::FindEdit(s, "Edit21"), nullptr);  // a result field
    EXPECT_EQ(kv::FindEdit(s, "Edit 1"), nullptr);
    EXPECT_EQ(kv::FindEdit(s, "Edit01"), nullptr);
    EXPECT_EQ(kv::FindResultField(s, "eDiT21"), &s.Edit21);
    EXPECT_EQ(kv::FindResultField(s, "Edit25"), &s.Edit25);
    EXPECT_EQ(kv::FindResultField(s, "Edit26"), nullptr);
    EXPECT_EQ(kv::FindResultField(s, "Edit2"), nullptr);
    ASSERT_NE(kv::FindLabel("label3"), nullptr);
    EXPECT_EQ(kv::FindLabel("label3")->caption, "min lambda, м");
    EXPECT_EQ(kv::FindLabel("LABEL22")->caption, "N");
    EXPECT_EQ(kv::FindLabel("label6"), nullptr);
    // Only A-Z fold: a dotless or accented letter is another character.
    EXPECT_EQ(kv::FindLabel("label\xC4\xB1"), nullptr);
    EXPECT_EQ(kv::FindEdit(s, "Ed\xC4\xB1t0"), nullptr);
}

TEST(WriteTableHeadings, HeadingRowsAndEmptyModelText)
{
    kv::DesignState s;
    s.Memo1 = {"Memo1"};
    kv::WriteTableHeadings(s);
    const char* wire[] = {"No", "X1(m)", "Y1(m)", "Z1(m)", "X2(m)", "Y2(m)", "Z2(m)", "R(mm)", "Seg"};
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(s.StringGrid2.Cell(c, 0), wire[c]);
    EXPECT_EQ(s.StringGrid4.Cell(0, 0), "No");
    EXPECT_EQ(s.StringGrid4.Cell(1, 0), "l,м");
    EXPECT_EQ(s.StringGrid4.Cell(2, 0), "X,м");
    EXPECT_EQ(s.StringGrid2.RowCount(), 1);
    EXPECT_EQ(s.StringGrid4.RowCount(), 2);
    EXPECT_TRUE(s.Memo1.empty());
}

TEST(StringGrid4MouseMove, HintByColumnOnly)
{
    kv::DesignState s;
    kv::StringGrid4MouseMove(s, -1);
    EXPECT_EQ(s.hint, "");
    kv::StringGrid4MouseMove(s, 0);
    EXPECT_EQ(s.hint, "Номер вибратора");
    kv::StringGrid4MouseMove(s, 1);
    EXPECT_EQ(s.hint, "Длина плеча");
    kv::StringGrid4MouseMove(s, 2);
    EXPECT_EQ(s.hint, "Расстояние между центрами N-ного и наибольшего вибратора");
    kv::StringGrid4MouseMove(s, -1);  // no cell: unchanged
    EXPECT_EQ(s.hint, "Расстояние между центрами N-ного и наибольшего вибратора");
    kv::StringGrid4MouseMove(s, 3);
    EXPECT_EQ(s.hint, "Расстояние между центрами N-ного и наибольшего вибратора");
}

}  // namespace
