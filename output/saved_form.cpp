#include "output/saved_form.h"

#include "calc/cp1251.h"

namespace kv {

std::size_t SavedLinesSize(const std::vector<std::string>& lines)
{
    // A character takes one byte in the code page and at least one in UTF-8.
    std::size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 2;
    return size;
}

std::string SavedLines(const std::vector<std::string>& lines, FinalLineBreak finalBreak)
{
    std::string out;
    out.reserve(SavedLinesSize(lines));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != 0)
            out += "\r\n";
        AppendCp1251(out, lines[i]);
    }
    if (finalBreak == FinalLineBreak::Written && !lines.empty())
        out += "\r\n";
    return out;
}

}  // namespace kv
