// The software type's ln and exp against MPFR: the exact value rounded once
// to 64 bits (to nearest even, into the denormals), for random arguments over
// the whole range and for arguments whose value lies very near a rounding
// boundary. Built where MPFR is found (a test-only dependency).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "calc/soft_extended.h"

#if KV_HAVE_MPFR

// clang-format off
#include <stdint.h>
#include <mpfr.h>
// clang-format on

namespace {

using kv::ext::SoftExt;
namespace soft = kv::ext::soft;

// MPFR's exponent range as the extended format's, for the duration of one
// reference value.
class ExtendedRange {
public:
    ExtendedRange()
        : emin_(mpfr_get_emin()),
          emax_(mpfr_get_emax())
    {
        // The smallest denormal 2^-16445 is 0.1b * 2^-16444; the largest
        // value lies below 2^16384.
        mpfr_set_emin(-16444);
        mpfr_set_emax(16384);
    }
    ~ExtendedRange()
    {
        mpfr_set_emin(emin_);
        mpfr_set_emax(emax_);
    }

private:
    mpfr_exp_t emin_, emax_;
};

SoftExt Reference(bool exponential, SoftExt x)
{
    const ExtendedRange range;
    mpfr_t a, r;
    mpfr_init2(a, 64);
    mpfr_init2(r, 64);
    const int biased = x.BiasedExponent();
    mpfr_set_uj_2exp(a, x.Significand(), (biased == 0 ? 1 : biased) - 16383 - 63, MPFR_RNDN);
    if (x.SignBit())
        mpfr_neg(a, a, MPFR_RNDN);
    int t = exponential ? mpfr_exp(r, a, MPFR_RNDN) : mpfr_log(r, a, MPFR_RNDN);
    t = mpfr_subnormalize(r, t, MPFR_RNDN);
    SoftExt result;
    if (mpfr_inf_p(r)) {
        result = std::numeric_limits<SoftExt>::infinity();
    } else if (!mpfr_zero_p(r)) {
        mpz_t z;
        mpz_init(z);
        const mpfr_exp_t e = mpfr_get_z_2exp(z, r);
        std::uint64_t m = 0;
        mpz_export(&m, nullptr, -1, sizeof m, 0, 0, z);
        result = soft::Ldexp(SoftExt(m), static_cast<int>(e));
        mpz_clear(z);
    }
    if (mpfr_signbit(r))
        result = -result;
    mpfr_clear(a);
    mpfr_clear(r);
    return result;
}

testing::AssertionResult CorrectlyRounded(bool exponential, SoftExt x)
{
    const SoftExt got = exponential ? soft::Exp(x) : soft::Ln(x);
    const SoftExt want = Reference(exponential, x);
    if (got.SignAndExponent() == want.SignAndExponent() && got.Significand() == want.Significand())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << std::hex << (exponential ? "exp(" : "ln(") << x.SignAndExponent() << ':'
                                       << x.Significand() << ") = " << got.SignAndExponent() << ':' << got.Significand()
                                       << ", correctly rounded " << want.SignAndExponent() << ':' << want.Significand();
}

SoftExt Bits(std::uint16_t se, std::uint64_t m)
{
    return SoftExt::FromBits(se, m);
}

TEST(SoftExtendedFunctions, RandomArgumentsAreCorrectlyRounded)
{
    std::mt19937_64 rng(0x1e3f9ULL);
    std::uniform_int_distribution<int> anyExponent(1, 0x7ffe);
    // |x| from 2^-90 to 2^14: from exp(x) = 1 to beyond both ends.
    std::uniform_int_distribution<int> expExponent(16383 - 90, 16383 + 13);
    for (int i = 0; i < 30000; ++i) {
        const std::uint64_t m = rng() | (1ULL << 63);
        ASSERT_TRUE(CorrectlyRounded(false, Bits(static_cast<std::uint16_t>(anyExponent(rng)), m)));
        ASSERT_TRUE(CorrectlyRounded(false, Bits(0, rng() >> (1 + rng() % 63))));  // denormal
        // Near 1, where ln loses its leading bits.
        ASSERT_TRUE(CorrectlyRounded(false, Bits(16383 - static_cast<std::uint16_t>(rng() % 2), m)));
        const auto sign = static_cast<std::uint16_t>(rng() % 2 ? 0x8000 : 0);
        ASSERT_TRUE(CorrectlyRounded(true, Bits(sign | static_cast<std::uint16_t>(expExponent(rng)), m)));
    }
}

TEST(SoftExtendedFunctions, HardCasesAreCorrectlyRounded)
{
    const SoftExt one = 1;
    const auto ulps = [&](int k, int scale) { return soft::Ldexp(SoftExt(k), scale); };
    const SoftExt cases[][2] = {
        // exp(2^-64) = 1 + 2^-64 + 2^-129 + ...: just above the midpoint
        // between 1 and its neighbour above; exp(-2^-65) just above the one
        // below.
        {ulps(1, -64), 1},
        {-ulps(1, -65), 1},
        {ulps(3, -64), 1},
        {-ulps(3, -65), 1},
        {ulps(1, -63), 1},
        // ln near 1: the value starts 63 or 64 bits down.
        {one + ulps(1, -63), 0},
        {one - ulps(1, -64), 0},
        {one + ulps(3, -63), 0},
        {one - ulps(5, -64), 0},
        // The ends: ln of the largest and smallest values; exp at the
        // overflow threshold and where results become denormal or vanish.
        {std::numeric_limits<SoftExt>::max(), 0},
        {std::numeric_limits<SoftExt>::denorm_min(), 0},
        {std::numeric_limits<SoftExt>::min(), 0},
        {soft::Ln(std::numeric_limits<SoftExt>::max()), 1},
        {soft::Ln(std::numeric_limits<SoftExt>::min()), 1},
        {soft::Ln(std::numeric_limits<SoftExt>::denorm_min()), 1},
        {soft::Ln(std::numeric_limits<SoftExt>::denorm_min()) - soft::Ln(SoftExt(2)), 1},
        {SoftExt(-11399.5), 1},
        {SoftExt(-11398.8), 1},
        {SoftExt(11356.5), 1},
        {SoftExt(11357), 1},
    // Arguments whose values lie within 10^-7 units of a midpoint, out of
    // four million random ones each.
#include "tests/core/soft_extended_hard_cases.inc"
    };
    for (const auto& c : cases)
        EXPECT_TRUE(CorrectlyRounded(c[1] == 1, c[0]));
}

}  // namespace

#endif  // KV_HAVE_MPFR
