// The files the solver's side reads and writes for a person: a saved model,
// a design table, the calibration's runs, the exports and the plots.
//
// A file is read only when it is a regular file of a size such a file can
// have (a FIFO does not hang, a device does not fill the memory); a file is
// written whole or not at all, replacing what had its name (a link is
// replaced, never written through; a folder, FIFO or device is refused).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kvnec {

// The bytes of the regular file `path` of at most maxBytes bytes. `what`
// names the file in a refusal ("the model", "the design table"). Throws
// std::runtime_error naming the path and the cause.
std::string ReadTextFile(const std::string& path, std::size_t maxBytes, const std::string& what);

// As ReadTextFile, but a file that does not exist reads as empty.
std::string ReadTextFileIfAny(const std::string& path, std::size_t maxBytes, const std::string& what);

// Puts `text` under `path`, complete or not at all (see above); throws
// std::runtime_error with the cause, the old file then untouched.
void WriteTextFile(const std::string& path, std::string_view text);

// Refuses at once, as WriteTextFile would, a name that a folder, FIFO,
// device or socket has: so that a long run is not made for nothing.
void CheckWritableName(const std::string& path);

// A piece of a file as a message quotes it: at most a short prefix, with
// "..." when cut.
std::string Quoted(std::string_view text);

}  // namespace kvnec
