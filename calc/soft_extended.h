// SoftExt: the extended format in software, for processors whose long double
// is something else (64-bit ARM: 113-bit significand; 32-bit ARM and wasm32:
// double). Its results are those of the x87 unit under precision control 64
// and rounding to nearest, bit for bit:
//   * a sign, a 15-bit biased exponent (bias 16383) and a 64-bit significand
//     whose integer bit is explicit; the largest finite value is
//     (2 - 2^-63) * 2^16383, about 1.19e4932;
//   * +, -, *, / and sqrt round the exact result once to the nearest value,
//     ties to even: 1 + 2^-64 gives 1, 1 + 3 * 2^-64 gives 1 + 2^-62;
//   * below 2^-16382 results are denormal (gradual underflow, rounded once):
//     2^-16445 is the smallest; half of it rounds to 0 (even), a little more
//     than half to 2^-16445;
//   * a result beyond the range is an infinity, an invalid operation (0/0,
//     inf - inf, sqrt(-1)) the x87's default NaN, so that the checked helpers
//     of calc/extended.h can raise their errors from them;
//   * conversions from integers and doubles are exact; narrowing to double
//     rounds once to nearest even, into the double's denormals too;
//   * Ln and Exp are correctly rounded (the x87 library's logl and expl are
//     not always: they may differ from these in the last bit).
// Portable C++20: 64-bit integers only, no 128-bit type, no floating-point
// environment; the bits are laid out as the x87 keeps them (significand, then
// sign and exponent), so that tests can compare the two types by their bytes.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace kv::ext {

// std::bit_cast, or the compiler's own where the C++ library lacks it
// (emscripten 3.1.6): BitCast<std::uint64_t>(1.0) == 0x3ff0000000000000.
template <typename To, typename From> constexpr To BitCast(const From& from) noexcept
{
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    return __builtin_bit_cast(To, from);
#endif
}

class SoftExt {
public:
    constexpr SoftExt() = default;  // +0

    template <std::integral I> constexpr SoftExt(I v)
    {
        if constexpr (std::is_signed_v<I>) {
            const bool negative = v < 0;
            const std::uint64_t magnitude =
                negative ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
            *this = FromMagnitude(negative, magnitude);
        } else {
            *this = FromMagnitude(false, static_cast<std::uint64_t>(v));
        }
    }

    constexpr SoftExt(double d)
    {
        static_assert(std::numeric_limits<double>::is_iec559, "double must be IEEE binary64");
        const auto bits = BitCast<std::uint64_t>(d);
        const auto sign = static_cast<std::uint16_t>((bits >> 48) & 0x8000);
        const int exponent = static_cast<int>((bits >> 52) & 0x7ff);
        const std::uint64_t fraction = bits & 0xfffffffffffffULL;
        if (exponent == 0x7ff) {
            se_ = static_cast<std::uint16_t>(sign | 0x7fff);
            m_ = fraction == 0 ? kTop : (kTop | (1ULL << 62) | (fraction << 11));
        } else if (exponent == 0) {
            if (fraction == 0) {
                se_ = sign;
                m_ = 0;
            } else {
                const int shift = std::countl_zero(fraction);
                m_ = fraction << shift;
                se_ = static_cast<std::uint16_t>(sign | (16383 - 1022 - (shift - 11)));
            }
        } else {
            m_ = kTop | (fraction << 11);
            se_ = static_cast<std::uint16_t>(sign | (exponent - 1023 + 16383));
        }
    }

    // The x87 layout: the 64-bit significand with its integer bit, and the
    // sign (bit 15) with the biased exponent.
    static constexpr SoftExt FromBits(std::uint16_t signAndExponent, std::uint64_t significand)
    {
        SoftExt r;
        r.se_ = signAndExponent;
        r.m_ = significand;
        return r;
    }
    constexpr std::uint16_t SignAndExponent() const { return se_; }
    constexpr std::uint64_t Significand() const { return m_; }

