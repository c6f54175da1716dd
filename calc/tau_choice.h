// Tau from the design table. The table tabulates gain against tau for four
// dipole slendernesses (its key blocks); a design takes the block whose key
// lies nearest to its own slenderness estimate, checks that the gain asked for
// lies in the block's range and reads tau off the block's piecewise linear
// relation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calc/decimal_text.h"
#include "calc/design_table.h"
#include "calc/state.h"

namespace kv {

// g = sqrt(lambda_min * 37500 * lambda_max) / a, with the wavelengths in m and
// a in mm: the ratio of arm length to radius at the band's geometric middle
// that the key blocks are tabulated for.
inline constexpr int kSlendernessScale = 37500;
ext::Ext SlendernessEstimate(const DesignInputs& inputs, const DecimalText& numbers);

// The design table's lines by number, as text or read as numbers afresh at
// every use. A line beyond the table is a ListIndexError.
class TableReader {
public:
    TableReader(const DesignTable& table, const DecimalText& numbers)
        : table_(table),
          numbers_(numbers)
    { }
    std::string Line(std::int64_t n) const { return table_.Line(n); }
    ext::Ext Number(std::int64_t n) const { return numbers_.Num(Line(n)); }

private:
    const DesignTable& table_;
    const DecimalText& numbers_;
};

struct KeyBlock {
    std::int64_t start = 0;  // first line of the block
    ext::Ext key = 50;       // the block key the dimensioning uses
};

// The block whose key lies nearest to g; of two equally near, the earlier.
// The first block's key is always taken as 50, whatever its key line holds;
// another block's key line is read as an integer when it is chosen.
KeyBlock ChooseKeyBlock(const TableReader& table, ext::Ext slenderness);

// The message "Попробуйте выбрать КУ в пределах G_0 - G_7 дБ" when the gain
// lies outside the block's range (the breakpoints quoted as they stand);
// nothing when it lies inside, both ends included.
std::optional<std::string> GainOutsideBlock(
    const TableReader& table, const KeyBlock& block, const std::string& gain, const DecimalText& numbers);

// tau = (G + c_i) / m_i for the last breakpoint G_i not above G. The loop has
// no bound of its own: at G = G_7 it goes on past the block's last
// breakpoint, reading its stop value and the lines after it, for as long as
// each reads as a number not above G.
ext::Ext ChooseTau(
    const TableReader& table, const KeyBlock& block, const std::string& gain, const DecimalText& numbers);

}  // namespace kv
