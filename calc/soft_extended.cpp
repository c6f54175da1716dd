#include "calc/soft_extended.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace kv::ext {
namespace {

constexpr std::uint64_t kTop = 1ULL << 63;
constexpr int kBias = 16383;
constexpr int kMaxBiased = 0x7fff;

enum class Kind { Zero, Finite, Inf, NaN };

// A value taken apart: for Finite, value = m * 2^(e - kBias - 63) with m's
// top bit set; a denormal gets e <= 0.
struct Parts {
    bool negative = false;
    Kind kind = Kind::Zero;
    int e = 0;
    std::uint64_t m = 0;
};

Parts Unpack(SoftExt x)
{
    Parts p;
    p.negative = x.SignBit();
    const int biased = x.BiasedExponent();
    const std::uint64_t m = x.Significand();
    if (biased == kMaxBiased) {
        p.kind = (m << 1) == 0 ? Kind::Inf : Kind::NaN;
        return p;
    }
    if (m == 0) {
        p.kind = Kind::Zero;
        return p;
    }
    p.kind = Kind::Finite;
    // A denormal (or a pseudo-denormal, biased 0 with the top bit set) has
    // the weight of biased exponent 1.
    const int shift = std::countl_zero(m);
    p.m = m << shift;
    p.e = (biased == 0 ? 1 : biased) - shift;
    return p;
}

SoftExt Make(bool negative, int biased, std::uint64_t m)
{
    return SoftExt::FromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased), m);
}
SoftExt Zero(bool negative)
{
    return Make(negative, 0, 0);
}
SoftExt Infinity(bool negative)
{
    return Make(negative, kMaxBiased, kTop);
}
// The x87's default NaN ("real indefinite").
SoftExt DefaultNaN()
{
    return Make(true, kMaxBiased, 3ULL << 62);
}
// A NaN operand goes through quiet (the larger significand of two).
SoftExt PropagateNaN(SoftExt a, SoftExt b)
{
    const bool aNaN = a.IsNan(), bNaN = b.IsNan();
    SoftExt r = aNaN && (!bNaN || a.Significand() >= b.Significand()) ? a : b;
    return SoftExt::FromBits(r.SignAndExponent(), r.Significand() | (1ULL << 62));
}

// The 128-bit value hi:lo (hi's top bit set) times 2^(e - kBias - 63),
// rounded once to nearest even: to a denormal below the normal range, to an
// infinity above it. A 1 in lo's lowest bit may stand for any non-zero bits
// further down ("jammed").
SoftExt Round(bool negative, int e, std::uint64_t hi, std::uint64_t lo)
{
    if (e >= 1) {
        if ((lo >> 63) != 0 && ((lo << 1) != 0 || (hi & 1) != 0)) {
            if (++hi == 0) {
                hi = kTop;
                ++e;
            }
        }
        if (e >= kMaxBiased)
            return Infinity(negative);
        return Make(negative, e, hi);
    }
    // Denormal: shift right by 1 - e, jamming what falls out, then round.
    const int s = 1 - e;
    std::uint64_t h = 0, l = 0;
    if (s >= 128) {
        l = (hi | lo) != 0 ? 1 : 0;
    } else if (s >= 64) {
        const int t = s - 64;
        l = t == 0 ? hi : hi >> t;
        const std::uint64_t out = (t == 0 ? 0 : hi << (64 - t)) | lo;
        l |= out != 0 ? 1 : 0;
    } else {
        h = hi >> s;
        l = (hi << (64 - s)) | (lo >> s);
        l |= (lo << (64 - s)) != 0 ? 1 : 0;
    }
    if ((l >> 63) != 0 && ((l << 1) != 0 || (h & 1) != 0))
        ++h;
    // A carry into the top bit makes the smallest normal number.
    return Make(negative, (h & kTop) != 0 ? 1 : 0, h);
}

// 64 x 64 -> 128 bits through 32-bit halves.
void MulWide(std::uint64_t a, std::uint64_t b, std::uint64_t& hi, std::uint64_t& lo)
{
    const std::uint64_t a0 = a & 0xffffffffULL, a1 = a >> 32;
    const std::uint64_t b0 = b & 0xffffffffULL, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xffffffffULL) + (p10 & 0xffffffffULL);
    lo = (middle << 32) | (p00 & 0xffffffffULL);
    hi = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
}

