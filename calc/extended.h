// Checked extended arithmetic. Every operation of a calculation goes through
// these helpers, which raise the three arithmetic errors where the x87 unit
// with invalid-operation, zero-divide and overflow unmasked would trap:
//   invalid operation: sqrt or ln of a negative number, 0/0, a value outside
//                      the 64-bit range given to RoundToInteger;
//   division by zero:  a non-zero number divided by zero, ln(0);
//   overflow:          a result beyond the extended range, or a value
//                      narrowed to double beyond the double range.
// Underflow is no error: it gives a denormal or zero.
// The decision is made by testing operands and results, never by FPU traps or
// <cfenv> flags, so no infinity or NaN survives a helper.
#pragma once

#include <cmath>
#include <limits>

#include "calc/errors.h"

namespace kv::ext {

using Ext = long double;

[[noreturn]] void ThrowInvalid();
[[noreturn]] void ThrowDivByZero();
[[noreturn]] void ThrowOverflow();

inline Ext Checked(Ext r)
{
    if (std::isinf(r)) [[unlikely]]
        ThrowOverflow();
    if (std::isnan(r)) [[unlikely]]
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
    return Checked(std::sqrt(x));  // a NaN operand stays an invalid operation
}

// Natural logarithm and exponential: the C library's long double functions
// (std::log, std::exp), checked like the rest.
Ext Ln(Ext x);
Ext Exp(Ext x);

// Narrowing to double, to nearest; beyond the double range is an overflow.
inline double ToDouble(Ext x)
{
    return static_cast<double>(Checked(static_cast<double>(x)));
}

}  // namespace kv::ext
