// Lines of text as a saved file holds them: Windows-1251, CR LF line breaks.
#pragma once

#include <string>
#include <vector>

namespace kv {

enum class FinalLineBreak {
    Written,  // CR LF after every line (the report, the design table)
    Omitted,  // CR LF between lines only (the model file)
};

std::string SavedLines(const std::vector<std::string>& lines, FinalLineBreak finalBreak);

// The bytes SavedLines makes of `lines` at the most.
std::size_t SavedLinesSize(const std::vector<std::string>& lines);

}  // namespace kv