// (u1:u0) / v for u1 < v and v's top bit set: the quotient, and the
// remainder in r (two steps of 32-bit digits).
std::uint64_t DivWide(std::uint64_t u1, std::uint64_t u0, std::uint64_t v, std::uint64_t& r)
{
    constexpr std::uint64_t b = 1ULL << 32;
    const std::uint64_t vn1 = v >> 32, vn0 = v & 0xffffffffULL;
    const std::uint64_t un1 = u0 >> 32, un0 = u0 & 0xffffffffULL;
    std::uint64_t q1 = u1 / vn1;
    std::uint64_t rhat = u1 - q1 * vn1;
    while (q1 >= b || q1 * vn0 > b * rhat + un1) {
        --q1;
        rhat += vn1;
        if (rhat >= b)
            break;
    }
    const std::uint64_t un21 = u1 * b + un1 - q1 * v;
    std::uint64_t q0 = un21 / vn1;
    rhat = un21 - q0 * vn1;
    while (q0 >= b || q0 * vn0 > b * rhat + un0) {
        --q0;
        rhat += vn1;
        if (rhat >= b)
            break;
    }
    r = un21 * b + un0 - q0 * v;
    return q1 * b + q0;
}

SoftExt AddParts(Parts a, Parts b, SoftExt x, SoftExt y)
{
    if (a.kind == Kind::NaN || b.kind == Kind::NaN)
        return PropagateNaN(x, y);
    if (a.kind == Kind::Inf) {
        if (b.kind == Kind::Inf && a.negative != b.negative)
            return DefaultNaN();
        return Infinity(a.negative);
    }
    if (b.kind == Kind::Inf)
        return Infinity(b.negative);
    if (a.kind == Kind::Zero && b.kind == Kind::Zero)
        return Zero(a.negative && b.negative);
    if (a.kind == Kind::Zero)
        return Round(b.negative, b.e, b.m, 0);
    if (b.kind == Kind::Zero)
        return Round(a.negative, a.e, a.m, 0);

    if (a.e < b.e || (a.e == b.e && a.m < b.m))
        std::swap(a, b);
    const int d = a.e - b.e;
    std::uint64_t bh = 0, bl = 0;
    if (d == 0) {
        bh = b.m;
    } else if (d < 64) {
        bh = b.m >> d;
        bl = b.m << (64 - d);
    } else if (d < 128) {
        bl = d == 64 ? b.m : (b.m >> (d - 64)) | ((b.m << (128 - d)) != 0 ? 1 : 0);
    } else {
        bl = 1;
    }
    std::uint64_t hi = a.m, lo = 0;
    int e = a.e;
    if (a.negative == b.negative) {
        lo = bl;
        hi += bh;
        if (hi < bh) {  // carry out: one place to the right
            lo = (lo >> 1) | (hi << 63) | (lo & 1);
            hi = (hi >> 1) | kTop;
            ++e;
        }
    } else {
        lo = 0 - bl;
        hi = hi - bh - (bl != 0 ? 1 : 0);
        if (hi == 0 && lo == 0)
            return Zero(false);
        const int shift = hi != 0 ? std::countl_zero(hi) : 64 + std::countl_zero(lo);
        if (shift >= 64) {
            hi = lo << (shift - 64);
            lo = 0;
        } else if (shift > 0) {
            hi = (hi << shift) | (lo >> (64 - shift));
            lo <<= shift;
        }
        e -= shift;
    }
    return Round(a.negative, e, hi, lo);
}

int Compare(const Parts& a, const Parts& b)  // magnitudes of finite or zero
{
    if (a.kind == Kind::Zero || b.kind == Kind::Zero)
        return (a.kind == Kind::Zero ? 0 : 1) - (b.kind == Kind::Zero ? 0 : 1);
    if (a.e != b.e)
        return a.e < b.e ? -1 : 1;
    return a.m < b.m ? -1 : (a.m > b.m ? 1 : 0);
}

}  // namespace

SoftExt operator+(SoftExt a, SoftExt b)
{
    return AddParts(Unpack(a), Unpack(b), a, b);
}

SoftExt operator-(SoftExt a, SoftExt b)
{
    return AddParts(Unpack(a), Unpack(-b), a, -b);
}

SoftExt operator*(SoftExt a, SoftExt b)
{
    const Parts x = Unpack(a), y = Unpack(b);
    const bool negative = x.negative != y.negative;
    if (x.kind == Kind::NaN || y.kind == Kind::NaN)
        return PropagateNaN(a, b);
    if (x.kind == Kind::Inf || y.kind == Kind::Inf) {
        if (x.kind == Kind::Zero || y.kind == Kind::Zero)
            return DefaultNaN();
        return Infinity(negative);
    }
    if (x.kind == Kind::Zero || y.kind == Kind::Zero)
        return Zero(negative);
    std::uint64_t hi = 0, lo = 0;
    MulWide(x.m, y.m, hi, lo);
    int e = x.e + y.e - kBias + 1;
    if ((hi & kTop) == 0) {
        hi = (hi << 1) | (lo >> 63);
        lo <<= 1;
        --e;
    }
    return Round(negative, e, hi, lo);
}

