// The MMANA model text (.maa) built from the wire table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calc/state.h"

namespace kv {

// The model-text step of the calculate command: empties state.Memo1, turns
// every "," of the wire rows 1..4N into ".", and writes the 4N + 14 lines.
// decimalSeparator is used for the centre frequency only.
void BuildModelText(DesignState& state, std::int32_t n, char decimalSeparator);

// What the .maa file holds: the lines in Windows-1251, CR LF between lines,
// none after the last.
std::string ModelSavedForm(const std::vector<std::string>& lines);

}  // namespace kv
