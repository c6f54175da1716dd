// The shape of a number the program writes, for the fuzz targets' checks.
#pragma once

#include <cstddef>
#include <string_view>

namespace kvfuzz {

// The shape every number the program writes has: [-]digits[sep digits]
// [E[-]digits], no trailing zero after the separator, no needless leading
// zero, never "-0". So no "inf", "nan" or "-0" either.
inline bool WellFormed(std::string_view s, char sep)
{
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-')
        ++i;
    const std::size_t intStart = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    const std::size_t intDigits = i - intStart;
    if (intDigits == 0 || (intDigits > 1 && s[intStart] == '0'))
        return false;
    if (i < s.size() && s[i] == sep) {
        const std::size_t fracStart = ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        if (i == fracStart || s[i - 1] == '0')
            return false;
    }
    if (i < s.size() && s[i] == 'E') {
        ++i;
        if (i < s.size() && s[i] == '-')
            ++i;
        const std::size_t expStart = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        if (i == expStart || s[expStart] == '0')
            return false;
    }
    return i == s.size() && s != "-0";
}

}  // namespace kvfuzz
