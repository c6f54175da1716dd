#include "calc/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <locale>
#include <stdexcept>
#include <system_error>

namespace kv {

namespace {

// Room for every fixed text of a double with up to 40 decimals: 309 integer
// digits, sign, point and fraction.
using Buffer = std::array<char, 400>;

std::string Written(const Buffer& buf, std::to_chars_result r)
{
    if (r.ec != std::errc())
        throw std::length_error("number text longer than its buffer");
    return std::string(buf.data(), static_cast<std::size_t>(r.ptr - buf.data()));
}

}  // namespace

std::string FixedText(double value, int decimals, FixedStyle style)
{
    Buffer buf;
    std::string s =
        Written(buf, std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals));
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
    Buffer buf;
    std::string s = Written(buf,
        std::to_chars(
            buf.data(), buf.data() + buf.size(), value, std::chars_format::general, significant < 1 ? 1 : significant));
    if (const auto point = s.find('.'); point != std::string::npos)
        s[point] = separator;
    return s;
}

std::string ShortestText(double value)
{
    Buffer buf;
    return Written(buf, std::to_chars(buf.data(), buf.data() + buf.size(), value));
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
    // The shape first, so that from_chars sees only what it reads in full.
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
    const char* first = t.data() + (signEnd == 1 && t[0] == '+' ? 1 : 0);
    const char* last = t.data() + t.size();
    double v = 0;
    const auto r = std::from_chars(first, last, v);
    if (r.ec != std::errc() || r.ptr != last)
        return std::nullopt;
    return v;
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
