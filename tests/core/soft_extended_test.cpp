// The software extended type against the x87 unit, bit for bit: random
// operands over the whole range, exact ties, the overflow and underflow
// boundaries, denormals, and the values that become the three errors. The x87
// runs with the C++ default environment (precision 64, round to nearest),
// which is the program's. Only where long double is the x87 format.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "calc/extended.h"

#if KV_X87_LONG_DOUBLE

namespace {

using kv::ext::FromX87;
using kv::ext::SoftExt;
using kv::ext::ToX87;

testing::AssertionResult SameBits(SoftExt soft, long double hard)
{
    const SoftExt h = FromX87(hard);
    if (soft.SignAndExponent() == h.SignAndExponent() && soft.Significand() == h.Significand())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << std::hex << "software " << soft.SignAndExponent() << ':' << soft.Significand()
                                       << ", x87 " << h.SignAndExponent() << ':' << h.Significand() << " ("
                                       << static_cast<double>(hard) << ")";
}

std::string Show(SoftExt x)
{
    std::ostringstream out;
    out << std::hex << x.SignAndExponent() << ':' << x.Significand() << std::dec << " (" << static_cast<double>(x)
        << ")";
    return out.str();
}

SoftExt Bits(std::uint16_t se, std::uint64_t m)
{
    return SoftExt::FromBits(se, m);
}

// Operands drawn from several families, each aimed at a kind of fault.
class Operands {
public:
    explicit Operands(std::uint64_t seed)
        : rng_(seed)
    { }

    SoftExt Next(int family)
    {
        const auto sign = static_cast<std::uint16_t>(rng_() % 2 ? 0x8000 : 0);
        switch (family) {
        case 0:  // anywhere in the range, normal
            return Bits(sign | Uniform(1, 0x7ffe), Top() | rng_());
        case 1:  // near 1: sums that cancel, quotients near 1
            return Bits(sign | Uniform(16383 - 3, 16383 + 3), Top() | rng_());
        case 2:  // short significands: exact ties in sums and products
            return Bits(sign | Uniform(16383 - 70, 16383 + 70), Top() | (rng_() >> 31 << 31));
        case 3:  // the bottom: denormals and the smallest normals
            if (Uniform(0, 2) == 0)
                return Bits(sign, rng_() >> Uniform(1, 63));
            return Bits(sign | Uniform(1, 2), Top() | rng_());
        case 4:  // the square roots of the ends, whose products reach them
            return Bits(
                sign | (Uniform(0, 1) ? Uniform(8191 - 40, 8191 + 40) : Uniform(24575 - 2, 24575 + 2)), Top() | rng_());
        default:  // the top: products and sums just below or beyond the largest
            return Bits(sign | Uniform(0x7ffe - 2, 0x7ffe), ~(rng_() >> Uniform(40, 63)));
        }
    }
    static constexpr int kFamilies = 6;

