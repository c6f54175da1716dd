// The grid of text cells the tables are made of.
#include <gtest/gtest.h>

#include "calc/errors.h"
#include "calc/grid.h"

namespace {

TEST(TextGrid, CellsOutsideTheGridDoNotExist)
{
    kv::TextGrid grid(3, 2);
    grid.SetCell(2, 1, "last");
    // A column past the last one would otherwise be the next row's first.
    EXPECT_THROW(grid.SetCell(3, 0, "x"), kv::ListIndexError);
    EXPECT_THROW(grid.SetCell(-1, 1, "x"), kv::ListIndexError);
    EXPECT_THROW(grid.Cell(3, 0), kv::ListIndexError);
    EXPECT_THROW(grid.Cell(0, -1), kv::ListIndexError);
    EXPECT_EQ(grid.Cell(0, 1), "");
    EXPECT_EQ(grid.Cell(2, 1), "last");
    try {
        grid.Cell(5, 0);
        FAIL();
    } catch (const kv::ListIndexError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (5)");
    }
}

TEST(TextGrid, RowsCutOffComeBackEmpty)
{
    kv::TextGrid grid(2, 3);
    grid.SetCell(1, 2, "kept?");
    grid.SetCell(0, 5, "below");  // below the last row: written, not yet counted
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cell(0, 5), "below");
    grid.SetRowCount(2);
    grid.SetRowCount(6);
    EXPECT_EQ(grid.Cell(1, 2), "");
    EXPECT_EQ(grid.Cell(0, 5), "");
}

}  // namespace
