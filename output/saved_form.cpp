#include "output/saved_form.h"

#include "calc/cp1251.h"

namespace kv {

std::string SavedLines(const std::vector<std::string>& lines, FinalLineBreak finalBreak)
{
    std::size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 2;
    std::string out;
    out.reserve(size);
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