    // Narrowing, to nearest even; beyond the double range an infinity.
    explicit operator double() const;

    friend SoftExt operator+(SoftExt a, SoftExt b);
    friend SoftExt operator-(SoftExt a, SoftExt b);
    friend SoftExt operator*(SoftExt a, SoftExt b);
    friend SoftExt operator/(SoftExt a, SoftExt b);
    friend constexpr SoftExt operator-(SoftExt a)
    {
        a.se_ ^= 0x8000;
        return a;
    }
    friend constexpr SoftExt operator+(SoftExt a) { return a; }
    SoftExt& operator+=(SoftExt b) { return *this = *this + b; }
    SoftExt& operator-=(SoftExt b) { return *this = *this - b; }
    SoftExt& operator*=(SoftExt b) { return *this = *this * b; }
    SoftExt& operator/=(SoftExt b) { return *this = *this / b; }

    // IEEE comparisons: a NaN is unordered, +0 equals -0.
    friend bool operator==(SoftExt a, SoftExt b);
    friend bool operator<(SoftExt a, SoftExt b);
    friend bool operator>(SoftExt a, SoftExt b) { return b < a; }
    friend bool operator<=(SoftExt a, SoftExt b) { return a < b || a == b; }
    friend bool operator>=(SoftExt a, SoftExt b) { return b < a || a == b; }

    constexpr bool SignBit() const { return (se_ & 0x8000) != 0; }
    constexpr int BiasedExponent() const { return se_ & 0x7fff; }
    constexpr bool IsNan() const { return BiasedExponent() == 0x7fff && (m_ << 1) != 0; }
    constexpr bool IsInf() const { return BiasedExponent() == 0x7fff && (m_ << 1) == 0; }
    constexpr bool IsZero() const { return BiasedExponent() == 0 && m_ == 0; }
    constexpr bool IsSubnormal() const { return BiasedExponent() == 0 && m_ != 0; }

private:
    static constexpr std::uint64_t kTop = 1ULL << 63;

    static constexpr SoftExt FromMagnitude(bool negative, std::uint64_t magnitude)
    {
        SoftExt r;
        const auto sign = static_cast<std::uint16_t>(negative ? 0x8000 : 0);
        if (magnitude == 0) {
            r.se_ = sign;
            return r;
        }
        const int shift = std::countl_zero(magnitude);
        r.m_ = magnitude << shift;
        r.se_ = static_cast<std::uint16_t>(sign | (16383 + 63 - shift));
        return r;
    }

    std::uint64_t m_ = 0;
    std::uint16_t se_ = 0;
};

