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

// The wire model writes cells below the row count before it takes their rows
// in: fitting the storage to fewer rows must not lose them.
TEST(TextGrid, FittingTheStorageKeepsEveryCellHeld)
{
    kv::TextGrid grid(2, 1);
    grid.SetCell(0, 0, "head");
    grid.SetCell(1, 300, "below");
    for (const std::int64_t rows : {std::int64_t{1}, std::int64_t{0}, std::int64_t{1000}, std::int64_t{2}}) {
        grid.FitStorage(rows);
        EXPECT_EQ(grid.Cell(0, 0), "head") << rows;
        EXPECT_EQ(grid.Cell(1, 300), "below") << rows;
        EXPECT_EQ(grid.RowCount(), 1) << rows;
    }
}

}  // namespace
