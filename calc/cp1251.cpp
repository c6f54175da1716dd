#include "calc/cp1251.h"

#include <array>
#include <cstdint>

namespace kv {
namespace {

// Unicode code points of the bytes 0x80..0xFF. 0x98 is unassigned in the code
// page; it keeps its own code (U+0098) so that it survives a round trip.
// clang-format off
constexpr std::array<std::uint16_t, 128> kUpper = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};
// clang-format on

// Code point -> byte for the upper half, built once.
struct Reverse {
    std::array<std::uint8_t, 0x2200> byCode{};  // every code point of kUpper is below U+2200
    Reverse()
    {
        for (std::size_t i = 0; i < kUpper.size(); ++i)
            byCode[kUpper[i]] = static_cast<std::uint8_t>(0x80 + i);
    }
};
const Reverse kReverse;

void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr std::uint32_t kMalformed = 0xFFFFFFFF;

// Decodes one UTF-8 character at s[i]; advances i. Returns kMalformed for a
// malformed sequence (i then moves past its first byte).
std::uint32_t NextCodePoint(std::string_view s, std::size_t& i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len;
    std::uint32_t cp;
    std::uint32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return kMalformed;
    }
    if (i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return kMalformed;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kMalformed;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kMalformed;
    }
    i += static_cast<std::size_t>(len);
    return cp;
}

// Reads UTF-8 the way every conversion to the saved form does: runs of ASCII
// in one piece (onAscii(bytes)), then each other character, or each byte that
// starts none, alone (onOther(code point or kMalformed, its bytes)). Each call
// of onOther is one byte of the saved form.
template <class OnAscii, class OnOther> void ReadAsSaved(std::string_view utf8, OnAscii onAscii, OnOther onOther)
{
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t run = i;
        while (run < utf8.size() && static_cast<unsigned char>(utf8[run]) < 0x80)
            ++run;
        if (run > i)
            onAscii(utf8.substr(i, run - i));
        i = run;
        if (i == utf8.size())
            break;
        const std::size_t start = i;
        const std::uint32_t cp = NextCodePoint(utf8, i);
        onOther(cp, utf8.substr(start, i - start));
    }
}

}  // namespace

std::string DecodeCp1251(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out += c;
        else
            AppendUtf8(out, kUpper[b - 0x80]);
    }
    return out;
}

void AppendCp1251(std::string& out, std::string_view utf8)
{
    ReadAsSaved(
        utf8, [&](std::string_view ascii) { out.append(ascii); },
        [&](std::uint32_t cp, std::string_view) {
            std::uint8_t byte = 0;
            if (cp < kReverse.byCode.size())
                byte = kReverse.byCode[cp];
            out += byte != 0 ? static_cast<char>(byte) : '?';
        });
}

std::string EncodeCp1251(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    AppendCp1251(out, utf8);
    return out;
}

std::size_t Utf8Length(std::string_view utf8)
{
    std::size_t n = 0;
    ReadAsSaved(
        utf8, [&](std::string_view ascii) { n += ascii.size(); }, [&](std::uint32_t, std::string_view) { ++n; });
    return n;
}

void AppendWellFormedUtf8(std::string& out, std::string_view utf8)
{
    ReadAsSaved(
        utf8, [&](std::string_view ascii) { out.append(ascii); },
        [&](std::uint32_t cp, std::string_view bytes) {
            if (cp != kMalformed)
                out.append(bytes);
            else
                out += '?';
        });
}

}  // namespace kv
