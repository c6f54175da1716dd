// Extended constants for the tests, written the same way whichever type Ext
// is: 0.1_x is the extended value nearest 0.1, as the x87 build's 0.1L is.
//   * on the x87 strtold, which rounds like the compiler;
//   * for the software type a first value from the first 19 digits, then
//     the nearest one by exact comparison with its neighbours (normal values;
//     denormal ones, such as 1e-4940_x, are only close).
// Also: the format's limits by name, the neighbour toward a value, and a
// printer for failure messages.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "calc/extended.h"

namespace kvtest {

using kv::ext::Ext;

class Big {
public:
    explicit Big(std::uint64_t v = 0)
    {
        while (v != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(v));
            v >>= 32;
        }
    }
    Big& MulSmall(std::uint32_t m)
    {
        std::uint64_t carry = 0;
        for (auto& l : limbs_) {
            const std::uint64_t t = std::uint64_t(l) * m + carry;
            l = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0)
            limbs_.push_back(static_cast<std::uint32_t>(carry));
        Trim();
        return *this;
    }
    Big& MulPow(std::uint32_t base, int times)
    {
        if (base == 5) {
            for (; times >= 13; times -= 13)
                MulSmall(1220703125u);  // 5^13
        }
        for (int i = 0; i < times; ++i)
            MulSmall(base);
        return *this;
    }
    Big& AddSmall(std::uint32_t v)
    {
        std::uint64_t carry = v;
        for (auto& l : limbs_) {
            if (carry == 0)
                break;
            const std::uint64_t t = std::uint64_t(l) + carry;
            l = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0)
            limbs_.push_back(static_cast<std::uint32_t>(carry));
        return *this;
    }
    Big& Shl(int bits)
    {
        if (limbs_.empty())
            return *this;
        limbs_.insert(limbs_.begin(), static_cast<std::size_t>(bits / 32), 0u);
        const int r = bits % 32;
        if (r != 0) {
            std::uint32_t carry = 0;
            for (auto& l : limbs_) {
                const std::uint32_t next = l >> (32 - r);
                l = (l << r) | carry;
                carry = next;
            }
            if (carry != 0)
                limbs_.push_back(carry);
        }
        return *this;
    }
    friend int Compare(const Big& a, const Big& b)
    {
        if (a.limbs_.size() != b.limbs_.size())
            return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;)
            if (a.limbs_[i] != b.limbs_[i])
                return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        return 0;
    }
    // |a - b|
    friend Big AbsDiff(const Big& a, const Big& b)
    {
        const bool aBigger = Compare(a, b) >= 0;
        const Big& hi = aBigger ? a : b;
        const Big& lo = aBigger ? b : a;
        Big d = hi;
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < d.limbs_.size(); ++i) {
            std::int64_t t = std::int64_t(d.limbs_[i]) - borrow - (i < lo.limbs_.size() ? lo.limbs_[i] : 0);
            borrow = t < 0;
            if (t < 0)
                t += std::int64_t(1) << 32;
            d.limbs_[i] = static_cast<std::uint32_t>(t);
        }
        d.Trim();
        return d;
    }

private:
    void Trim()
    {
        while (!limbs_.empty() && limbs_.back() == 0)
            limbs_.pop_back();
    }
    std::vector<std::uint32_t> limbs_;
};

inline Ext ExactPow10(int k)  // 0 <= k <= 27
{
    Ext r = 1;
    for (int i = 0; i < k; ++i)
        r = r * 10;
    return r;
}

inline Ext MaxExt()
{
    return std::numeric_limits<Ext>::max();
}
inline Ext MinNormal()
{
    return std::numeric_limits<Ext>::min();
}
inline Ext TrueMin()
{
    return std::numeric_limits<Ext>::denorm_min();
}
inline Ext Epsilon()
{
    return std::numeric_limits<Ext>::epsilon();
}

inline bool IsFinite(Ext x)
{
    return !kv::ext::IsInf(x) && !kv::ext::IsNan(x);
}

// A positive normal x as significand * 2^exponent, the significand's top bit
// set.
struct Binary {
    std::uint64_t significand;
    int exponent;
};
inline Binary Decompose(Ext x)
{
    const int e = kv::ext::BinaryExponent(x);  // x = f * 2^e, 0.5 <= f < 1
    const Ext f = kv::ext::Ldexp(x, 64 - e);   // in [2^63, 2^64)
    Ext high = kv::ext::Rint(kv::ext::Ldexp(f, -32));
    if (kv::ext::Ldexp(high, 32) > f)
        high = high - 1;
    const auto hi = static_cast<std::uint64_t>(kv::ext::IntegralToInt64(high));
    const auto lo = static_cast<std::uint64_t>(kv::ext::IntegralToInt64(f - kv::ext::Ldexp(high, 32)));
    return {(hi << 32) + lo, e - 64};
}

