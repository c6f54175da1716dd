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
#if KV_HARDWARE_EXTENDED
    return Checked(std::log(x));
#else
    return Checked(soft::Ln(x));
#endif
}

Ext Exp(Ext x)
{
    // Large arguments give infinity (overflow); very negative ones underflow
    // to a denormal or zero, which is no error.
#if KV_HARDWARE_EXTENDED
    return Checked(std::exp(x));
#else
    return Checked(soft::Exp(x));
#endif
}

}  // namespace kv::ext