// The powers of ten that ParseNumber and FormatNumber scale by, each the
// extended value nearest to it (exact up to 1e27): 10^k for k = 0..31,
// 10^(32 j) for j = 0..15 and 10^(512 j) for j = 0..9. The x87 build's decimal
// literals round to the same bits (checked by the tests).
// clang-format off
inline constexpr SoftExt kSoftPow10Low[32] = {
    SoftExt::FromBits(0x3fff, 0x8000000000000000ULL),  // 1e0
    SoftExt::FromBits(0x4002, 0xa000000000000000ULL),  // 1e1
    SoftExt::FromBits(0x4005, 0xc800000000000000ULL),  // 1e2
    SoftExt::FromBits(0x4008, 0xfa00000000000000ULL),  // 1e3
    SoftExt::FromBits(0x400c, 0x9c40000000000000ULL),  // 1e4
    SoftExt::FromBits(0x400f, 0xc350000000000000ULL),  // 1e5
    SoftExt::FromBits(0x4012, 0xf424000000000000ULL),  // 1e6
    SoftExt::FromBits(0x4016, 0x9896800000000000ULL),  // 1e7
    SoftExt::FromBits(0x4019, 0xbebc200000000000ULL),  // 1e8
    SoftExt::FromBits(0x401c, 0xee6b280000000000ULL),  // 1e9
    SoftExt::FromBits(0x4020, 0x9502f90000000000ULL),  // 1e10
    SoftExt::FromBits(0x4023, 0xba43b74000000000ULL),  // 1e11
    SoftExt::FromBits(0x4026, 0xe8d4a51000000000ULL),  // 1e12
    SoftExt::FromBits(0x402a, 0x9184e72a00000000ULL),  // 1e13
    SoftExt::FromBits(0x402d, 0xb5e620f480000000ULL),  // 1e14
    SoftExt::FromBits(0x4030, 0xe35fa931a0000000ULL),  // 1e15
    SoftExt::FromBits(0x4034, 0x8e1bc9bf04000000ULL),  // 1e16
    SoftExt::FromBits(0x4037, 0xb1a2bc2ec5000000ULL),  // 1e17
    SoftExt::FromBits(0x403a, 0xde0b6b3a76400000ULL),  // 1e18
    SoftExt::FromBits(0x403e, 0x8ac7230489e80000ULL),  // 1e19
    SoftExt::FromBits(0x4041, 0xad78ebc5ac620000ULL),  // 1e20
    SoftExt::FromBits(0x4044, 0xd8d726b7177a8000ULL),  // 1e21
    SoftExt::FromBits(0x4048, 0x878678326eac9000ULL),  // 1e22
    SoftExt::FromBits(0x404b, 0xa968163f0a57b400ULL),  // 1e23
    SoftExt::FromBits(0x404e, 0xd3c21bcecceda100ULL),  // 1e24
    SoftExt::FromBits(0x4052, 0x84595161401484a0ULL),  // 1e25
    SoftExt::FromBits(0x4055, 0xa56fa5b99019a5c8ULL),  // 1e26
    SoftExt::FromBits(0x4058, 0xcecb8f27f4200f3aULL),  // 1e27
    SoftExt::FromBits(0x405c, 0x813f3978f8940984ULL),  // 1e28
    SoftExt::FromBits(0x405f, 0xa18f07d736b90be5ULL),  // 1e29
    SoftExt::FromBits(0x4062, 0xc9f2c9cd04674edfULL),  // 1e30
    SoftExt::FromBits(0x4065, 0xfc6f7c4045812296ULL),  // 1e31
};
inline constexpr SoftExt kSoftPow10Mid[16] = {
    SoftExt::FromBits(0x3fff, 0x8000000000000000ULL),  // 1e0
    SoftExt::FromBits(0x4069, 0x9dc5ada82b70b59eULL),  // 1e32
    SoftExt::FromBits(0x40d3, 0xc2781f49ffcfa6d5ULL),  // 1e64
    SoftExt::FromBits(0x413d, 0xefb3ab16c59b14a3ULL),  // 1e96
    SoftExt::FromBits(0x41a8, 0x93ba47c980e98ce0ULL),  // 1e128
    SoftExt::FromBits(0x4212, 0xb616a12b7fe617aaULL),  // 1e160
    SoftExt::FromBits(0x427c, 0xe070f78d3927556bULL),  // 1e192
    SoftExt::FromBits(0x42e7, 0x8a5296ffe33cc930ULL),  // 1e224
    SoftExt::FromBits(0x4351, 0xaa7eebfb9df9de8eULL),  // 1e256
    SoftExt::FromBits(0x43bb, 0xd226fc195c6a2f8cULL),  // 1e288
    SoftExt::FromBits(0x4426, 0x81842f29f2cce376ULL),  // 1e320
    SoftExt::FromBits(0x4490, 0x9fa42700db900ad2ULL),  // 1e352
    SoftExt::FromBits(0x44fa, 0xc4c5e310aef8aa17ULL),  // 1e384
    SoftExt::FromBits(0x4564, 0xf28a9c07e9b09c59ULL),  // 1e416
    SoftExt::FromBits(0x45cf, 0x957a4ae1ebf7f3d4ULL),  // 1e448
    SoftExt::FromBits(0x4639, 0xb83ed8dc0795a262ULL),  // 1e480
};
inline constexpr SoftExt kSoftPow10High[10] = {
    SoftExt::FromBits(0x3fff, 0x8000000000000000ULL),  // 1e0
    SoftExt::FromBits(0x46a3, 0xe319a0aea60e91c7ULL),  // 1e512
    SoftExt::FromBits(0x4d48, 0xc976758681750c17ULL),  // 1e1024
    SoftExt::FromBits(0x53ed, 0xb2b8353b3993a7e4ULL),  // 1e1536
    SoftExt::FromBits(0x5a92, 0x9e8b3b5dc53d5de5ULL),  // 1e2048
    SoftExt::FromBits(0x6137, 0x8ca554c020a1f0a6ULL),  // 1e2560
    SoftExt::FromBits(0x67db, 0xf9895d25d88b5a8bULL),  // 1e3072
    SoftExt::FromBits(0x6e80, 0xdd5dc8a2bf27f3f8ULL),  // 1e3584
    SoftExt::FromBits(0x7525, 0xc46052028a20979bULL),  // 1e4096
    SoftExt::FromBits(0x7bca, 0xae3511626ed559f0ULL),  // 1e4608
};
// clang-format on

