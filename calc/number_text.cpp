#include "calc/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <stdexcept>
#include <system_error>

// Floating-point to_chars and from_chars where the C++ library has them
// (libstdc++ from GCC 11 on); else the C library's printf and strtod, the
// reference they are defined by, where that library keeps the C conventions
// whatever the locale: musl, emscripten's C library, always writes and reads
// the point and rounds exactly, ties to even (its libc++ has neither
// function for floating types).
#if defined(__cpp_lib_to_chars)
#define KV_FLOAT_CHARCONV 1
#elif defined(__EMSCRIPTEN__)
#define KV_FLOAT_CHARCONV 0
#else
#error "floating-point to_chars/from_chars, or a C library that writes numbers in the C conventions, is needed"
#endif

namespace kv {

namespace {

// Room for every fixed text of a double with up to 40 decimals: 309 integer
// digits, sign, point and fraction.
using Buffer = std::array<char, 400>;

[[noreturn]] void TooLong()
{
    throw std::length_error("number text longer than its buffer");
}

#if KV_FLOAT_CHARCONV

std::string Written(const Buffer& buf, std::to_chars_result r)
{
    if (r.ec != std::errc())
        TooLong();
    return std::string(buf.data(), static_cast<std::size_t>(r.ptr - buf.data()));
}

std::string Fixed(double value, int decimals)
{
    Buffer buf;
    return Written(buf, std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals));
}

std::string General(double value, int significant)
{
    Buffer buf;
    return Written(
        buf, std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::general, significant));
}

std::string Shortest(double value)
{
    Buffer buf;
    return Written(buf, std::to_chars(buf.data(), buf.data() + buf.size(), value));
}

// `text` is a whole decimal number, "-" allowed, no "+".
std::optional<double> FromText(const std::string& text)
{
    double v = 0;
    const char* last = text.data() + text.size();
    const auto r = std::from_chars(text.data(), last, v);
    if (r.ec != std::errc() || r.ptr != last)
        return std::nullopt;
    return v;
}

#else

std::string Printed(const char* format, int precision, double value)
{
    Buffer buf;
    const int n = std::snprintf(buf.data(), buf.size(), format, precision, value);
    if (n < 0 || static_cast<std::size_t>(n) >= buf.size())
        TooLong();
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

std::string Fixed(double value, int decimals)
{
    return Printed("%.*f", decimals, value);
}

std::string General(double value, int significant)
{
    return Printed("%.*g", significant, value);
}

// As from_chars: a value beyond the double range, or one that a digit other
// than 0 asked for and that still comes to zero, is out of range.
std::optional<double> FromText(const std::string& text)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || std::isinf(v))
        return std::nullopt;
    if (v == 0) {
        const std::size_t mantissaEnd = text.find_first_of("eE");
        if (text.substr(0, mantissaEnd).find_first_of("123456789") != std::string::npos)
            return std::nullopt;
    }
    return v;
}

// to_chars' shortest text, built from printf's correctly rounded digits: the
// fewest significant digits that read back as `value` (nearest first; next to
// a power of two, whose gap below is half the gap above, the digits one unit
// up may read back where the nearest do not), then the shorter of the fixed
// and the scientific form, the fixed one on a tie; an integer in the fixed
// form is written with all its digits.
std::string Shortest(double value)
{
    if (!std::isfinite(value) || value == 0)
        return Printed("%.*g", 1, value);
    const bool negative = std::signbit(value);
    std::string digits;
    int exponent = 0;  // of the first digit
    for (int n = 1; n <= 17 && digits.empty(); ++n) {
        const std::string e = Printed("%.*e", n - 1, std::fabs(value));
        const std::size_t mark = e.find('e');
        std::string nearest = e.substr(0, 1) + (n > 1 ? e.substr(2, mark - 2) : std::string());
        const int at = std::atoi(e.c_str() + mark + 1);
        std::string up = nearest;
        int upAt = at;
        std::size_t i = up.size();
        while (i > 0 && up[i - 1] == '9')
            up[--i] = '0';
        if (i == 0) {
            up.insert(up.begin(), '1');
            up.pop_back();
            ++upAt;
        } else {
            ++up[i - 1];
        }
        for (const auto& [d, x] : {std::pair{nearest, at}, std::pair{up, upAt}}) {
            const std::string text = d + "e" + std::to_string(x - static_cast<int>(d.size()) + 1);
            if (std::strtod(text.c_str(), nullptr) == std::fabs(value)) {
                digits = d;
                exponent = x;
                break;
            }
        }
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int count = static_cast<int>(digits.size());

    std::string scientific = digits.substr(0, 1);
    if (count > 1)
        scientific += "." + digits.substr(1);
    const int magnitude = exponent < 0 ? -exponent : exponent;
    scientific += exponent < 0 ? "e-" : "e+";
    if (magnitude < 10)
        scientific += '0';
    scientific += std::to_string(magnitude);

    std::string fixed;
    if (exponent < 0)
        fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    else if (exponent + 1 >= count)
        fixed = Printed("%.*f", 0, std::fabs(value));  // as to_chars: the integer's own digits, not zeros
    else
        fixed = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
            digits.substr(static_cast<std::size_t>(exponent + 1));
    return (negative ? "-" : "") + (fixed.size() <= scientific.size() ? fixed : scientific);
}

#endif

}  // namespace

