// The wire model of the array, one row of the wire table per straight wire.
// Every dipole is two arms, one on each conductor of the feeder: rows 1..N
// hold the arms on the first conductor (Y = 0), rows N+1..2N their mirrors on
// the second (Y = D), rows 2N+1..4N-2 the line pieces between neighbouring
// dipoles on both conductors, and the last two rows the cross wires between
// the conductors: the rear short at the largest dipole and, at the smallest,
// the wire that carries the source. Even dipoles point their
// first-conductor arm to -Z, so the feed is transposed from dipole to dipole.
#pragma once

#include <cstdint>
#include <string>

#include "calc/decimal_text.h"
#include "calc/state.h"

namespace kv {

// The way dipole k's arm on the first conductor points: +1 (+Z) for odd k,
// -1 (-Z) for even k; its mirror on the second conductor points the other
// way. The alternation is what transposes the feed from dipole to dipole.
constexpr int FirstConductorArmSide(std::int64_t k)
{
    return k % 2 == 0 ? -1 : 1;
}

// The wire table's columns: row number, both end points in m, the radius
// (headed "R(mm)" but held in metres like the rest) and the segment count
// (-1: automatic).
enum WireColumn : int {
    kWireNumber = 0,
    kWireX1 = 1,
    kWireY1 = 2,
    kWireZ1 = 3,
    kWireX2 = 4,
    kWireY2 = 5,
    kWireZ2 = 6,
    kWireRadius = 7,
    kWireSegments = 8,
};

// The wire table cut to its heading and given 4N rows of zeros, numbered, with
// automatic segmentation and the radius of a dipole (rows 1..2N, a / 1000) or
// of a tube of the line (d / 2000); the element table cut to its heading and
// row 1.
void ResetTables(DesignState& state, std::int32_t n, const DecimalText& numbers);

// Arm row k (1..N) as the dimensioning fills it: first the arm l_k (Z1)
// and the distance p_k from the apex (X1), read back for the next dipole;
// then the distance x_k from the largest dipole, along which the arm runs
// (X1 and X2).
void WriteArm(TextGrid& wires, std::int64_t k, std::string arm);
void WriteApexDistance(TextGrid& wires, std::int64_t k, std::string p);
const std::string& ArmOf(const TextGrid& wires, std::int64_t k);
const std::string& ApexDistanceOf(const TextGrid& wires, std::int64_t k);
void WriteArmDistance(TextGrid& wires, std::int64_t k, const std::string& x);

// Arm row k once its X1 holds the distance: the sign of an even dipole's arm
// (an arm that rounds to "0" stays "0", never "-0") and its mirror row N + k.
void CompleteArmRow(DesignState& state, std::int64_t n, std::int64_t k, const DecimalText& numbers);

// The line pieces from dipole k - 1 to dipole k on both conductors.
void AddLinePieces(DesignState& state, std::int64_t n, std::int64_t k, const DecimalText& numbers);

// The second conductor at Y = D / 1000 (its arms, its line pieces and one end
// of both cross wires), and the source's cross wire moved to the smallest
// dipole.
void PlaceSecondConductor(DesignState& state, std::int32_t n, const DecimalText& numbers);

// The model file reads points only: every "," of the wire rows becomes ".".
void WireRowsToPoints(TextGrid& wires, std::int32_t n);

}  // namespace kv
