// The Windows-1251 mapping against the C library's converter.
#include <gtest/gtest.h>

#include <iconv.h>

#include "calc/cp1251.h"

namespace {

// One byte through glibc's iconv; empty when iconv refuses it.
std::string IconvDecode(unsigned char byte)
{
    // The target encoding comes first and the source second.
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return "(no converter)";
    char in[1] = {static_cast<char>(byte)};
    // Room to spare: a character of this code page takes at most three bytes in UTF-8, as the euro
    // sign does.
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // Closed before the result is looked at, so the descriptor is released on the refused path
    // too.
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1))
        return {};
    // iconv moves outPtr past what it wrote, so the difference is the length: 2 for 0xC0, which
    // becomes D0 90.
    return std::string(out, static_cast<std::size_t>(outPtr - out));
}

TEST(Cp1251, UpperHalfMatchesIconv)
{
    // 0xC0 is an assigned letter, so this answer can only mean that the converter is missing, not
    // that the byte was refused.
    if (IconvDecode(0xC0) == "(no converter)")
        GTEST_SKIP() << "the C library has no CP1251 converter (a cross C library under qemu-user lacks glibc's "
                        "gconv modules)";
    // The counter is an int because an unsigned char would wrap from 0xFF to 0 and the loop would
    // never end.
    for (int b = 0x80; b <= 0xFF; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const std::string expected = IconvDecode(byte);
        const std::string decoded = kv::DecodeCp1251(std::string(1, static_cast<char>(byte)));
        if (expected.empty()) {
            // The one byte the code page leaves unassigned (0x98) keeps its
            // own code and survives the round trip.
            EXPECT_EQ(b, 0x98);
            EXPECT_EQ(decoded, "\xC2\x98");
        } else {
            EXPECT_EQ(decoded, expected) << "byte 0x" << std::hex << b;
        }
        EXPECT_EQ(kv::EncodeCp1251(decoded), std::string(1, static_cast<char>(byte))) << "byte 0x" << std::hex << b;
    }
}

TEST(Cp1251, LowerHalfUnchanged)
{
    // Begins with a zero byte, so the text must travel as a std::string with its length; as a C
    // string it would be empty.
    std::string all;
    for (int b = 0; b < 0x80; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(kv::DecodeCp1251(all), all);
    EXPECT_EQ(kv::EncodeCp1251(all), all);
}

TEST(Cp1251, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // One question mark for each character, not for each byte: the emoji is four bytes long and
    // still gives a single one.
    EXPECT_EQ(kv::EncodeCp1251("Ж€ λ 😀 é"), "\xC6\x88 ? ? ?");
    EXPECT_EQ(kv::EncodeCp1251("a\xFF"
                               "b"),
        "a?b");                                // malformed UTF-8
    EXPECT_EQ(kv::EncodeCp1251("\xD0"), "?");  // cut short
}

TEST(AppendWellFormedUtf8, ReplacesOnlyWhatEncodesAsQuestionMarks)
{
    for (const std::string text : {"l,м 😀", "",
             "a\xFF"
             "b",
             "\xD0", "\xE2\x84", "\xC0\xAF", "\x80м\x80"}) {
        // The leading "x" shows that the function appends and does not overwrite.
        std::string out = "x";
        kv::AppendWellFormedUtf8(out, text);
        EXPECT_EQ(kv::EncodeCp1251(out), "x" + kv::EncodeCp1251(text)) << text;
        EXPECT_EQ(kv::Utf8Length(out), 1 + kv::Utf8Length(text)) << text;
        // With no question mark in the encoding there was nothing to replace, so the bytes must be
        // the same.
        if (kv::EncodeCp1251(text).find('?') == std::string::npos) {
            EXPECT_EQ(out, "x" + text);
        }
    }
}

TEST(Utf8Length, CountsCharactersNotBytes)
{
    // Four bytes but three characters, since the Cyrillic letter takes two.
    EXPECT_EQ(kv::Utf8Length("l,м"), 3u);
    EXPECT_EQ(kv::Utf8Length(""), 0u);
    EXPECT_EQ(kv::Utf8Length("No"), 2u);
    EXPECT_EQ(kv::Utf8Length("😀"), 1u);
}

}  // namespace