SoftExt operator/(SoftExt a, SoftExt b)
{
    const Parts x = Unpack(a), y = Unpack(b);
    const bool negative = x.negative != y.negative;
    if (x.kind == Kind::NaN || y.kind == Kind::NaN)
        return PropagateNaN(a, b);
    if (x.kind == Kind::Inf)
        return y.kind == Kind::Inf ? DefaultNaN() : Infinity(negative);
    if (y.kind == Kind::Inf)
        return Zero(negative);
    if (y.kind == Kind::Zero)
        return x.kind == Kind::Zero ? DefaultNaN() : Infinity(negative);
    if (x.kind == Kind::Zero)
        return Zero(negative);
    std::uint64_t u1 = x.m, u0 = 0;
    int e = x.e - y.e + kBias - 1;
    if (x.m >= y.m) {
        u0 = x.m << 63;
        u1 = x.m >> 1;
        ++e;
    }
    std::uint64_t r = 0, r2 = 0;
    const std::uint64_t hi = DivWide(u1, u0, y.m, r);
    std::uint64_t lo = DivWide(r, 0, y.m, r2);
    if (r2 != 0)
        lo |= 1;
    return Round(negative, e, hi, lo);
}

bool operator==(SoftExt a, SoftExt b)
{
    if (a.IsNan() || b.IsNan())
        return false;
    const Parts x = Unpack(a), y = Unpack(b);
    if (x.kind == Kind::Zero && y.kind == Kind::Zero)
        return true;
    return x.negative == y.negative && x.kind == y.kind && x.e == y.e && x.m == y.m;
}

bool operator<(SoftExt a, SoftExt b)
{
    if (a.IsNan() || b.IsNan())
        return false;
    Parts x = Unpack(a), y = Unpack(b);
    if (x.kind == Kind::Zero && y.kind == Kind::Zero)
        return false;
    if (x.kind == Kind::Zero)
        x.negative = !y.negative;
    if (y.kind == Kind::Zero)
        y.negative = !x.negative;
    if (x.negative != y.negative)
        return x.negative;
    auto magnitude = [](const Parts& p) {  // infinities above everything
        return p.kind == Kind::Inf ? Parts{false, Kind::Finite, 1 << 20, kTop} : p;
    };
    const int c = Compare(magnitude(x), magnitude(y));
    return x.negative ? c > 0 : c < 0;
}

SoftExt::operator double() const
{
    const Parts p = Unpack(*this);
    const std::uint64_t sign = p.negative ? kTop : 0;
    std::uint64_t bits = 0;
    if (p.kind == Kind::NaN) {
        bits = sign | 0x7ff8000000000000ULL | ((m_ << 1) >> 12);
    } else if (p.kind == Kind::Inf) {
        bits = sign | 0x7ff0000000000000ULL;
    } else if (p.kind == Kind::Zero) {
        bits = sign;
    } else {
        int exponent = p.e - kBias;  // value = (m / 2^63) * 2^exponent
        if (exponent >= -1022) {
            std::uint64_t q = p.m >> 11;
            const std::uint64_t rest = p.m & 0x7ff;
            if (rest > 0x400 || (rest == 0x400 && (q & 1) != 0))
                ++q;
            if (q == (1ULL << 53)) {
                q >>= 1;
                ++exponent;
            }
            if (exponent > 1023)
                bits = sign | 0x7ff0000000000000ULL;
            else
                bits = sign | (static_cast<std::uint64_t>(exponent + 1023) << 52) | (q & 0xfffffffffffffULL);
        } else {
            // A double denormal: q units of 2^-1074, rounded once; a carry
            // into bit 52 is the smallest normal double.
            const int shift = 11 + (-1022 - exponent);
            std::uint64_t q = 0;
            if (shift < 64) {
                q = p.m >> shift;
                const std::uint64_t rest = p.m << (64 - shift);
                if (rest > kTop || (rest == kTop && (q & 1) != 0))
                    ++q;
            } else if (shift == 64) {
                q = p.m > kTop ? 1 : 0;
            }
            bits = sign | q;
        }
    }
    return __builtin_bit_cast(double, bits);
}

