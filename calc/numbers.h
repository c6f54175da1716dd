// Numbers held as text: the one place that turns text into numbers and back.
//
// Every quantity of the program lives as text (fields, table cells, lines of
// the design table, the model text). A calculation reads the text, computes in
// extended precision (ext::Ext: 64-bit significand, round to nearest even),
// rounds to a fixed number of decimals and writes the text back; the next step
// reads that text again. So every digit shown or saved follows from the rules
// below. The C library's conversions (strtod, printf, iostreams) follow the
// process locale and round differently: they are never used for these texts.
//
// The decimal separator is always an explicit argument: one character, the
// only one accepted between integer and fraction digits and the one written
// there.
//
// ParseNumber(text, sep): [spaces] [+|-] digits [sep digits] [(E|e) [+|-] digits] [spaces]
//   * only the space character is skipped, never a tab;
//   * the integer and fraction part together need one character at least,
//     but the separator alone is enough: "." -> 0, "-." -> -0, "5." -> 5, ".5" -> 0.5;
//   * exponent digits are taken until the magnitude reaches 500 or more:
//     "1E700" has exponent 700, "1E5000" leaves its "0" over and fails;
//     "1E" and "1E-" read as 1;
//   * the digits form one integer M (M*10 + digit, each step rounded), scaled
//     once by an exact power of ten: up to 19 significant digits and a scale
//     of at most 27 the result is the correctly rounded extended value;
//   * beyond the extended range the text fails ("1E4932" reads, "1E4933"
//     fails); below it reads as a denormal or zero.
//   Failure: ConversionError "'<text>' is not a valid floating point value".
//
// ParseInteger(text): [spaces] [+|-] digits, nothing after the digits, value
//   in the 32-bit range. " 100" -> 100, "100 " fails, "100.0" fails, "+7" -> 7.
//   Failure: ConversionError "'<text>' is not a valid integer value".
//
// FormatNumber(value, sep): 15 significant digits, no trailing zeros.
//   The magnitude is scaled to 18 integer digits, rounded (ties to even), and
//   those 18 digits rounded to 15 (16th digit 5 or more rounds up). With
//   magnitude = 0.d1..dn * 10^P:
//     P > 15 or P < -3:  d1[sep d2..dn]E[-]|P-1|   1e15 -> "1E15", 1e-5 -> "1E-5",
//                                                  1.5e20 -> "1.5E20"
//     -3 <= P <= 0:      0 sep zeros d1..dn         0.0001 -> "0.0001"
//     1 <= P <= 15:      plain digits               1500 -> "1500", 2/3 -> "0.666666666666667"
//   Zero of either sign and every denormal value are written "0".
//
// FormatInteger(value): decimal digits, "-" when negative, no grouping.
//
// RoundToDigits(x, digit): rounds x to a multiple of F = 10^digit, where for a
//   negative digit F is the double nearest to 10^digit (slightly above it for
//   -2, -3, -5). n = RoundToInteger(x / F) in extended, result n * F narrowed
//   to double. Exactly representable halfway values therefore go toward zero:
//   RoundToDigits(0.125, -2) = 0.12; RoundToDigits(2.5, 0) = 2.
//
// RoundToInteger(x): nearest integer, ties to even (6.5 -> 6, 7.5 -> 8,
//   -2.5 -> -2); outside the 64-bit range it is an InvalidOperation.
//
// ReplaceAll(text, old, new): every occurrence of old, left to right, without
//   overlaps; an empty old pattern leaves the text unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "calc/errors.h"
#include "calc/extended.h"

namespace kv {

ext::Ext ParseNumber(std::string_view text, char decimalSeparator);
std::int32_t ParseInteger(std::string_view text);
std::string FormatNumber(ext::Ext value, char decimalSeparator);
std::string FormatInteger(std::int32_t value);
double RoundToDigits(double value, std::int8_t digit);
std::int64_t RoundToInteger(ext::Ext value);
std::string ReplaceAll(std::string_view text, std::string_view oldPattern, std::string_view newPattern);

// Like ParseNumber, but answers false instead of throwing (for callers that
// only need to know whether a text is a number).
bool TryParseNumber(std::string_view text, char decimalSeparator, ext::Ext& value);

}  // namespace kv