std::string FixedText(double value, int decimals, FixedStyle style)
{
    std::string s = Fixed(value, decimals);
    if (style.sign == SignStyle::MinusUnlessZero && s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    if (style.sign == SignStyle::Plus && s.front() != '-')
        s.insert(s.begin(), '+');
    const auto point = s.find('.');
    if (point == std::string::npos)
        return s;
    s[point] = style.separator;
    if (style.kept >= 0) {
        const std::size_t shortest = point + 1 + static_cast<std::size_t>(style.kept);
        while (s.size() > shortest && s.back() == '0')
            s.pop_back();
        if (s.size() == point + 1)
            s.pop_back();
    }
    return s;
}

std::string GeneralText(double value, int significant, char separator)
{
    std::string s = General(value, significant < 1 ? 1 : significant);
    if (const auto point = s.find('.'); point != std::string::npos)
        s[point] = separator;
    return s;
}

std::string ShortestText(double value)
{
    return Shortest(value);
}

double Rounded(double value, int decimals)
{
    return std::isfinite(value) ? *TryReadDecimal(FixedText(value, decimals)) : value;
}

double RoundedSignificant(double value, int significant)
{
    return std::isfinite(value) ? *TryReadDecimal(GeneralText(value, significant)) : value;
}

std::string RightAligned(std::string text, int width)
{
    std::ptrdiff_t shown = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++shown;
    }
    if (shown < width)
        text.insert(0, static_cast<std::size_t>(width - shown), ' ');
    return text;
}

std::string WithSeparator(std::string_view text, char separator)
{
    std::string s(text);
    if (const auto at = s.find_first_of(".,"); at != std::string::npos)
        s[at] = separator;
    return s;
}

std::optional<double> TryReadDecimal(std::string_view text)
{
    // The shape first, so that the reader sees only what it reads in full.
    const auto b = text.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return std::nullopt;
    std::string t(text.substr(b, text.find_last_not_of(' ') - b + 1));
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    const std::size_t signEnd = i;
    std::size_t mantissa = digits();
    if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
        t[i++] = '.';
        mantissa += digits();
    }
    if (mantissa == 0)
        return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        if (digits() == 0)
            return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;

    // from_chars takes a minus but no plus.
    if (signEnd == 1 && t[0] == '+')
        t.erase(0, 1);
    return FromText(t);
}

double ReadDecimal(std::string_view text, std::string_view what)
{
    if (const auto v = TryReadDecimal(text))
        return *v;
    const std::string lead = what.empty() ? std::string() : std::string(what) + ": ";
    throw std::runtime_error(lead + "'" + std::string(text) + "' is not a number");
}

char UserDecimalSeparator()
{
    try {
        // std::locale("") is the environment's locale; a name the system does
        // not know throws, and such a user reads the C conventions.
        const char point = std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
        return point == ',' ? ',' : '.';
    } catch (const std::runtime_error&) {
        return '.';
    }
}

}  // namespace kv
