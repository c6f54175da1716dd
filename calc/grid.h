// A grid of text cells with a row count, as the window's tables hold them.
//
// Cells are addressed by column and row independently of the row count: a
// cell below the last row may be written before the row count takes its row
// in, and then becomes part of the table with what was written. Lowering the
// row count removes the rows cut off: raising it again brings them back empty.
// A negative row does not exist ("List index out of bounds (row)"), nor does
// a column outside the grid ("List index out of bounds (column)").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

class TextGrid {
public:
    explicit TextGrid(int columns, int rows = 1);

    int ColCount() const { return columns_; }
    int RowCount() const { return rows_; }
    void SetRowCount(int rows);

    // Reads a cell; a cell never written reads as empty. Throws ListIndexError
    // for a negative row or a column outside the grid.
    const std::string& Cell(int col, std::int64_t row) const;
    // The cell for writing, storage grown as needed. Throws ListIndexError for
    // a negative row or a column outside the grid.
    std::string& CellRef(int col, std::int64_t row);
    void SetCell(int col, std::int64_t row, std::string text) { CellRef(col, row) = std::move(text); }

    // Storage for `rows` rows (or the cells held, when they reach further)
    // and no more: filling them does not reallocate on the way, and what a
    // larger table before needed goes back to the allocator.
    void FitStorage(std::int64_t rows);

    // Cuts the grid to its first `rows` rows and gives back the memory of
    // the rest, as far as the allocator lets go of it.
    void Release(int rows);

private:
    int columns_;
    int rows_;
    std::vector<std::string> cells_;  // row-major; size is a multiple of columns_
};

}  // namespace kv
