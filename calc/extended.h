// Extended arithmetic: the one owner of the number type Ext and of every rule
// that depends on its format. Ext has a sign, a 15-bit exponent and a 64-bit
// significand, and rounds every +, -, *, /, sqrt and conversion to nearest,
// ties to even:
//   * where long double is the x87 80-bit format (x86, x86-64) it is long
//     double, computed by the processor;
//   * elsewhere (64-bit ARM, 32-bit ARM, wasm32), or with KV_SOFT_EXTENDED
//     defined, it is SoftExt (calc/soft_extended.h), which gives the same
//     bits in software.
// Code outside this header and calc/soft_extended.* never names long double
// and never reads an Ext's bytes: it uses Ext, its operators and the helpers
// below (the core tests hold a probe for that).
//
// Checked arithmetic. Every operation of a calculation goes through these
// helpers, which raise the three arithmetic errors where the x87 unit with
// invalid-operation, zero-divide and overflow unmasked would trap:
//   invalid operation: sqrt or ln of a negative number, 0/0, a value outside
//                      the 64-bit range given to RoundToInteger;
//   division by zero:  a non-zero number divided by zero, ln(0);
//   overflow:          a result beyond the extended range, or a value
//                      narrowed to double beyond the double range.
// Underflow is no error: it gives a denormal or zero.
// The decision is made by testing operands and results, never by FPU traps or
// <cfenv> flags, so no infinity or NaN survives a helper.
//   Div(1, 3) = 0.333...3 (64 bits); Div(1, 0) throws DivisionByZero;
//   Mul(max, 2) throws Overflow; Mul(min normal, 0.25) is a denormal.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "calc/errors.h"
#include "calc/soft_extended.h"

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
#define KV_X87_LONG_DOUBLE 1
#else
#define KV_X87_LONG_DOUBLE 0
#endif

#if KV_X87_LONG_DOUBLE && !defined(KV_SOFT_EXTENDED)
#define KV_HARDWARE_EXTENDED 1
#else
#define KV_HARDWARE_EXTENDED 0
#endif

