// Numbers as text for the solver's side: decks, reports, exports, the design
// table a fit writes and the numbers a user types on the command line. These
// follow the C conventions the solver's readers (nec2c, spreadsheets, MMANA)
// expect, and are kept apart from the program's own fixed rules in
// calc/numbers.h, whose digits are part of every saved file.
//
// None of these depends on the process locale: they are built on
// std::to_chars and std::from_chars, which give the correctly rounded result;
// where the C++ library has neither for floating types (emscripten's), on
// the C library's printf and strtod, which they are defined by and which
// there keep the C conventions, with the same texts.
//
// FixedText(value, decimals, style): printf("%.*f"), then as `style` asks:
//   .separator  written in place of the point;
//   .sign       Minus: as printf, "-" before a negative value, also when its
//               digits are all zero ("-0.000"); Plus: as "%+.*f", "+" before
//               the rest; MinusUnlessZero: no sign on a text of zeros;
//   .kept       trailing zeros of the fraction dropped down to `kept`
//               decimals, the separator too when kept is 0; -1 keeps all.
//     FixedText(2.5, 3)                          -> "2.500"
//     FixedText(0.125, 2)                        -> "0.12"  (0.125 is exact: ties go to even)
//     FixedText(0.135, 2)                        -> "0.14"  (the double is 0.13500000000000000888)
//     FixedText(1234.5678, 2, {.separator = ','}) -> "1234,57"
//     FixedText(-0.0004, 3)                      -> "-0.000"
//     FixedText(-0.0004, 3, {.sign = MinusUnlessZero}) -> "0.000"
//     FixedText(0.5, 2, {.sign = Plus})          -> "+0.50"
//     FixedText(0.5, 4, {.kept = 0})             -> "0.5"
//     FixedText(75, 1, {.kept = 0})              -> "75"
//     FixedText(11, 3, {.separator = ',', .kept = 1}) -> "11,0"
//
// GeneralText(value, significant, separator): printf("%.*g"), the C
//   "general" style: `significant` digits (0 counts as 1), trailing zeros
//   dropped, exponent form below 1e-4 or from 10^significant on; `separator`
//   written in place of the point.
//     GeneralText(2.5)            -> "2.5"     (6 digits, as "%g")
//     GeneralText(0.98)           -> "0.98"
//     GeneralText(1234567)        -> "1.23457e+06"
//     GeneralText(0.00001)        -> "1e-05"
//     GeneralText(1.0 / 3, 10)    -> "0.3333333333"
//     GeneralText(-0.0)           -> "-0"
//     GeneralText(2.5, 6, ',')    -> "2,5"
//
// ShortestText(value): the fewest digits that read back as the same double,
//   std::to_chars without a precision.  0.1 -> "0.1", 1e21 -> "1e+21",
//   1.0 / 3 -> "0.3333333333333333".
//
// Rounded(value, decimals): the double nearest to FixedText(value, decimals),
//   for a file whose reader takes the shortest text of a double (JSON): the
//   value says no more than it means.  Rounded(-1.3899999999999997, 2) ->
//   -1.39, Rounded(0.125, 2) -> 0.12, Rounded(7, 2) -> 7; infinities and
//   NaN stay as they are.
// RoundedSignificant(value, significant): the same to `significant` digits,
//   as GeneralText.  RoundedSignificant(149.89622900000001, 6) -> 149.896.
//
// RightAligned(text, width): `text` after as many spaces as bring it to
//   `width` characters (UTF-8 code points, so "Rвх" counts 3), padded on
//   the left; a longer text is kept whole. With FixedText it makes the columns
//   of a table: a column eight wide with three decimals is
//   RightAligned(FixedText(v, 3), 8).
//     RightAligned("2.50", 6) -> "  2.50",  RightAligned("1234.5", 4) -> "1234.5"
//
// WithSeparator(text, separator): a number as a person typed it, with its
//   decimal separator, "." or ",", written as `separator`; every other
//   character kept.  WithSeparator("0,55", '.') -> "0.55",
//   WithSeparator("1.4", ',') -> "1,4", WithSeparator("75", ',') -> "75".
//
// ReadDecimal(text, what): [spaces] [+|-] digits [(.|,) digits]
//   [(e|E) [+|-] digits] [spaces], either decimal separator, at least one
//   digit before the exponent, only the space character skipped (as the
//   program reads its fields), nothing else: no "inf", "nan" or hexadecimal. The result is the double
//   nearest to the decimal value. A text that does not match, or whose value
//   lies beyond the double range or so close to zero that it underflows,
//   is no number.
//     "2,5" -> 2.5, "-.5" -> -0.5, "5." -> 5, "+1e3" -> 1000, "1,5E-2" -> 0.015
//     " 7 " -> 7
//     "", "\t1", "1e", "1.2.3", "0x10", "inf", "1e400" -> no number
//   TryReadDecimal answers std::nullopt; ReadDecimal throws
//   std::runtime_error "<what>: '<text>' is not a number", or without
//   "<what>: " when `what` is empty.
//
// UserDecimalSeparator(): the decimal separator of the user's numeric locale
//   (LC_ALL, else LC_NUMERIC, else LANG, as the C library reads them), for
//   texts a person reads: ',' under ru_RU.UTF-8, '.' under C, C.UTF-8 or
//   en_US.UTF-8, and '.' when that locale is unknown or not installed. It
//   reads the environment only; the process's own locale stays as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv {

enum class SignStyle { Minus, Plus, MinusUnlessZero };
struct FixedStyle {
    char separator = '.';
    SignStyle sign = SignStyle::Minus;
    int kept = -1;
};

std::string FixedText(double value, int decimals, FixedStyle style = {});
std::string GeneralText(double value, int significant = 6, char separator = '.');
std::string ShortestText(double value);
double Rounded(double value, int decimals);
double RoundedSignificant(double value, int significant);
std::string RightAligned(std::string text, int width);
std::string WithSeparator(std::string_view text, char separator);

std::optional<double> TryReadDecimal(std::string_view text);
double ReadDecimal(std::string_view text, std::string_view what = {});

char UserDecimalSeparator();

}  // namespace kv