    std::uint64_t Raw() { return rng_(); }
    std::uint16_t Uniform(int lo, int hi)
    {
        return static_cast<std::uint16_t>(std::uniform_int_distribution<int>(lo, hi)(rng_));
    }

private:
    static constexpr std::uint64_t Top() { return 1ULL << 63; }
    std::mt19937_64 rng_;
};

// The default NaN and quieted NaN operands come out as on the x87 too, but
// no NaN survives a checked helper: both being NaN is enough.
testing::AssertionResult SameResult(SoftExt soft, long double hard)
{
    if (soft.IsNan() && std::isnan(hard))
        return testing::AssertionSuccess();
    return SameBits(soft, hard);
}

TEST(SoftExtended, ArithmeticMatchesTheX87BitForBit)
{
    Operands ops(0x50f7e47ULL);
    const int kPerFamily = 100000;
    for (int family = 0; family < Operands::kFamilies; ++family) {
        for (int i = 0; i < kPerFamily; ++i) {
            // The second operand mostly from the same family, sometimes from
            // any: sums of far apart magnitudes, products crossing the range.
            const SoftExt a = ops.Next(family);
            const SoftExt b = ops.Next(i % 4 == 0 ? static_cast<int>(ops.Raw() % Operands::kFamilies) : family);
            const long double x = ToX87(a), y = ToX87(b);
            SCOPED_TRACE(testing::Message() << "a = " << Show(a) << ", b = " << Show(b));
            ASSERT_TRUE(SameResult(a + b, x + y)) << "+";
            ASSERT_TRUE(SameResult(a - b, x - y)) << "-";
            ASSERT_TRUE(SameResult(a * b, x * y)) << "*";
            ASSERT_TRUE(SameResult(a / b, x / y)) << "/";
            ASSERT_TRUE(SameResult(kv::ext::soft::Sqrt(a), std::sqrt(x))) << "sqrt";
            ASSERT_EQ(a < b, x < y);
            ASSERT_EQ(a == b, x == y);
            ASSERT_EQ(a <= b, x <= y);
            ASSERT_TRUE(SameBits(kv::ext::soft::Rint(a), std::rint(x))) << "rint";
            const double narrowed = static_cast<double>(x);
            ASSERT_EQ(
                __builtin_bit_cast(std::uint64_t, static_cast<double>(a)), __builtin_bit_cast(std::uint64_t, narrowed));
        }
    }
}

TEST(SoftExtended, ConversionsMatchTheX87)
{
    Operands ops(0xc0417ULL);
    for (int i = 0; i < 200000; ++i) {
        // Any double, denormals, infinities and NaNs included, widens exactly.
        const double d = __builtin_bit_cast(double, ops.Raw());
        if (std::isnan(d))
            EXPECT_TRUE(SoftExt(d).IsNan());
        else
            ASSERT_TRUE(SameBits(SoftExt(d), static_cast<long double>(d))) << d;
        // Integers of every size.
        const auto n = static_cast<std::int64_t>(ops.Raw() >> ops.Uniform(0, 63));
        ASSERT_TRUE(SameBits(SoftExt(n), static_cast<long double>(n)));
        ASSERT_TRUE(SameBits(SoftExt(-n), static_cast<long double>(-n)));
        const std::uint64_t u = ops.Raw() >> ops.Uniform(0, 63);
        ASSERT_TRUE(SameBits(SoftExt(u), static_cast<long double>(u)));
        // Narrowing around the double's ends: its largest value, its smallest
        // normal and denormal, with every rounding.
        const auto se = static_cast<std::uint16_t>((i % 2 ? 0x8000 : 0) |
            (i % 3 == 0 ? ops.Uniform(16383 + 1020, 16383 + 1024) : ops.Uniform(16383 - 1080, 16383 - 1020)));
        const SoftExt near =
            SoftExt::FromBits(se, (1ULL << 63) | (ops.Raw() >> ops.Uniform(0, 63) << ops.Uniform(0, 11)));
        ASSERT_EQ(__builtin_bit_cast(std::uint64_t, static_cast<double>(near)),
            __builtin_bit_cast(std::uint64_t, static_cast<double>(ToX87(near))))
            << Show(near);
        // Integral values back to integers, in and out of the 64-bit range.
        const SoftExt r = kv::ext::soft::Rint(near);
        const long double rh = ToX87(r);
        if (rh >= -9223372036854775808.0L && rh < 9223372036854775808.0L)
            ASSERT_EQ(kv::ext::soft::ToInt64(r), static_cast<std::int64_t>(rh));
        else
            ASSERT_EQ(kv::ext::soft::ToInt64(r), std::numeric_limits<std::int64_t>::min());
    }
}

TEST(SoftExtended, TiesGoToEven)
{
    struct Case {
        SoftExt a, b;
        char op;
    };
    const SoftExt one = 1;
    const SoftExt ulpHalf = kv::ext::soft::Ldexp(one, -64);  // half a unit of 1
    const SoftExt odd = one + kv::ext::soft::Ldexp(one, -63);
    const SoftExt min = std::numeric_limits<SoftExt>::min();
    const SoftExt trueMin = std::numeric_limits<SoftExt>::denorm_min();
    const Case cases[] = {
        {one, ulpHalf, '+'},                                                           // down to 1 (even)
        {odd, ulpHalf, '+'},                                                           // up to 1 + 2^-62
        {one, kv::ext::soft::Ldexp(one, -65), '-'},                                    // below a power of two
        {SoftExt((1ULL << 63) + 1), SoftExt(3), '*'},                                  // 66-bit product
        {SoftExt(0xffffffffffffffffULL), SoftExt(0.5), '+'},                           // carry into a new binade
        {trueMin, SoftExt(0.5), '*'},                                                  // half the smallest: 0
        {SoftExt(3) * trueMin, SoftExt(0.5), '*'},                                     // 1.5 units: 2
        {SoftExt(5) * trueMin, SoftExt(0.5), '*'},                                     // 2.5 units: 2
        {min - trueMin, SoftExt(2), '/'},                                              // exact denormal halving
        {std::numeric_limits<SoftExt>::max(), SoftExt(1) + ulpHalf, '*'},              // just beyond: infinity
        {std::numeric_limits<SoftExt>::max(), kv::ext::soft::Ldexp(one, 16319), '+'},  // half a unit more
    };
    for (const Case& c : cases) {
        const long double x = ToX87(c.a), y = ToX87(c.b);
        SoftExt soft;
        long double hard = 0;
        switch (c.op) {
        case '+':
            soft = c.a + c.b;
            hard = x + y;
            break;
        case '-':
            soft = c.a - c.b;
            hard = x - y;
            break;
        case '*':
            soft = c.a * c.b;
            hard = x * y;
            break;
        default:
            soft = c.a / c.b;
            hard = x / y;
            break;
        }
        EXPECT_TRUE(SameBits(soft, hard)) << Show(c.a) << ' ' << c.op << ' ' << Show(c.b);
    }
}

TEST(SoftExtended, ErrorsAndSpecialValues)
{
    const SoftExt inf = std::numeric_limits<SoftExt>::infinity();
    const SoftExt max = std::numeric_limits<SoftExt>::max();
    const SoftExt zero = 0, negZero = -zero, one = 1;
    // The results that the checked helpers turn into the three errors.
    EXPECT_TRUE(SameResult(zero / zero, 0.0L / 0.0L));
    EXPECT_TRUE(SameResult(inf - inf, ToX87(inf) - ToX87(inf)));
    EXPECT_TRUE(SameResult(inf * zero, ToX87(inf) * 0.0L));
    EXPECT_TRUE(SameResult(kv::ext::soft::Sqrt(-one), std::sqrt(-1.0L)));
    EXPECT_TRUE(SameBits(one / negZero, 1.0L / -0.0L));
    EXPECT_TRUE(SameBits(max + max, LDBL_MAX + LDBL_MAX));
    EXPECT_TRUE(SameBits(-max * 2, -LDBL_MAX * 2));
    EXPECT_TRUE(SameBits(kv::ext::soft::Ln(zero), std::log(0.0L)));
    EXPECT_TRUE(kv::ext::soft::Ln(-one).IsNan());
    EXPECT_TRUE(SameBits(kv::ext::soft::Exp(SoftExt(11357)), std::exp(11357.0L)));
    EXPECT_TRUE(SameBits(kv::ext::soft::Exp(SoftExt(-12000)), std::exp(-12000.0L)));
    EXPECT_TRUE(SameBits(kv::ext::soft::Exp(-inf), std::exp(-ToX87(inf))));
    // Signed zeros.
    EXPECT_TRUE(SameBits(zero + negZero, 0.0L + -0.0L));
    EXPECT_TRUE(SameBits(negZero + negZero, -0.0L + -0.0L));
    EXPECT_TRUE(SameBits(one - one, 1.0L - 1.0L));
    EXPECT_TRUE(SameBits(kv::ext::soft::Sqrt(negZero), std::sqrt(-0.0L)));
    EXPECT_TRUE(SameBits(negZero * one, -0.0L * 1.0L));
    EXPECT_TRUE(SameBits(kv::ext::soft::Rint(SoftExt(-0.25)), std::rint(-0.25L)));
    // The limits are the x87's.
    EXPECT_TRUE(SameBits(max, LDBL_MAX));
    EXPECT_TRUE(SameBits(std::numeric_limits<SoftExt>::min(), LDBL_MIN));
    EXPECT_TRUE(SameBits(std::numeric_limits<SoftExt>::denorm_min(), LDBL_TRUE_MIN));
    EXPECT_TRUE(SameBits(std::numeric_limits<SoftExt>::epsilon(), LDBL_EPSILON));
    EXPECT_TRUE(SameBits(inf, std::numeric_limits<long double>::infinity()));
}

#if KV_HARDWARE_EXTENDED
TEST(SoftExtended, PowersOfTenAreTheLiterals)
{
    for (int k = 0; k < 32; ++k)
        EXPECT_TRUE(SameBits(kv::ext::kSoftPow10Low[k], kv::ext::kPow10Low[k])) << "1e" << k;
    for (int j = 0; j < 16; ++j)
        EXPECT_TRUE(SameBits(kv::ext::kSoftPow10Mid[j], kv::ext::kPow10Mid[j])) << "1e" << 32 * j;
    for (int j = 0; j < 10; ++j)
        EXPECT_TRUE(SameBits(kv::ext::kSoftPow10High[j], kv::ext::kPow10High[j])) << "1e" << 512 * j;
}
#endif

}  // namespace

#endif  // KV_X87_LONG_DOUBLE
