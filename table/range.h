// Which gains the program accepts for a dipole radius and a band: the range
// command's values (kvarnis-nec's range prints them with the promise).
#pragma once

#include <string>

namespace kvnec {

struct GainRange {
    int key = 0;             // the block the program chooses
    double slenderness = 0;  // the program's estimate for these inputs
    std::string low, high;   // G_0 and G_7 as the program shows them
    std::string message;     // the program's own message for a gain outside
};

// Asks the program itself: a calculation with a gain far below every block
// stops with the message that names the chosen block's range; the block is
// the one whose breakpoint lines read so. Inputs as typed ("," or "."); the
// gains and the message with `separator`, as the program shows them to a user
// of that separator.
GainRange FindGainRange(const std::string& a, const std::string& lambdaMin, const std::string& lambdaMax,
    const std::string& tableFile, char separator = '.');

}  // namespace kvnec
