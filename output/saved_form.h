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

}  // namespace kv
