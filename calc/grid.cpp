#include "calc/grid.h"

#include <algorithm>
#include <iterator>

#include "calc/errors.h"

namespace kv {

namespace {

const std::string kEmpty;

// Where cell (col, row) of a grid `columns` wide is kept; a column outside
// the grid or a negative row is a list index error.
std::size_t CellIndex(int columns, int col, std::int64_t row)
{
    if (col < 0 || col >= columns)
        throw ListIndexError(col);
    if (row < 0)
        throw ListIndexError(row);
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(col);
}

}  // namespace

TextGrid::TextGrid(int columns, int rows)
    : columns_(columns),
      rows_(rows)
{
    cells_.resize(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
}

void TextGrid::SetRowCount(int rows)
{
    if (rows < 0)
        rows = 0;
    const std::size_t keep = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns_);
    if (rows < rows_ && cells_.size() > keep) {
        // Rows cut off stop being part of the table, and so does anything
        // written below them.
        cells_.resize(keep);
    }
    rows_ = rows;
}

const std::string& TextGrid::Cell(int col, std::int64_t row) const
{
    const std::size_t i = CellIndex(columns_, col, row);
    return i < cells_.size() ? cells_[i] : kEmpty;
}

std::string& TextGrid::CellRef(int col, std::int64_t row)
{
    const std::size_t i = CellIndex(columns_, col, row);
    if (i >= cells_.size())
        cells_.resize((static_cast<std::size_t>(row) + 1) * static_cast<std::size_t>(columns_));
    return cells_[i];
}

void TextGrid::FitStorage(std::int64_t rows)
{
    const std::size_t wanted = std::max(
        cells_.size(), static_cast<std::size_t>(std::max<std::int64_t>(rows, 0)) * static_cast<std::size_t>(columns_));
    if (wanted == cells_.capacity())
        return;
    if (wanted > cells_.capacity()) {
        cells_.reserve(wanted);
        return;
    }
    // Smaller than before: the cells move into storage of the size asked.
    std::vector<std::string> fitted;
    fitted.reserve(wanted);
    std::move(cells_.begin(), cells_.end(), std::back_inserter(fitted));
    cells_.swap(fitted);
}

void TextGrid::Release(int rows)
{
    SetRowCount(rows < rows_ ? rows : rows_);
    cells_.shrink_to_fit();
}

}  // namespace kv
