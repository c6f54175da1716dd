// The MMANA model text (.maa) built from the wire table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calc/state.h"

namespace kv {

// The 4N + 14 lines of the model text into state.modelLines, from the wire
// rows 1..4N as they stand (the command has already turned their "," into
// "."). decimalSeparator is used for the centre frequency only.
void BuildModelText(DesignState& state, std::int32_t n, char decimalSeparator);

// What the .maa file holds: the lines in Windows-1251, CR LF between lines,
// none after the last.
std::string ModelSavedForm(const std::vector<std::string>& lines);

}  // namespace kv
