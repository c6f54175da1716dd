#include "nec/sheet_font.h"

#include <array>

namespace kvnec {

namespace {

// DejaVu Sans's advance widths (its hmtx table through its cmap), in units
// of 1/2048 em: U+0020 to U+007E, then U+0400 to U+045F.
// clang-format off
constexpr std::array<short, 95> kAscii = {
    651, 821, 942, 1716, 1303, 1946, 1597, 563, 799, 799, 1024, 1716, 651, 739, 651, 690,
    1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 690, 690, 1716, 1716, 1716, 1087,
    2048, 1401, 1405, 1430, 1577, 1294, 1178, 1587, 1540, 604, 604, 1343, 1141, 1767, 1532, 1612,
    1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403, 1251, 1403, 799, 690, 799, 1716, 1024,
    1024, 1255, 1300, 1126, 1300, 1260, 721, 1300, 1298, 569, 569, 1186, 569, 1995, 1298, 1253,
    1300, 1300, 842, 1067, 803, 1298, 1212, 1675, 1212, 1212, 1075, 1303, 690, 1303, 1716,
};
constexpr std::array<short, 96> kCyrillic = {
    1294, 1294, 1610, 1249, 1430, 1300, 604, 604, 604, 2240, 2140, 1610, 1454, 1532, 1248, 1540,
    1401, 1405, 1405, 1249, 1600, 1294, 2206, 1313, 1532, 1532, 1454, 1540, 1767, 1540, 1612, 1540,
    1235, 1430, 1251, 1248, 1763, 1403, 1590, 1404, 2190, 2240, 1705, 1807, 1405, 1430, 2211, 1423,
    1255, 1263, 1207, 1076, 1416, 1260, 1845, 1089, 1331, 1331, 1237, 1309, 1545, 1339, 1253, 1339,
    1300, 1126, 1193, 1212, 1751, 1212, 1394, 1210, 1874, 1929, 1447, 1617, 1207, 1124, 1724, 1232,
    1260, 1260, 1280, 1076, 1124, 1067, 569, 569, 569, 1848, 1840, 1335, 1237, 1331, 1212, 1339,
};
// clang-format on
constexpr double kUnitsPerEm = 2048;
// What a character of neither range is taken as: the digits' width.
constexpr short kOther = 1303;

// The next code point of `text` from `at` on, `at` moved past it; a broken
// sequence counts as one character.
char32_t NextCodePoint(std::string_view text, std::size_t& at)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at++);
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t c = more == 0 ? lead : lead & (0x3F >> more);
    for (; more > 0 && at < text.size() && (byte(at) & 0xC0) == 0x80; --more)
        c = (c << 6) | (byte(at++) & 0x3F);
    return c;
}

}  // namespace

double DejaVuSansWidth(std::string_view text, double size)
{
    double units = 0;
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = NextCodePoint(text, at);
        if (c >= 0x20 && c <= 0x7E)
            units += kAscii[c - 0x20];
        else if (c >= 0x400 && c <= 0x45F)
            units += kCyrillic[c - 0x400];
        else
            units += kOther;
    }
    return units / kUnitsPerEm * size;
}

}  // namespace kvnec
