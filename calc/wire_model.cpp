/*
 * Builds the wire table step by step, with its cells serving as working storage: a later step
 * reads back the text an earlier one wrote. ResetTables therefore comes first, the arm rows are
 * completed before line pieces and cross wires take their X from them, and the change of commas to
 * points ends the work.
 */
#include "calc/wire_model.h"

#include <algorithm>
#include <utility>

namespace kv {

using ext::Ext;

void ResetTables(DesignState& state, std::int32_t count, const DecimalText& numbers)
{
    TextGrid& wire = state.wires;
    TextGrid& element = state.elements;
    const std::int64_t n = count;

    wire.SetRowCount(1);
    element.SetRowCount(2);
    // The tables take the storage this design fills and no more, so a small
    // design after a large one does not keep the large one's memory.
    const std::int64_t wires = n > 0 ? 4 * n : 0;
    wire.FitStorage(wires + 1);
    element.FitStorage(n > 0 ? n + 1 : 2);
    // Without dipoles the tables keep their cut size and the radius and tube diameter are not
    // read.
    if (n <= 0)
        return;

    const std::string dipoleRadius = numbers.Text(ext::Div(numbers.Num(state.inputs.radius), 1000));
    // Diameter in mm to radius in m in one division: 16 mm gives 0.008.
    const std::string tubeRadius = numbers.Text(ext::Div(numbers.Num(state.inputs.tubeDiameter), 2000));
    for (std::int64_t r = 1; r <= wires; ++r) {
        wire.SetRowCount(static_cast<int>(r + 1));
        for (int c = kWireX1; c <= kWireZ2; ++c)
            wire.SetCell(c, r, "0");
        wire.SetCell(kWireNumber, r, numbers.Text(static_cast<Ext>(r)));
        wire.SetCell(kWireSegments, r, "-1");
        wire.SetCell(kWireRadius, r, r <= 2 * n ? dipoleRadius : tubeRadius);
    }
}

void WriteArm(TextGrid& wires, std::int64_t k, std::string arm)
{
    wires.SetCell(kWireZ1, k, std::move(arm));
}

void WriteApexDistance(TextGrid& wires, std::int64_t k, std::string p)
{
    wires.SetCell(kWireX1, k, std::move(p));
}

const std::string& ArmOf(const TextGrid& wires, std::int64_t k)
{
    return wires.Cell(kWireZ1, k);
}

const std::string& ApexDistanceOf(const TextGrid& wires, std::int64_t k)
{
    return wires.Cell(kWireX1, k);
}

void WriteArmDistance(TextGrid& wires, std::int64_t k, const std::string& x)
{
    wires.SetCell(kWireX1, k, x);
    wires.SetCell(kWireX2, k, x);
}

void CompleteArmRow(DesignState& state, std::int64_t n, std::int64_t k, const DecimalText& numbers)
{
    TextGrid& wire = state.wires;
    // The sign goes on before the mirror is made, because the mirror negates what row k holds: for
    // k = 2 an arm of 0.5 becomes -0.5 and its mirror 0.5.
    if (FirstConductorArmSide(k) < 0 && wire.Cell(kWireZ1, k) != "0")
        wire.SetCell(kWireZ1, k, "-" + wire.Cell(kWireZ1, k));
    // The mirror arm on the second conductor points the other way.
    const std::int64_t mirror = n + k;
    // Starts after the number column, so the mirror row keeps its own number.
    for (int c = kWireX1; c <= kWireSegments; ++c) {
        if (c == kWireZ1 || c == kWireZ2)
            wire.SetCell(c, mirror, numbers.Text(ext::Mul(numbers.Num(wire.Cell(c, k)), -1)));
        else
            wire.SetCell(c, mirror, wire.Cell(c, k));
    }
}

void AddLinePieces(DesignState& state, std::int64_t n, std::int64_t k, const DecimalText& numbers)
{
    TextGrid& wire = state.wires;
    const auto rounded = [&](const std::string& text) {
        return numbers.Text(DecimalText::Round(numbers.Num(text), -5));
    };
    // k starts at 2: with n = 4 the second conductor's pieces take rows 9 to 11 and the first's 12
    // to 14. k = 1 would overwrite the last mirror arm, row 8.
    const std::int64_t second = 2 * n - 1 + k;
    const std::int64_t first = 3 * n - 2 + k;
    wire.SetCell(kWireX1, second, rounded(wire.Cell(kWireX1, k - 1)));
    wire.SetCell(kWireX1, first, rounded(wire.Cell(kWireX1, k - 1)));
    wire.SetCell(kWireX2, second, rounded(wire.Cell(kWireX1, k)));
    wire.SetCell(kWireX2, first, rounded(wire.Cell(kWireX1, k)));
}

void PlaceSecondConductor(DesignState& state, std::int32_t count, const DecimalText& numbers)
{
    TextGrid& wire = state.wires;
    const std::int64_t n = count;
    const std::string y = numbers.Text(ext::Div(numbers.Num(state.results.tubeSpacing.text), 1000));
    // The mirror arms and the second conductor's pieces are adjacent, so one run covers both: rows
    // 5 to 11 for n = 4.
    for (std::int64_t r = n + 1; r <= 3 * n - 1; ++r) {
        wire.SetCell(kWireY1, r, y);
        wire.SetCell(kWireY2, r, y);
    }
    // Only Y1 is set on the cross wires; Y2 keeps the zero of ResetTables, so each spans both
    // conductors.
    wire.SetCell(kWireY1, 4 * n - 1, y);
    wire.SetCell(kWireY1, 4 * n, y);
    wire.SetCell(kWireX1, 4 * n, wire.Cell(kWireX1, n));
    wire.SetCell(kWireX2, 4 * n, wire.Cell(kWireX1, n));
}

void WireRowsToPoints(TextGrid& wires, std::int32_t n)
{
    const std::int64_t rows = n > 0 ? 4 * static_cast<std::int64_t>(n) : 0;
    for (std::int64_t r = 1; r <= rows; ++r)
        for (int c = 0; c < wires.ColCount(); ++c) {
            std::string& cell = wires.CellRef(c, r);
            std::replace(cell.begin(), cell.end(), ',', '.');
        }
}

}  // namespace kv
