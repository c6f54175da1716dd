/*
 * Builds the texts that the failure classes carry and turns a caught failure into the error box's
 * text. The factories put the offending text or path into what(), and ErrorBoxTextFor picks the
 * message that ErrorBoxText then finishes.
 */
#include "calc/errors.h"

#include <cstring>
#include <new>

namespace kv {

namespace {

// "'<text>'<tail>": the text quoted whole, however long.
std::string Quoted(std::string_view text, std::string_view tail)
{
    std::string m;
    // The 2 is for the quote marks, so the appends need no further allocation.
    m.reserve(text.size() + tail.size() + 2);
    m += '\'';
    m += text;
    m += '\'';
    m += tail;
    return m;
}

}  // namespace

ConversionError ConversionError::NotFloat(std::string_view text)
{
    return ConversionError(Quoted(text, " is not a valid floating point value"));
}

ConversionError ConversionError::NotInteger(std::string_view text)
{
    return ConversionError(Quoted(text, " is not a valid integer value"));
}

ListIndexError::ListIndexError(std::int64_t index)
    : Error("List index out of bounds (" + std::to_string(index) + ")")
{ }

std::string SystemErrorText(int errnoValue)
{
    // Copied at once, since a later strerror call may overwrite its buffer.
    std::string s = std::strerror(errnoValue);
    // A trailing line break or blank has a lower code than "." and would keep ErrorBoxText from
    // adding the full stop.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r' || s.back() == '.'))
        s.pop_back();
    return s;
}

FileError FileError::CannotOpen(std::string_view path, int errnoValue)
{
    return FileError("Cannot open file \"" + std::string(path) + "\". " + SystemErrorText(errnoValue));
}

FileError FileError::CannotCreate(std::string_view path, int errnoValue)
{
    return FileError("Cannot create file \"" + std::string(path) + "\". " + SystemErrorText(errnoValue));
}

std::string ErrorBoxTextFor(const std::exception& failure)
{
    // The what() of std::bad_alloc varies by library, so a fixed text replaces it.
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr)
        return ErrorBoxText(OutOfMemoryError::kText);
    return ErrorBoxText(failure.what());
}

// An empty message stays empty. Without the casts, bytes from 0x80 up would be negative where char
// is signed, and a message ending in a Cyrillic letter would get no full stop.
std::string ErrorBoxText(std::string_view message)
{
    std::string s(message);
    // Compared as the character code: any byte of a multi-byte UTF-8 character is above ".".
    if (!s.empty() && static_cast<unsigned char>(s.back()) > static_cast<unsigned char>('.'))
        s += '.';
    return s;
}

}  // namespace kv
