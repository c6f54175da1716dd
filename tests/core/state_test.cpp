// The state of a new window.
#include <gtest/gtest.h>

#include "calc/state.h"

namespace {

TEST(WriteTableHeadings, HeadingRowsAndEmptyModelText)
{
    kv::DesignState s;
    // A line put in beforehand, so the last check proves the call empties the text.
    s.modelLines = {"Memo1"};
    kv::WriteTableHeadings(s);
    const char* wire[] = {"No", "X1(m)", "Y1(m)", "Z1(m)", "X2(m)", "Y2(m)", "Z2(m)", "R(mm)", "Seg"};
    // Column first, then row: Cell(3, 0) is "Z1(m)".
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(s.wires.Cell(c, 0), wire[c]);
    EXPECT_EQ(s.elements.Cell(0, 0), "No");
    EXPECT_EQ(s.elements.Cell(1, 0), "l,м");
    EXPECT_EQ(s.elements.Cell(2, 0), "X,м");
    // Counts include heading row 0; elements has one row more.
    EXPECT_EQ(s.wires.RowCount(), 1);
    EXPECT_EQ(s.elements.RowCount(), 2);
    EXPECT_TRUE(s.modelLines.empty());
}

}  // namespace
