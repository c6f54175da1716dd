// The failures that end a command. Every one carries the exact text the user
// sees in the error box (what()); the box itself adds the final "." (see
// ErrorBoxText).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kv {

// Root of every failure a command stops with.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that is not a number: "'%s' is not a valid floating point value" or
// "'%s' is not a valid integer value", %s being the whole text as given.
class ConversionError : public Error {
public:
    using Error::Error;
    static ConversionError NotFloat(std::string_view text);
    static ConversionError NotInteger(std::string_view text);
};

// The three arithmetic errors of extended arithmetic.
class ArithmeticError : public Error {
public:
    using Error::Error;
};
class InvalidOperation : public ArithmeticError {
public:
    InvalidOperation()
        : ArithmeticError("Invalid floating point operation")
    { }
};
class DivisionByZero : public ArithmeticError {
public:
    DivisionByZero()
        : ArithmeticError("Floating point division by zero")
    { }
};
class Overflow : public ArithmeticError {
public:
    Overflow()
        : ArithmeticError("Floating point overflow")
    { }
};

// A row or line that does not exist: "List index out of bounds (%d)".
class ListIndexError : public Error {
public:
    explicit ListIndexError(std::int64_t index);
};

// A file that cannot be opened or created; the text names the full path and
// the system's description of the cause.
class FileError : public Error {
public:
    using Error::Error;
    static FileError CannotOpen(std::string_view path, int errnoValue);
    static FileError CannotCreate(std::string_view path, int errnoValue);
};

// Writing to a file failed after it was created.
class StreamWriteError : public Error {
public:
    StreamWriteError()
        : Error("Stream write error")
    { }
};

// The tables a calculation would build do not fit into the memory available.
class OutOfMemoryError : public Error {
public:
    // Short enough for a string's own buffer, with the box's ".": showing it
    // takes no memory.
    static constexpr const char* kText = "Out of memory";
    OutOfMemoryError()
        : Error(kText)
    { }
};

// The system's description of errnoValue, without trailing blanks, line
// breaks and full stops ("No such file or directory").
std::string SystemErrorText(int errnoValue);

// The error box's text for anything a command can throw: a failure's own
// message, "Out of memory." when memory ran out.
std::string ErrorBoxTextFor(const std::exception& failure);

// The text of the error box for a failure's message: a "." is added when the
// last character has a greater code than "." ("... value" gets one,
// "List index out of bounds (3)" does not).
std::string ErrorBoxText(std::string_view message);

}  // namespace kv
