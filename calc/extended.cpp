#include "calc/extended.h"

namespace kv::ext {

void ThrowInvalid()
{
    throw InvalidOperation();
}
void ThrowDivByZero()
{
    throw DivisionByZero();
}
void ThrowOverflow()
{
    throw Overflow();
}

Ext Ln(Ext x)
{
    if (x < 0) [[unlikely]]
        ThrowInvalid();
    if (x == 0) [[unlikely]]
        ThrowDivByZero();
    return Checked(std::log(x));
}

Ext Exp(Ext x)
{
    // Large arguments give infinity (overflow); very negative ones underflow
    // to a denormal or zero, which is no error.
    return Checked(std::exp(x));
}

}  // namespace kv::ext
