// The plain-text report of a design, built from the fields and the element
// table as they stand.
#pragma once

#include <string>
#include <vector>

#include "calc/state.h"

namespace kv {

// 7 + R lines, R being the element table's row count (heading row included).
std::vector<std::string> BuildReport(const DesignState& state);

// What the .txt file holds: every line in Windows-1251 followed by CR LF.
std::string ReportSavedForm(const std::vector<std::string>& lines);

}  // namespace kv