// The operations that are no operators, unchecked like the operators.
namespace soft {
SoftExt Sqrt(SoftExt x);
// Nearest integer, ties to even; the sign of a zero result is kept.
SoftExt Rint(SoftExt x);
// An integral value inside the 64-bit range as that integer; otherwise the
// x87's integer indefinite, INT64_MIN.
std::int64_t ToInt64(SoftExt x);
// x * 2^n, rounded like a product.
SoftExt Ldexp(SoftExt x, int n);
// Correctly rounded natural logarithm and exponential. Ln: negative -> NaN,
// +0 or -0 -> -inf, 1 -> +0. Exp: beyond about 11356.52 -> +inf, below about
// -11399.5 -> +0, 0 -> 1.
SoftExt Ln(SoftExt x);
SoftExt Exp(SoftExt x);

}  // namespace soft

}  // namespace kv::ext

template <> class std::numeric_limits<kv::ext::SoftExt> {
    using T = kv::ext::SoftExt;

public:
    static constexpr bool is_specialized = true;
    static constexpr bool is_signed = true;
    static constexpr bool is_integer = false;
    static constexpr bool is_exact = false;
    static constexpr bool has_infinity = true;
    static constexpr bool has_quiet_NaN = true;
    static constexpr bool has_signaling_NaN = false;
    static constexpr bool has_denorm_loss = false;
    static constexpr bool is_iec559 = true;
    static constexpr bool is_bounded = true;
    static constexpr bool is_modulo = false;
    static constexpr bool traps = false;
    static constexpr bool tinyness_before = false;
    static constexpr float_round_style round_style = round_to_nearest;
    static constexpr int digits = 64;
    static constexpr int digits10 = 18;
    static constexpr int max_digits10 = 21;
    static constexpr int radix = 2;
    static constexpr int min_exponent = -16381;
    static constexpr int min_exponent10 = -4931;
    static constexpr int max_exponent = 16384;
    static constexpr int max_exponent10 = 4932;
    static constexpr T min() noexcept { return T::FromBits(0x0001, 1ULL << 63); }
    static constexpr T max() noexcept { return T::FromBits(0x7ffe, ~0ULL); }
    static constexpr T lowest() noexcept { return T::FromBits(0xfffe, ~0ULL); }
    static constexpr T epsilon() noexcept { return T::FromBits(16383 - 63, 1ULL << 63); }
    static constexpr T round_error() noexcept { return T::FromBits(16382, 1ULL << 63); }
    static constexpr T infinity() noexcept { return T::FromBits(0x7fff, 1ULL << 63); }
    static constexpr T quiet_NaN() noexcept { return T::FromBits(0x7fff, 3ULL << 62); }
    static constexpr T signaling_NaN() noexcept { return quiet_NaN(); }
    static constexpr T denorm_min() noexcept { return T::FromBits(0, 1); }
};
