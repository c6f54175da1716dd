// The state of one design as the main window holds it. The window shows and
// edits this struct; the calculate command runs on it; nothing here knows
// about widgets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "calc/design_table.h"
#include "calc/grid.h"

namespace kv {

// A result field: its text, whether it can be edited, and whether it has the
// window colour (true) or still the menu-bar colour of start-up (false).
struct ResultField {
    std::string text;
    bool enabled = false;
    bool windowColour = false;
};

struct DesignState {
    // Input fields, as typed.
    std::string Edit0;  // a, dipole radius, mm
    std::string Edit1;  // Rвх, input resistance, ohm
    std::string Edit2;  // КУ, gain, dB
    std::string Edit3;  // min lambda, m
    std::string Edit4;  // max lambda, m
    std::string Edit5;  // d, tube diameter of the line, mm

    // Result fields.
    ResultField Edit21;  // tau
    ResultField Edit22;  // N
    ResultField Edit23;  // L, m
    ResultField Edit24;  // W, ohm
    ResultField Edit25;  // D, mm

    TextGrid StringGrid4{3, 2};  // element table: "No", "l,м", "X,м"
    TextGrid StringGrid2{9, 1};  // wire table, never shown
    std::vector<std::string> Memo1;        // model text, never shown
    DesignTable designTable;               // "datebase.txt" as last loaded

    std::string hint;  // the window's Hint, shown by the element table
    bool button1Enabled = false;  // calculate
    bool button2Enabled = false;  // save
};

// The labels of the window, by control name, with their captions and hints.
struct LabelInfo {
    std::string_view name;
    std::string_view caption;
    std::string_view hint;
};
extern const LabelInfo kLabels[11];

// Finds a control by name, comparing the letters A-Z without regard to case
// ("edit3" finds Edit3). Null when there is no such control.
std::string* FindEdit(DesignState& state, std::string_view name);
ResultField* FindResultField(DesignState& state, std::string_view name);
const LabelInfo* FindLabel(std::string_view name);

// FormCreate's part on the state: the heading rows of both tables and the
// model text emptied.
void WriteTableHeadings(DesignState& state);

// The window's Hint for the element-table column under the pointer; other
// columns (-1: no cell) leave it unchanged.
void StringGrid4MouseMove(DesignState& state, int column);

}  // namespace kv