SoftExt soft::Sqrt(SoftExt x)
{
    const Parts p = Unpack(x);
    if (p.kind == Kind::NaN)
        return PropagateNaN(x, x);
    if (p.kind == Kind::Zero)
        return x;
    if (p.negative)
        return DefaultNaN();
    if (p.kind == Kind::Inf)
        return x;
    // value = (m / 2^63) * 2^E; with E even the radicand is m * 2^63, with E
    // odd m * 2^64 and E - 1: its root has 64 bits, the top one set.
    int exponent = p.e - kBias;
    std::uint64_t rh = 0, rl = 0;
    if ((exponent & 1) == 0) {
        rh = p.m >> 1;
        rl = p.m << 63;
    } else {
        rh = p.m;
        --exponent;
    }
    // A first root from the double square root of the radicand's top word,
    // within 2^12 of the true one (relative error below 2^-52); one Newton
    // step on integers, root + (N - root^2) / (2 root), brings it within one
    // of floor(sqrt(N)) (the step's own error is below 2^24 / 2^64); squares
    // compared exactly settle it.
    const double estimate = std::sqrt(static_cast<double>(rh)) * 4294967296.0;
    std::uint64_t root = estimate >= 18446744073709551616.0 ? ~0ULL : static_cast<std::uint64_t>(estimate);
    auto squareAbove = [&](std::uint64_t r) {  // r^2 > N
        std::uint64_t sh = 0, sl = 0;
        MulWide(r, r, sh, sl);
        return sh > rh || (sh == rh && sl > rl);
    };
    {
        std::uint64_t sh = 0, sl = 0, unused = 0;
        MulWide(root, root, sh, sl);
        // |N - root^2| < 2^78: its high word stays below root (>= 2^63).
        if (sh > rh || (sh == rh && sl > rl)) {
            const std::uint64_t dh = sh - rh - (sl < rl ? 1 : 0), dl = sl - rl;
            root -= (DivWide(dh, dl, root, unused) + 1) >> 1;
        } else {
            const std::uint64_t dh = rh - sh - (rl < sl ? 1 : 0), dl = rl - sl;
            root += DivWide(dh, dl, root, unused) >> 1;
        }
    }
    while (squareAbove(root))
        --root;
    while (root != ~0ULL && !squareAbove(root + 1))
        ++root;
    // The root is never a tie: up when the remainder N - root^2 (at most
    // 2 root) exceeds the root.
    std::uint64_t sh = 0, sl = 0;
    MulWide(root, root, sh, sl);
    const std::uint64_t remHi = rh - sh - (rl < sl ? 1 : 0), remLo = rl - sl;
    if (remHi != 0 || remLo > root)
        ++root;
    return Make(false, exponent / 2 + kBias, root);
}

SoftExt soft::Rint(SoftExt x)
{
    const Parts p = Unpack(x);
    if (p.kind != Kind::Finite)
        return x;
    const int exponent = p.e - kBias;
    if (exponent >= 63)
        return x;
    if (exponent < -1)
        return Zero(p.negative);
    std::uint64_t q = 0;
    if (exponent == -1) {
        q = p.m > kTop ? 1 : 0;
    } else {
        const int shift = 63 - exponent;
        q = p.m >> shift;
        const std::uint64_t rest = p.m << (64 - shift);
        if (rest > kTop || (rest == kTop && (q & 1) != 0))
            ++q;
    }
    if (q == 0)
        return Zero(p.negative);
    const SoftExt magnitude(q);
    return p.negative ? -magnitude : magnitude;
}

std::int64_t soft::ToInt64(SoftExt x)
{
    constexpr std::int64_t kIndefinite = std::numeric_limits<std::int64_t>::min();
    const Parts p = Unpack(x);
    if (p.kind == Kind::Zero)
        return 0;
    if (p.kind != Kind::Finite)
        return kIndefinite;
    const int exponent = p.e - kBias;
    if (exponent < 0 || exponent > 63)
        return kIndefinite;
    const std::uint64_t magnitude = p.m >> (63 - exponent);
    if (p.negative)
        return magnitude <= kTop ? static_cast<std::int64_t>(0 - magnitude) : kIndefinite;
    return magnitude < kTop ? static_cast<std::int64_t>(magnitude) : kIndefinite;
}

SoftExt soft::Ldexp(SoftExt x, int n)
{
    const Parts p = Unpack(x);
    if (p.kind != Kind::Finite)
        return x;
    const int limit = 1 << 16;
    const int k = n > limit ? limit : (n < -limit ? -limit : n);
    return Round(p.negative, p.e + k, p.m, 0);
}

// ---------------------------------------------------------------------------
// Ln and Exp: fixed-point evaluation with an error bound, and a rounding test
// that repeats the evaluation with more bits when the bound straddles a
// rounding boundary.
namespace {

constexpr int kMaxFractionLimbs = 16;

// A fixed-point number in two's complement: one 32-bit integer limb on top of
// f fraction limbs, least significant limb first.
struct Fix {
    int f = 0;
    std::array<std::uint32_t, kMaxFractionLimbs + 1> limb{};

