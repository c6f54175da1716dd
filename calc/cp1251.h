// Windows-1251, the single-byte code page of every file the program reads or
// writes. Text inside the program is UTF-8; these are the only conversions.
#pragma once

#include <string>
#include <string_view>

namespace kv {

// Windows-1251 bytes to UTF-8. The one unassigned byte, 0x98, becomes U+0098
// and is written back as 0x98.
std::string DecodeCp1251(std::string_view bytes);

// UTF-8 to Windows-1251 bytes. A character the code page cannot hold, and any
// malformed UTF-8 sequence, is written as "?".
std::string EncodeCp1251(std::string_view utf8);
// The same, appended to `out`.
void AppendCp1251(std::string& out, std::string_view utf8);

// The number of characters of a UTF-8 text (not bytes), which is the number
// of bytes EncodeCp1251 makes of it: in broken UTF-8 every byte that starts no
// character counts as one, as it is written as one "?".
std::size_t Utf8Length(std::string_view utf8);

// Appends the text with every byte that starts no character replaced by "?",
// so that it encodes to the same bytes on its own and beside any other text:
// a cell that ends in half a character cannot join the start of the next
// cell into one. Well-formed UTF-8 is appended unchanged.
//   "ab\xD1" -> "ab?"      "\xAF" -> "?"      "ab\xD1" then "\xAF" -> "ab??"
void AppendWellFormedUtf8(std::string& out, std::string_view utf8);

}  // namespace kv
