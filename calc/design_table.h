// The design table "datebase.txt": lines of single-byte Windows-1251 text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Reads the whole file at `path` as lines (CR LF, lone LF and lone CR end a
// line; a final line without a break counts; a NUL byte ends the text),
// decoded from Windows-1251 to UTF-8, stored as read. Throws FileError
// ("Cannot open file ...") when it cannot be opened.
std::vector<std::string> ReadDesignTableFile(const std::string& path);

// Splits bytes into lines by the same rules, decoding from Windows-1251.
std::vector<std::string> SplitDesignTableBytes(std::string_view bytes);

}  // namespace kv
