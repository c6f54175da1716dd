// Numbers as text against any bytes.
//
// ParseNumber (with either separator) gives a finite value or the conversion
// error with the whole text in its message, and so does ParseInteger; what
// reads is written, read and written again to the same text. The first ten
// bytes, taken as an extended value, are written too: a finite value gives a
// text that comes back to itself, infinity and NaN the arithmetic error.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "calc/numbers.h"
#include "fuzz/number_shape.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view text)
{
    std::fprintf(stderr, "numbers_fuzz: %s: '%.*s'\n", what, static_cast<int>(text.size()), text.data());
    std::abort();
}

void Require(bool ok, const char* what, std::string_view text)
{
    if (!ok)
        Fail(what, text);
}

// what() ends at the first NUL of the text it quotes; so does this.
bool MessageIs(const char* what, std::string_view text, const char* tail)
{
    const std::string expected = "'" + std::string(text) + "'" + tail;
    return std::strcmp(what, expected.c_str()) == 0;
}

// Values that come from reading text: equal with the same sign is the same
// bits.
bool SameBits(kv::ext::Ext a, kv::ext::Ext b)
{
    return a == b && kv::ext::SignBit(a) == kv::ext::SignBit(b);
}

// v is written, read back and written again to the same text. The one
// exception lies at the bottom of the normal range: a value just above the
// smallest normal one is written with 15 digits below it, reads back as a
// denormal, and a denormal is written 0.
void CheckWritten(kv::ext::Ext v, char sep, std::string_view origin)
{
    const std::string s = kv::FormatNumber(v, sep);
    Require(kvfuzz::WellFormed(s, sep), "malformed text", s);
    kv::ext::Ext back = 0;
    Require(kv::TryParseNumber(s, sep, back), "written text does not read", s);
    const std::string again = kv::FormatNumber(back, sep);
    if (again != s)
        Require(kv::ext::IsSubnormal(back) && again == "0", "written text does not come back", origin);
}

void CheckNumber(std::string_view text, char sep)
{
    kv::ext::Ext v = 0;
    try {
        v = kv::ParseNumber(text, sep);
    } catch (const kv::ConversionError& e) {
        Require(MessageIs(e.what(), text, " is not a valid floating point value"), "wrong message", text);
        kv::ext::Ext unused = 0;
        Require(!kv::TryParseNumber(text, sep, unused), "TryParseNumber accepts", text);
        return;
    }
    Require(!kv::ext::IsInf(v) && !kv::ext::IsNan(v), "not finite", text);
    kv::ext::Ext w = 0;
    Require(kv::TryParseNumber(text, sep, w) && SameBits(v, w), "TryParseNumber differs", text);
    CheckWritten(v, sep, text);
}

void CheckInteger(std::string_view text)
{
    std::int32_t i = 0;
    try {
        i = kv::ParseInteger(text);
    } catch (const kv::ConversionError& e) {
        Require(MessageIs(e.what(), text, " is not a valid integer value"), "wrong message", text);
        return;
    }
    // Every integer text is a number text of the same value.
    Require(kv::ParseNumber(text, '.') == i && kv::ParseNumber(text, ',') == i, "integer reads differently", text);
    Require(kv::ParseInteger(kv::FormatInteger(i)) == i, "integer does not come back", text);
}

void CheckValue(const std::uint8_t* bytes, std::string_view text)
{
    // Any ten bytes in the x87 layout: the significand, then sign and exponent.
    std::uint64_t m = 0;
    std::uint16_t se = 0;
    std::memcpy(&m, bytes, 8);
    std::memcpy(&se, bytes + 8, 2);
#if KV_HARDWARE_EXTENDED
    const kv::ext::Ext v = kv::ext::ToX87(kv::ext::SoftExt::FromBits(se, m));
#else
    const kv::ext::Ext v = kv::ext::SoftExt::FromBits(se, m);
#endif
    try {
        CheckWritten(v, '.', text);
    } catch (const kv::Overflow&) {
        Require(kv::ext::IsInf(v), "overflow for a finite value", text);
    } catch (const kv::InvalidOperation&) {
        Require(kv::ext::IsNan(v), "invalid operation for a number", text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckNumber(text, '.');
    CheckNumber(text, ',');
    CheckInteger(text);
    if (size >= 10)
        CheckValue(data, text);
    return 0;
}
