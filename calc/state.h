// The state of one design: the six inputs as typed, the five results as
// shown, the element table, the wire table, the model text and the design
// table of the last load. Every value is text, as the window holds it. The
// window shows and edits this struct; the calculate command runs on it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "calc/design_table.h"
#include "calc/grid.h"

namespace kv {

// The six values a person types, in the order the window shows them.
struct DesignInputs {
    std::string radius;           // a, dipole radius, mm
    std::string inputResistance;  // Rвх, ohm
    std::string gain;             // КУ, the gain asked for, dB
    std::string lambdaMin;        // shortest wavelength of the band, m
    std::string lambdaMax;        // longest wavelength of the band, m
    std::string tubeDiameter;     // d, tube diameter of the two-wire line, mm
};

// A result: its text, whether it can be edited, and whether it has the entry
// background a calculation gives it (false: the window's background, as
// before the first calculation).
struct ResultField {
    std::string text;
    bool enabled = false;
    bool entryColour = false;
};

struct DesignResults {
    ResultField tau;            // scale factor
    ResultField dipoleCount;    // N
    ResultField length;         // L, m
    ResultField lineImpedance;  // W, ohm
    ResultField tubeSpacing;    // D, centre spacing of the line's tubes, mm

    std::array<ResultField*, 5> All() { return {&tau, &dipoleCount, &length, &lineImpedance, &tubeSpacing}; }
    std::array<const ResultField*, 5> All() const
    {
        return {&tau, &dipoleCount, &length, &lineImpedance, &tubeSpacing};
    }
};

// The element table's columns: the dipole's number, its arm length l_k and
// its distance x_k from the largest dipole, both in m.
enum ElementColumn : int {
    kElementNumber = 0,
    kElementArm = 1,
    kElementDistance = 2,
    kElementColumns = 3,
};

struct DesignState {
    DesignInputs inputs;
    DesignResults results;

    TextGrid elements{kElementColumns, 2};  // element table: "No", "l,м", "X,м"; row k is dipole k
    TextGrid wires{9, 1};                   // wire table of the model, one row per straight wire
    std::vector<std::string> modelLines;    // the model text (.maa)
    DesignTable designTable;                // "datebase.txt" as the last load left it

    bool canCalculate = false;  // the start-up load found a design table
    bool canSave = false;       // a calculation completed
};

// The state of a new window: the heading rows of both tables, an empty model
// text.
void WriteTableHeadings(DesignState& state);

}  // namespace kv