namespace kv::ext {

#if KV_HARDWARE_EXTENDED
using Ext = long double;
#else
using Ext = SoftExt;
#endif

static_assert(std::numeric_limits<Ext>::digits == 64 && std::numeric_limits<Ext>::max_exponent == 16384,
    "Ext is the extended format");

#if KV_X87_LONG_DOUBLE
// The hardware value and the software one with the same bits (for the tests
// that compare the two).
inline SoftExt FromX87(long double x)
{
    std::uint64_t m = 0;
    std::uint16_t se = 0;
    std::memcpy(&m, &x, sizeof m);
    std::memcpy(&se, reinterpret_cast<const unsigned char*>(&x) + sizeof m, sizeof se);
    return SoftExt::FromBits(se, m);
}
inline long double ToX87(SoftExt x)
{
    long double r = 0;
    const std::uint64_t m = x.Significand();
    const std::uint16_t se = x.SignAndExponent();
    std::memcpy(&r, &m, sizeof m);
    std::memcpy(reinterpret_cast<unsigned char*>(&r) + sizeof m, &se, sizeof se);
    return r;
}
#endif

// Classification and the operations that are no operators, unchecked.
#if KV_HARDWARE_EXTENDED
inline bool IsInf(Ext x)
{
    return std::isinf(x);
}
inline bool IsNan(Ext x)
{
    return std::isnan(x);
}
inline bool IsSubnormal(Ext x)
{
    return std::fpclassify(x) == FP_SUBNORMAL;
}
inline bool SignBit(Ext x)
{
    return std::signbit(x);
}
inline Ext Abs(Ext x)
{
    return std::fabs(x);
}
// Nearest integer, ties to even: Rint(2.5) = 2, Rint(-3.5) = -4.
inline Ext Rint(Ext x)
{
    return std::rint(x);
}
// x * 2^n.
inline Ext Ldexp(Ext x, int n)
{
    return std::ldexp(x, n);
}
// An integral value inside the 64-bit range as that integer.
inline std::int64_t IntegralToInt64(Ext integral)
{
    return static_cast<std::int64_t>(integral);
}
// The nearest integer (ties to even) of a value inside the 64-bit range.
inline std::int64_t NearestInt64(Ext x)
{
    return std::llrint(x);
}
// e with x = f * 2^e and 0.5 <= f < 1, for a positive finite x that is not
// denormal: the biased exponent (after the 64-bit significand) less 16382.
inline int BinaryExponent(Ext x)
{
    unsigned char bytes[sizeof(Ext)];
    std::memcpy(bytes, &x, sizeof bytes);
    return ((bytes[8] | (bytes[9] << 8)) & 0x7fff) - 16382;
}
#else
inline bool IsInf(Ext x)
{
    return x.IsInf();
}
inline bool IsNan(Ext x)
{
    return x.IsNan();
}
inline bool IsSubnormal(Ext x)
{
    return x.IsSubnormal();
}
inline bool SignBit(Ext x)
{
    return x.SignBit();
}
inline Ext Abs(Ext x)
{
    return x.SignBit() ? -x : x;
}
inline Ext Rint(Ext x)
{
    return soft::Rint(x);
}
inline Ext Ldexp(Ext x, int n)
{
    return soft::Ldexp(x, n);
}
inline std::int64_t IntegralToInt64(Ext integral)
{
    return soft::ToInt64(integral);
}
inline std::int64_t NearestInt64(Ext x)
{
    return soft::ToInt64(soft::Rint(x));
}
inline int BinaryExponent(Ext x)
{
    return x.BiasedExponent() - 16382;
}
#endif

// The powers of ten nearest 10^k, 10^(32 j) and 10^(512 j): see
// calc/soft_extended.h.
#if KV_HARDWARE_EXTENDED
// clang-format off
inline constexpr Ext kPow10Low[32] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L,
    1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L,
    1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L, 1e28L, 1e29L, 1e30L, 1e31L,
};
inline constexpr Ext kPow10Mid[16] = {
    1e0L,   1e32L,  1e64L,  1e96L,  1e128L, 1e160L, 1e192L, 1e224L,
    1e256L, 1e288L, 1e320L, 1e352L, 1e384L, 1e416L, 1e448L, 1e480L,
};
inline constexpr Ext kPow10High[10] = {
    1e0L,    1e512L,  1e1024L, 1e1536L, 1e2048L,
    1e2560L, 1e3072L, 1e3584L, 1e4096L, 1e4608L,
};
// clang-format on
#else
inline constexpr const SoftExt (&kPow10Low)[32] = kSoftPow10Low;
inline constexpr const SoftExt (&kPow10Mid)[16] = kSoftPow10Mid;
inline constexpr const SoftExt (&kPow10High)[10] = kSoftPow10High;
#endif

[[noreturn]] void ThrowInvalid();
[[noreturn]] void ThrowDivByZero();
[[noreturn]] void ThrowOverflow();

inline Ext Checked(Ext r)
{
    if (IsInf(r)) [[unlikely]]
        ThrowOverflow();
    if (IsNan(r)) [[unlikely]]
        ThrowInvalid();
    return r;
}

inline Ext Add(Ext a, Ext b)
{
    return Checked(a + b);
}
inline Ext Sub(Ext a, Ext b)
{
    return Checked(a - b);
}
inline Ext Mul(Ext a, Ext b)
{
    return Checked(a * b);
}

inline Ext Div(Ext a, Ext b)
{
    if (b == 0) [[unlikely]] {
        if (a == 0)
            ThrowInvalid();
        ThrowDivByZero();
    }
    return Checked(a / b);
}

inline Ext Sqrt(Ext x)
{
    if (x < 0) [[unlikely]]
        ThrowInvalid();
#if KV_HARDWARE_EXTENDED
    return Checked(std::sqrt(x));  // a NaN operand stays an invalid operation
#else
    return Checked(soft::Sqrt(x));
#endif
}

// Natural logarithm and exponential, checked like the rest. On the x87 the C
// library's logl and expl; in software correctly rounded. The two differ in
// the last bit now and then (logl for about 3 % of arguments, expl for 9 %).
Ext Ln(Ext x);
Ext Exp(Ext x);

// Narrowing to double, to nearest; beyond the double range is an overflow.
inline double ToDouble(Ext x)
{
    return static_cast<double>(Checked(static_cast<double>(x)));
}

}  // namespace kv::ext
