// Saving under a name that never overwrites an existing file.
#pragma once

#include <string>
#include <string_view>

namespace kv {

// Writes `bytes` to `confirmedPath` or, when a file of that name exists, to
// the first free "antenna(k)" + extension (k = 1, 2, ...), a bare name that
// resolves against the current directory. A file that appears between the
// test and the write is never overwritten: the loop moves on to the next name.
// The name is given to the file only once it is complete (see CreateNewFile);
// a failed write leaves nothing. Returns the name written (the confirmed full
// path, or the bare replacement name).
// Throws FileError ("Cannot create file ...", with the full path) or
// StreamWriteError.
std::string SaveNeverOverwrite(const std::string& confirmedPath, std::string_view extension, std::string_view bytes);

}  // namespace kv
