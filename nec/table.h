// Writing the design table "datebase.txt" and the sweep table the calibration
// uses to make designs at a chosen tau.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "calc/design_table.h"

namespace kvnec {

inline constexpr std::array<int, 4> kBlockKeys{50, 100, 200, 400};

// One key block: the eight gain breakpoints G_0..G_7 (dB) and the tau at each.
// Between two breakpoints tau is linear in the gain.
struct BlockFit {
    int key = 0;
    std::array<double, 8> gain{};    // rising
    std::array<double, 8> tau{};     // rising
    std::vector<std::string> notes;  // free lines 1..9 (UTF-8), at most nine
};

// The 144 lines (UTF-8) of a table with these four blocks. Segment i
// (i = 0..6) maps [G_i, G_(i+1)) linearly onto [tau_i, tau_(i+1)]:
// tau = (G + c_i) / m_i with m_i = (G_(i+1) - G_i) / (tau_(i+1) - tau_i) and
// c_i = m_i tau_i - G_i. Segment 7 serves only G = G_7 and repeats segment 6,
// so it gives tau_7; line S + 18 (the stop value) holds a number above G_7
// and line S + 27 a harmless divisor of 1. Fractions use a comma; gains
// have up to three decimals, slopes and addends six.
std::vector<std::string> FittedTableLines(const std::array<BlockFit, 4>& blocks);

// A table whose every block gives tau = G for 0.5 <= G <= 0.99: typing the
// wanted tau as the gain makes the calculate command build that design.
std::vector<std::string> SweepTableLines();

// Writes lines in Windows-1251 with CR LF breaks.
void WriteTableFile(const std::string& path, const std::vector<std::string>& lines);

}  // namespace kvnec
