#include "calc/numbers.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "calc/extended.h"

namespace kv {
namespace {

using ext::Ext;
using ext::kPow10High;
using ext::kPow10Low;
using ext::kPow10Mid;

// The powers of ten (calc/extended.h) are exact up to 1e27 (5^27 still fits
// in 64 bits), correctly rounded beyond.
constexpr int kExactPow10 = 27;

// ScaleByPow10 beyond 10^27: the power is applied as up to three rounded
// factors (more only for magnitudes far outside the extended range).
Ext ScaleByPow10General(Ext x, std::int64_t k)
{
    const bool up = k > 0;
    std::uint64_t a = up ? static_cast<std::uint64_t>(k) : static_cast<std::uint64_t>(-k);
    auto apply = [up](Ext v, Ext f) { return up ? v * f : v / f; };
    Ext v = x;
    std::uint64_t high = a / 512;
    while (high > 9) {
        v = apply(v, kPow10High[9]);
        high -= 9;
        if (v == 0 || ext::IsInf(v))
            return v;
    }
    v = apply(v, kPow10High[high]);
    v = apply(v, kPow10Mid[(a / 32) % 16]);
    v = apply(v, kPow10Low[a % 32]);
    return v;
}

// "00" "01" ... "99".
constexpr char kTwoDigits[201] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                 "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                 "8081828384858687888990919293949596979899";

// x * 10^k (k > 0) or x / 10^-k (k < 0). Up to 10^27 one exact power and one
// rounding.
inline Ext ScaleByPow10(Ext x, std::int64_t k)
{
    if (k == 0)
        return x;
    if (k > 0 && k <= kExactPow10)
        return x * kPow10Low[k];
    if (k < 0 && k >= -kExactPow10)
        return x / kPow10Low[-k];
    return ScaleByPow10General(x, k);
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Skips the blanks before a number and takes its sign; true for "-".
inline bool TakeSpacesAndSign(const char*& p, const char* end)
{
    while (p != end && *p == ' ')
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    return negative;
}

// The whole grammar from the first character after the sign: any number of
// digits, an exponent, spaces at the end. A mantissa that has grown beyond the
// extended range stays infinite whatever follows, and such a text never reads,
// so it fails there: reading a text of any length costs at most a few thousand
// digits of extended arithmetic.
bool ParseGeneral(const char* p, const char* const end, bool negative, char sep, Ext& out)
{
    // Mantissa digits: exact in 64 bits while they fit, then in extended.
    std::uint64_t m = 0;
    Ext mExt = 0;
    bool wide = false;
    bool took = false;
    std::int64_t fractionDigits = 0;
    // False once the mantissa is infinite.
    auto takeDigit = [&](unsigned d) {
        if (!wide) {
            if (m <= (UINT64_MAX - 9) / 10) {
                m = m * 10 + d;
                return true;
            }
            wide = true;
            mExt = static_cast<Ext>(m);
        }
        mExt = mExt * 10;
        mExt = mExt + static_cast<Ext>(d);
        return !ext::IsInf(mExt);
    };
    while (p != end && IsDigit(*p)) {
        if (!takeDigit(static_cast<unsigned>(*p - '0')))
            return false;
        took = true;
        ++p;
    }
    if (p != end && *p == sep) {
        took = true;
        ++p;
        while (p != end && IsDigit(*p)) {
            if (!takeDigit(static_cast<unsigned>(*p - '0')))
                return false;
            ++fractionDigits;
            ++p;
        }
    }
    if (!took)
        return false;

    std::int64_t exponent = 0;
    if (p != end && (*p == 'E' || *p == 'e')) {
        ++p;
        bool expNegative = false;
        if (p != end && (*p == '+' || *p == '-')) {
            expNegative = *p == '-';
            ++p;
        }
        while (p != end && IsDigit(*p) && exponent < 500) {
            exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (expNegative)
            exponent = -exponent;
    }
    while (p != end && *p == ' ')
        ++p;
    if (p != end)
        return false;

    Ext value = wide ? mExt : static_cast<Ext>(m);
    if (value != 0) {
        value = ScaleByPow10(value, exponent - fractionDigits);
        if (ext::IsInf(value))
            return false;
    }
    out = negative ? -value : value;
    return true;
}

// The common case first: [spaces][sign]digits[sep digits] with at most 19
// digits in all, so that M is exact in 64 bits and one division by an exact
// power of ten gives the value. Anything else (more digits, an exponent,
// trailing spaces) goes on from the sign to ParseGeneral, which gives the same
// value for the texts both accept.
inline bool ParseImpl(std::string_view t, char sep, Ext& out)
{
    constexpr std::ptrdiff_t kFastDigits = 19;
    const char* p = t.data();
    const char* const end = p + t.size();
    const bool negative = TakeSpacesAndSign(p, end);
    const char* const afterSign = p;
    // At most one digit more than fits: a twentieth leaves p on a digit,
    // which sends the text to the general path.
    std::uint64_t m = 0;
    std::ptrdiff_t digits = 0;
    for (; p != end && digits <= kFastDigits; ++p, ++digits) {
        const unsigned d = static_cast<unsigned char>(*p) - unsigned('0');
        if (d > 9)
            break;
        m = m * 10 + d;
    }
    std::ptrdiff_t fraction = 0;
    bool took = digits != 0;
    if (p != end && *p == sep) {
        took = true;
        ++p;
        for (; p != end && digits <= kFastDigits; ++p, ++digits, ++fraction) {
            const unsigned d = static_cast<unsigned char>(*p) - unsigned('0');
            if (d > 9)
                break;
            m = m * 10 + d;
        }
    }
    if (p != end || digits > kFastDigits) [[unlikely]] {
        if (!took)
            return false;
        return ParseGeneral(afterSign, end, negative, sep, out);
    }
    if (!took)
        return false;
    Ext value = static_cast<Ext>(m);
    if (fraction != 0)
        value = value / kPow10Low[fraction];
    out = negative ? -value : value;
    return true;
}

// 10^digit as RoundToDigits uses it, for every signed 8-bit digit.
struct RoundFactors {
    std::array<double, 256> f{};
    RoundFactors()
    {
        for (int digit = -128; digit <= 127; ++digit) {
            const int e = digit < 0 ? -digit : digit;
            // 10^e by repeated squaring, in extended.
            Ext result = 1, base = 10;
            for (int n = e; n != 0; n >>= 1) {
                if (n & 1)
                    result *= base;
                base *= base;
            }
            f[static_cast<std::size_t>(digit + 128)] = static_cast<double>(digit < 0 ? Ext(1) / result : result);
        }
    }
};

const RoundFactors kRoundFactors;

}  // namespace

bool TryParseNumber(std::string_view text, char decimalSeparator, Ext& value)
{
    return ParseImpl(text, decimalSeparator, value);
}

Ext ParseNumber(std::string_view text, char decimalSeparator)
{
    Ext v;
    if (!ParseImpl(text, decimalSeparator, v)) [[unlikely]]
        throw ConversionError::NotFloat(text);
    return v;
}

std::int32_t ParseInteger(std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = TakeSpacesAndSign(p, end);
    if (p == end)
        throw ConversionError::NotInteger(text);
    std::int64_t v = 0;
    for (; p != end; ++p) {
        if (!IsDigit(*p))
            throw ConversionError::NotInteger(text);
        v = v * 10 + (*p - '0');
        if (v > 2147483648LL)
            throw ConversionError::NotInteger(text);
    }
    if (negative)
        v = -v;
    if (v > 2147483647LL)
        throw ConversionError::NotInteger(text);
    return static_cast<std::int32_t>(v);
}

std::string FormatNumber(Ext value, char decimalSeparator)
{
    if (ext::IsNan(value)) [[unlikely]]
        throw InvalidOperation();
    if (ext::IsInf(value)) [[unlikely]]
        throw Overflow();
    if (value == 0 || ext::IsSubnormal(value))
        return "0";

    const bool negative = ext::SignBit(value);
    const Ext x = negative ? -value : value;

    // Estimate floor(log10 x) from the binary exponent (exact or one too high,
    // so the scaled value stays below 2^63), then correct it so
    // that x * 10^(17 - e10), rounded, has exactly 18 digits.
    int e2 = ext::BinaryExponent(x);  // x = f * 2^e2, 0.5 <= f < 1
    // floor(e2 * log10 2), exact for every exponent of the extended range.
    int e10 = static_cast<int>((static_cast<std::int64_t>(e2) * 1292913986LL) >> 32);
    constexpr std::int64_t kLow = 100000000000000000LL;    // 10^17
    constexpr std::int64_t kHigh = 1000000000000000000LL;  // 10^18
    std::int64_t n = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const Ext scaled = ScaleByPow10(x, 17 - e10);
        n = ext::NearestInt64(scaled);
        if (n >= kHigh)
            ++e10;
        else if (n < kLow)
            --e10;
        else
            break;
    }
    int P = e10 + 1;  // x = 0.d1d2... * 10^P

    // 18 digits to 15: the 16th digit decides, carries run to the left.
    std::uint64_t q = static_cast<std::uint64_t>(n / 1000);
    if (n % 1000 >= 500) {
        ++q;
        if (q == 1000000000000000ULL) {
            q = 100000000000000ULL;
            ++P;
        }
    }
    // Fifteen digits as 7 + 8, two at a time.
    char digits[16];
    auto high = static_cast<std::uint32_t>(q / 100000000);
    auto low = static_cast<std::uint32_t>(q % 100000000);
    for (int i = 14; i >= 8; i -= 2) {
        std::memcpy(digits + i - 1, kTwoDigits + 2 * (low % 100), 2);
        low /= 100;
    }
    for (int i = 6; i >= 1; i -= 2) {
        std::memcpy(digits + i - 1, kTwoDigits + 2 * (high % 100), 2);
        high /= 100;
    }
    digits[0] = static_cast<char>('0' + high);
    int count = 15;
    while (count > 1 && digits[count - 1] == '0')
        --count;

    char buf[48];
    int len = 0;
    if (negative)
        buf[len++] = '-';
    if (P > 15 || P < -3) {
        buf[len++] = digits[0];
        if (count > 1) {
            buf[len++] = decimalSeparator;
            std::memcpy(buf + len, digits + 1, static_cast<std::size_t>(count - 1));
            len += count - 1;
        }
        buf[len++] = 'E';
        int e = P - 1;
        if (e < 0) {
            buf[len++] = '-';
            e = -e;
        }
        char eb[8];
        int el = 0;
        do {
            eb[el++] = static_cast<char>('0' + e % 10);
            e /= 10;
        } while (e != 0);
        while (el > 0)
            buf[len++] = eb[--el];
    } else if (P <= 0) {
        buf[len++] = '0';
        buf[len++] = decimalSeparator;
        for (int i = 0; i < -P; ++i)
            buf[len++] = '0';
        std::memcpy(buf + len, digits, static_cast<std::size_t>(count));
        len += count;
    } else {
        for (int i = 0; i < P; ++i)
            buf[len++] = i < count ? digits[i] : '0';
        if (count > P) {
            buf[len++] = decimalSeparator;
            std::memcpy(buf + len, digits + P, static_cast<std::size_t>(count - P));
            len += count - P;
        }
    }
    return std::string(buf, static_cast<std::size_t>(len));
}

std::string FormatInteger(std::int32_t value)
{
    char buf[12];
    int len = 0;
    std::int64_t v = value;
    const bool negative = v < 0;
    if (negative)
        v = -v;
    do {
        buf[len++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    std::string s;
    s.reserve(static_cast<std::size_t>(len) + 1);
    if (negative)
        s += '-';
    while (len > 0)
        s += buf[--len];
    return s;
}

std::int64_t RoundToInteger(Ext value)
{
    if (ext::IsNan(value)) [[unlikely]]
        throw InvalidOperation();
    const Ext r = ext::Rint(value);
    const Ext kTwo63 = 9223372036854775808.0;
    if (r < -kTwo63 || r >= kTwo63) [[unlikely]]
        throw InvalidOperation();
    return ext::IntegralToInt64(r);
}

double RoundToDigits(double value, std::int8_t digit)
{
    const double f = kRoundFactors.f[static_cast<std::size_t>(digit + 128)];
    const Ext q = ext::Div(static_cast<Ext>(value), static_cast<Ext>(f));
    const std::int64_t n = RoundToInteger(q);
    return ext::ToDouble(ext::Mul(static_cast<Ext>(n), static_cast<Ext>(f)));
}

std::string ReplaceAll(std::string_view text, std::string_view oldPattern, std::string_view newPattern)
{
    if (oldPattern.empty())
        return std::string(text);
    std::string out;
    std::size_t pos = 0;
    std::size_t hit = text.find(oldPattern);
    if (hit == std::string_view::npos)
        return std::string(text);
    out.reserve(text.size());
    while (hit != std::string_view::npos) {
        out.append(text, pos, hit - pos);
        out.append(newPattern);
        pos = hit + oldPattern.size();
        hit = text.find(oldPattern, pos);
    }
    out.append(text, pos);
    return out;
}

}  // namespace kv