// The neighbour of x toward y (x != y, both finite).
inline Ext NextToward(Ext x, Ext y)
{
#if KV_HARDWARE_EXTENDED
    return std::nextafter(x, y);
#else
    // One unit in the last place: half of x's spacing at its binary exponent,
    // or less below a power of two when moving down.
    const bool up = y > x;
    const Ext magnitude = kv::ext::Abs(x);
    const bool away = up != kv::ext::SignBit(x) || x == 0;
    if (x == 0)
        return up ? TrueMin() : -TrueMin();
    const int e = magnitude < MinNormal() ? -16381 : kv::ext::BinaryExponent(magnitude);
    Ext ulp = kv::ext::Ldexp(1, e - 64);
    if (!away && magnitude == kv::ext::Ldexp(1, e - 1) && magnitude >= MinNormal() * 2)
        ulp = kv::ext::Ldexp(1, e - 65);
    if (ulp < TrueMin())
        ulp = TrueMin();
    return up ? x + ulp : x - ulp;
#endif
}

// The value of a literal's text, correctly rounded for a normal result.
inline Ext ParseLiteral(std::string_view s)
{
#if KV_HARDWARE_EXTENDED
    return std::strtold(std::string(s).c_str(), nullptr);  // as the compiler reads 0.1L
#else
    // The digits as an exact integer M with the scale s, and a first value
    // from the first 19 digits.
    Big exactDigits;
    std::uint64_t m = 0;
    int digits = 0, roughScale = 0, scale = 0;
    bool fraction = false;
    std::size_t i = 0;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            fraction = true;
            continue;
        }
        const unsigned d = static_cast<unsigned>(s[i] - '0');
        exactDigits.MulSmall(10).AddSmall(d);
        if (fraction)
            --scale;
        if (m == 0 && d == 0) {
            if (fraction)
                --roughScale;
            continue;
        }
        if (digits < 19) {
            m = m * 10 + d;
            ++digits;
            if (fraction)
                --roughScale;
        } else if (!fraction) {
            ++roughScale;
        }
    }
    if (i < s.size()) {
        const int e = std::atoi(std::string(s.substr(i + 1)).c_str());
        scale += e;
        roughScale += e;
    }
    Ext v = static_cast<Ext>(m);
    while (roughScale > 27 && v != 0) {
        v = v * ExactPow10(27);
        roughScale -= 27;
    }
    while (roughScale < -27 && v != 0) {
        v = v / ExactPow10(27);
        roughScale += 27;
    }
    v = roughScale >= 0 ? v * ExactPow10(roughScale) : v / ExactPow10(-roughScale);
    if (!(v >= std::numeric_limits<Ext>::min()) || v > std::numeric_limits<Ext>::max())
        return v;
    // Then the nearest value, ties to even, by exact comparison with the
    // neighbours: |x - M 10^s| scaled by 2^-low 5^five to integers.
    const int five = scale < 0 ? -scale : 0;
    for (int step = 0; step < 100; ++step) {
        const Ext candidates[3] = {v, NextToward(v, 0), NextToward(v, std::numeric_limits<Ext>::max())};
        Binary parts[3] = {Decompose(candidates[0]), Decompose(candidates[1]), Decompose(candidates[2])};
        int low = scale;
        for (const Binary& b : parts)
            low = std::min(low, b.exponent);
        const Big exact = Big(exactDigits).MulPow(5, scale + five).Shl(scale - low);
        auto distance = [&](const Binary& b) {
            return AbsDiff(Big(b.significand).Shl(b.exponent - low).MulPow(5, five), exact);
        };
        const Big d0 = distance(parts[0]);
        int moved = 0;
        for (int k = 1; k <= 2 && moved == 0; ++k) {
            const int c = Compare(distance(parts[k]), d0);
            if (c < 0 || (c == 0 && (parts[0].significand & 1) != 0))
                moved = k;
        }
        if (moved == 0)
            return v;
        v = candidates[moved];
    }
    return v;
#endif
}

// 10^k within a relative 2^-54 (a few units in the last place), for the
// scale of a tolerance: exact up to 10^27, beyond it powers of 10^27 by
// squaring, and 1 / 10^-k for k < 0; Pow10(30) = 10^27 * 10^3. Cheap beside
// ParseLiteral("1e" + k), whose exact comparisons take hundreds of big-number
// steps at k = 4900.
inline Ext Pow10(int k)
{
    const int n = k < 0 ? -k : k;
    Ext r = ExactPow10(n % 27);
    Ext base = ExactPow10(27);
    for (int q = n / 27; q != 0; q >>= 1) {
        if ((q & 1) != 0)
            r = r * base;
        if (q > 1)
            base = base * base;
    }
    return k < 0 ? 1 / r : r;
}

}  // namespace kvtest

inline kv::ext::Ext operator""_x(const char* text)
{
    return kvtest::ParseLiteral(text);
}

#if !KV_HARDWARE_EXTENDED
namespace kv::ext {
inline std::ostream& operator<<(std::ostream& out, SoftExt x)
{
    return out << static_cast<double>(x) << " [" << std::hex << x.SignAndExponent() << ':' << x.Significand()
               << std::dec << ']';
}
}  // namespace kv::ext
#endif