    int Limbs() const { return f + 1; }
    bool Negative() const { return (limb[static_cast<std::size_t>(f)] >> 31) != 0; }
    bool IsZero() const
    {
        for (int i = 0; i < Limbs(); ++i)
            if (limb[static_cast<std::size_t>(i)] != 0)
                return false;
        return true;
    }
    std::uint32_t At(int i) const { return i >= 0 && i < Limbs() ? limb[static_cast<std::size_t>(i)] : 0; }
};

Fix MakeFix(int f, std::uint32_t integer)
{
    Fix r;
    r.f = f;
    r.limb[static_cast<std::size_t>(f)] = integer;
    return r;
}

Fix Add(const Fix& a, const Fix& b)
{
    Fix r;
    r.f = a.f;
    std::uint64_t carry = 0;
    for (int i = 0; i < a.Limbs(); ++i) {
        const auto k = static_cast<std::size_t>(i);
        const std::uint64_t s = std::uint64_t{a.limb[k]} + b.limb[k] + carry;
        r.limb[k] = static_cast<std::uint32_t>(s);
        carry = s >> 32;
    }
    return r;
}

Fix Negate(const Fix& a)
{
    Fix r;
    r.f = a.f;
    std::uint64_t carry = 1;
    for (int i = 0; i < a.Limbs(); ++i) {
        const auto k = static_cast<std::size_t>(i);
        const std::uint64_t s = std::uint64_t{static_cast<std::uint32_t>(~a.limb[k])} + carry;
        r.limb[k] = static_cast<std::uint32_t>(s);
        carry = s >> 32;
    }
    return r;
}

Fix Sub(const Fix& a, const Fix& b)
{
    return Add(a, Negate(b));
}

Fix Abs(const Fix& a)
{
    return a.Negative() ? Negate(a) : a;
}

// Non-negative operands; the exact product truncated to f fraction limbs.
Fix Mul(const Fix& a, const Fix& b)
{
    const int n = a.Limbs();
    std::array<std::uint32_t, 2 * (kMaxFractionLimbs + 1)> p{};
    for (int i = 0; i < n; ++i) {
        std::uint64_t carry = 0;
        const std::uint64_t ai = a.limb[static_cast<std::size_t>(i)];
        for (int j = 0; j < n; ++j) {
            const auto k = static_cast<std::size_t>(i + j);
            const std::uint64_t t = ai * b.limb[static_cast<std::size_t>(j)] + p[k] + carry;
            p[k] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        p[static_cast<std::size_t>(i + n)] = static_cast<std::uint32_t>(carry);
    }
    Fix r;
    r.f = a.f;
    for (int i = 0; i < n; ++i)
        r.limb[static_cast<std::size_t>(i)] = p[static_cast<std::size_t>(i + a.f)];
    return r;
}

// Non-negative operand, exact (the product must stay below 2^31).
Fix MulSmall(const Fix& a, std::uint32_t k)
{
    Fix r;
    r.f = a.f;
    std::uint64_t carry = 0;
    for (int i = 0; i < a.Limbs(); ++i) {
        const auto j = static_cast<std::size_t>(i);
        const std::uint64_t t = std::uint64_t{a.limb[j]} * k + carry;
        r.limb[j] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    return r;
}

// Non-negative operand, truncated.
Fix DivSmall(const Fix& a, std::uint32_t k)
{
    Fix r;
    r.f = a.f;
    std::uint64_t rem = 0;
    for (int i = a.Limbs() - 1; i >= 0; --i) {
        const auto j = static_cast<std::size_t>(i);
        const std::uint64_t cur = (rem << 32) | a.limb[j];
        r.limb[j] = static_cast<std::uint32_t>(cur / k);
        rem = cur % k;
    }
    return r;
}

// The magnitude m * 2^(exponent - 63) (exponent unbiased, m's top bit set),
// truncated to f fraction limbs; it must lie below 2^31.
Fix FromParts(int f, std::uint64_t m, int exponent)
{
    Fix r;
    r.f = f;
    for (int i = 0; i < 64; ++i) {
        if (((m >> i) & 1) == 0)
            continue;
        const int bit = exponent - 63 + i + 32 * f;
        if (bit >= 0)
            r.limb[static_cast<std::size_t>(bit / 32)] |= 1U << (bit % 32);
    }
    return r;
}

// Bits lowest .. lowest + 63 of a non-negative Fix, zeros outside it.
std::uint64_t Bits64(const Fix& a, int lowest)
{
    const int w = lowest >= 0 ? lowest / 32 : -((-lowest + 31) / 32);
    const int sh = lowest - 32 * w;
    const std::uint64_t x = a.At(w), y = a.At(w + 1), z = a.At(w + 2);
    if (sh == 0)
        return x | (y << 32);
    return (x >> sh) | (y << (32 - sh)) | (z << (64 - sh));
}

bool AnyBitBelow(const Fix& a, int bit)
{
    if (bit <= 0)
        return false;
    const int full = bit / 32;
    for (int i = 0; i < full && i < a.Limbs(); ++i)
        if (a.At(i) != 0)
            return true;
    const int rest = bit % 32;
    return rest != 0 && (a.At(full) & ((1U << rest) - 1)) != 0;
}

int LeadingBit(const Fix& a)  // non-negative, not zero
{
    for (int i = a.Limbs() - 1; i >= 0; --i)
        if (a.At(i) != 0)
            return 32 * i + 31 - std::countl_zero(a.At(i));
    return -1;
}

// a * 2^k, a non-negative, rounded once to the extended format.
SoftExt RoundFix(const Fix& a, int k, bool negative)
{
    if (a.IsZero())
        return Zero(negative);
    const int b = LeadingBit(a);
    const std::uint64_t hi = Bits64(a, b - 63);
    std::uint64_t lo = Bits64(a, b - 127);
    if (AnyBitBelow(a, b - 127))
        lo |= 1;
    return Round(negative, b - 32 * a.f + k + kBias, hi, lo);
}

// An approximation a of the magnitude (non-negative) with |error| <= eps
// units of its last limb gives the correctly rounded a * 2^k when both ends
// of the interval round alike. At the last precision tried a's own rounding
// is taken (not reached: see Ln).
bool RoundIfSure(const Fix& a, std::uint32_t eps, int k, bool negative, SoftExt& out)
{
    if (a.f == kMaxFractionLimbs) {
        out = RoundFix(a, k, negative);
        return true;
    }
    Fix e = MakeFix(a.f, 0);
    e.limb[0] = eps;
    const Fix low = Sub(a, e);
    if (low.Negative() || low.IsZero())
        return false;
    const SoftExt r = RoundFix(low, k, negative);
    const SoftExt s = RoundFix(Add(a, e), k, negative);
    if (r.SignAndExponent() != s.SignAndExponent() || r.Significand() != s.Significand())
        return false;
    out = r;
    return true;
}

// The precisions tried in turn, in fraction limbs. The first, 96 bits, leaves
// a result of magnitude 1 or more about 32 bits beyond its last for the error
// bound (2^16 units for arguments of the program's size, 2^25 at the ends of
// the range): it leaves about one argument in 10^5 undecided, and ln near 1,
// whose leading bits cancel, to the next.
constexpr int kPrecisions[] = {3, 8, kMaxFractionLimbs};

// ln 2 at the finest precision, from 2 atanh(1/3) = 2 (1/3 + 1/(3 * 3^3) + ...);
// each term is off by at most 3 units, the sum by less than 2^10.
const Fix& Ln2Finest()
{
    static const Fix value = [] {
        Fix power = DivSmall(MakeFix(kMaxFractionLimbs, 1), 3);
        Fix sum = power;
        for (std::uint32_t n = 1; !power.IsZero(); ++n) {
            power = DivSmall(power, 9);
            sum = Add(sum, DivSmall(power, 2 * n + 1));
        }
        return MulSmall(sum, 2);
    }();
    return value;
}

// A value at the finest precision cut to f fraction limbs (one more unit
// off).
Fix Truncate(const Fix& finest, int f)
{
    Fix r;
    r.f = f;
    for (int i = 0; i <= f; ++i)
        r.limb[static_cast<std::size_t>(i)] = finest.limb[static_cast<std::size_t>(i + kMaxFractionLimbs - f)];
    return r;
}

Fix Ln2(int f)
{
    return Truncate(Ln2Finest(), f);
}

constexpr std::uint32_t kLn2ErrorUnits = 1U << 10;

// The error of a table entry cut to f limbs, in units of its last limb: the
// cut's one unit, and below the finest precision one more for all the
// entry's own error (finestUnits units of 2^-512 are far below 2^-480).
std::uint32_t TableErrorUnits(int f, std::uint32_t finestUnits)
{
    return f == kMaxFractionLimbs ? finestUnits + 1 : 2;
}

// ln(j / 64) for j = 45 .. 91, the centres Ln reduces its argument to, at the
// finest precision: from ln 1 = 0 by steps ln(j / (j - 1)) = 2 atanh(1 / (2j
// - 1)) up and down. Each step's series of divisions is off by at most 3
// units a term, about 40 terms, twice: 240 units, 27 steps at most: below
// 2^13.
constexpr int kLnTableLow = 45, kLnTableHigh = 91;
constexpr std::uint32_t kLnTableErrorUnits = 1U << 13;

Fix TwoAtanhOfInverse(std::uint32_t k)  // 2 atanh(1 / k), k odd, k < 2^15
{
    Fix power = DivSmall(MakeFix(kMaxFractionLimbs, 1), k);
    Fix sum = power;
    for (std::uint32_t n = 1;; ++n) {
        power = DivSmall(power, k * k);
        if (power.IsZero())
            break;
        sum = Add(sum, DivSmall(power, 2 * n + 1));
    }
    return MulSmall(sum, 2);
}

const Fix& LnCentreFinest(int j)
{
    static const auto table = [] {
        std::array<Fix, kLnTableHigh + 1> t{};
        t[64] = MakeFix(kMaxFractionLimbs, 0);
        for (int i = 65; i <= kLnTableHigh; ++i) {
            const auto k = static_cast<std::size_t>(i);
            t[k] = Add(t[k - 1], TwoAtanhOfInverse(static_cast<std::uint32_t>(2 * i - 1)));
        }
        for (int i = 63; i >= kLnTableLow; --i) {
            const auto k = static_cast<std::size_t>(i);
            t[k] = Sub(t[k + 1], TwoAtanhOfInverse(static_cast<std::uint32_t>(2 * i + 1)));
        }
        return t;
    }();
    return table[static_cast<std::size_t>(j)];
}

// exp(j / 64) for j = 0 .. 44 (below ln 2), the steps Exp takes out of its
// reduced argument, at the finest precision: exp(1/64) = sum of 1 / (64^n n!)
// (about 70 terms off by 2 units each: 140 units), then powers of it, each
// product's error 2 * 140 + 1 units more than 1.016 times the last one's:
// below 2^15 at j = 44.
constexpr int kExpTableSize = 45;
constexpr std::uint32_t kExpTableErrorUnits = 1U << 15;

const Fix& ExpStepFinest(int j)
{
    static const auto table = [] {
        std::array<Fix, kExpTableSize> t{};
        t[0] = MakeFix(kMaxFractionLimbs, 1);
        Fix term = t[0];
        Fix sum = term;
        for (std::uint32_t n = 1;; ++n) {
            term = DivSmall(term, 64 * n);
            if (term.IsZero())
                break;
            sum = Add(sum, term);
        }
        t[1] = sum;
        for (std::size_t k = 2; k < t.size(); ++k)
            t[k] = Mul(t[k - 1], sum);
        return t;
    }();
    return table[static_cast<std::size_t>(j)];
}

// 2 atanh(t) for 0 <= t < 0.18: 2 (t + t^3/3 + t^5/5 + ...); each power is
// off by at most 2 units, each term by 3.
Fix TwoAtanh(const Fix& t, int& terms)
{
    const Fix t2 = Mul(t, t);
    Fix power = t;
    Fix sum = t;
    terms = 1;
    for (std::uint32_t n = 1;; ++n) {
        power = Mul(power, t2);
        if (power.IsZero())
            break;
        sum = Add(sum, DivSmall(power, 2 * n + 1));
        ++terms;
    }
    return MulSmall(sum, 2);
}

bool LnAt(int f, const Parts& p, SoftExt& out)
{
    // x = s * 2^exponent with s in [sqrt(1/2), sqrt(2)]: s = m / 2^q.
    int exponent = p.e - kBias;
    int q = 63;
    constexpr std::uint64_t kSqrt2 = 0xb504f333f9de6484ULL;  // sqrt(2) * 2^63, rounded down
    if (p.m > kSqrt2) {
        q = 64;
        ++exponent;
    }
    // The centre c = j / 64 nearest s (j = 45 .. 91), ln s = ln c + 2 atanh(t)
    // with t = (s - c) / (s + c), |t| < 2^-7: c * 2^q = j * 2^(q - 6) in
    // two words, t bit by bit.
    const int j = static_cast<int>(((p.m >> (q - 7)) + 1) >> 1);
    const auto uj = static_cast<std::uint64_t>(j);
    const std::uint64_t cHi = uj >> (70 - q), cLo = uj << (q - 6);
    const bool tNegative = cHi != 0 || cLo > p.m;
    std::uint64_t numHi = 0, numLo = tNegative ? cLo - p.m : p.m - cLo;
    const std::uint64_t denLo = p.m + cLo;
    const std::uint64_t denHi = cHi + (denLo < cLo ? 1 : 0);
    Fix t = MakeFix(f, 0);
    for (int bit = 32 * f - 1; bit >= 0; --bit) {
        numHi = (numHi << 1) | (numLo >> 63);
        numLo <<= 1;
        if (numHi > denHi || (numHi == denHi && numLo >= denLo)) {
            numHi = numHi - denHi - (numLo < denLo ? 1 : 0);
            numLo -= denLo;
            t.limb[static_cast<std::size_t>(bit / 32)] |= 1U << (bit % 32);
        }
    }
    int terms = 0;
    Fix lnS = TwoAtanh(t, terms);
    if (tNegative)
        lnS = Negate(lnS);
    lnS = Add(lnS, Truncate(LnCentreFinest(j), f));
    const auto magnitude = static_cast<std::uint32_t>(exponent < 0 ? -exponent : exponent);
    Fix lnPower = MulSmall(Ln2(f), magnitude);
    if (exponent < 0)
        lnPower = Negate(lnPower);
    const Fix sum = Add(lnPower, lnS);
    const std::uint32_t eps = 6 * static_cast<std::uint32_t>(terms) + 8 + (magnitude + 1) * (kLn2ErrorUnits + 1) +
        TableErrorUnits(f, kLnTableErrorUnits);
    return RoundIfSure(Abs(sum), eps, 0, sum.Negative(), out);
}

bool ExpAt(int f, const Parts& p, int k, SoftExt& out)
{
    const Fix ln2 = Ln2(f);
    Fix x = FromParts(f, p.m, p.e - kBias);
    if (p.negative)
        x = Negate(x);
    // r = x - k ln 2, brought into [0, ln 2).
    auto kLn2 = [&](int n) {
        const Fix v = MulSmall(ln2, static_cast<std::uint32_t>(n < 0 ? -n : n));
        return n < 0 ? Negate(v) : v;
    };
    Fix r = Sub(x, kLn2(k));
    while (r.Negative()) {
        r = Add(r, ln2);
        --k;
    }
    while (!Sub(r, ln2).Negative()) {
        r = Sub(r, ln2);
        ++k;
    }
    // exp(r) = exp(j / 64) exp(d) with j the top 6 bits of r (j <= 44) and
    // d < 1/64 the rest; exp(d) = 1 + d + d^2/2! + ...; each term off by at
    // most 3 units plus its share of r's error, which the sum at most doubles.
    // The product (both factors below 2) at most doubles the sum's error and
    // the table entry's, and truncates once.
    const auto top = static_cast<std::size_t>(f - 1);
    const int j = static_cast<int>(r.limb[top] >> 26);
    Fix d = r;
    d.limb[top] &= (1U << 26) - 1;
    Fix term = MakeFix(f, 1);
    Fix sum = term;
    std::uint32_t terms = 1;
    for (std::uint32_t n = 1;; ++n) {
        term = DivSmall(Mul(term, d), n);
        if (term.IsZero())
            break;
        sum = Add(sum, term);
        ++terms;
    }
    const Fix value = Mul(sum, Truncate(ExpStepFinest(j), f));
    const auto kMagnitude = static_cast<std::uint32_t>(k < 0 ? -k : k);
    const std::uint32_t rError = 2 + (kMagnitude + 1) * (kLn2ErrorUnits + 1);
    const std::uint32_t sumError = 3 * terms + 8 + 2 * rError;
    const std::uint32_t eps = 2 * sumError + 2 * TableErrorUnits(f, kExpTableErrorUnits) + 1;
    return RoundIfSure(value, eps, k, false, out);
}

}  // namespace

SoftExt soft::Ln(SoftExt x)
{
    const Parts p = Unpack(x);
    if (p.kind == Kind::NaN)
        return PropagateNaN(x, x);
    if (p.kind == Kind::Zero)
        return Infinity(true);
    if (p.negative)
        return DefaultNaN();
    if (p.kind == Kind::Inf)
        return x;
    if (p.e == kBias && p.m == kTop)
        return Zero(false);  // ln 1
    SoftExt r;
    for (int f : kPrecisions)
        if (LnAt(f, p, r))
            return r;
    // The finest precision always answers: it leaves hundreds of bits beyond
    // what the hardest extended argument needs.
    return r;
}

SoftExt soft::Exp(SoftExt x)
{
    const Parts p = Unpack(x);
    if (p.kind == Kind::NaN)
        return PropagateNaN(x, x);
    if (p.kind == Kind::Inf)
        return p.negative ? Zero(false) : x;
    if (p.kind == Kind::Zero)
        return SoftExt(1);
    const int exponent = p.e - kBias;
    if (exponent < -80)
        return SoftExt(1);  // |x| < 2^-80: within a quarter unit of 1
    if (exponent >= 14) {   // |x| >= 16384
        return p.negative ? Zero(false) : Infinity(false);
    }
    // k, the nearest multiple of ln 2 from below, from a double estimate;
    // ExpAt corrects it by one either way.
    const double estimate = static_cast<double>(x) * 1.4426950408889634;
    const int k = static_cast<int>(estimate < 0 ? estimate - 1 : estimate);
    if (k > 16400)
        return Infinity(false);
    if (k < -16500)
        return Zero(false);
    SoftExt r;
    for (int f : kPrecisions)
        if (ExpAt(f, p, k, r))
            return r;
    return r;
}

}  // namespace kv::ext
