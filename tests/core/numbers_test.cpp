// Numbers as text: reading, writing, rounding, replacing, the error messages
// and the checked extended arithmetic they rest on.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "calc/errors.h"
#include "calc/extended.h"
#include "calc/numbers.h"
#include "tests/ext_literal.h"

namespace {

using kv::ConversionError;
using kv::ext::Ext;

// The message of the error a text raises; empty when it reads.
std::string ParseError(std::string_view text, char sep)
{
    try {
        (void)kv::ParseNumber(text, sep);
    } catch (const ConversionError& e) {
        return e.what();
    }
    return {};
}

std::string NotFloat(std::string_view text)
{
    return "'" + std::string(text) + "' is not a valid floating point value";
}

// ---------------------------------------------------------------------------
// Reading numbers

struct ReadCase {
    const char* text;
    char sep;
    Ext expected;
};

TEST(ParseNumber, ReadsTheAcceptedForms)
{
    const ReadCase cases[] = {
        {" 12.5 ", '.', 12.5_x},
        {" 12,5 ", ',', 12.5_x},
        {"12.5", '.', 12.5_x},
        {"   7", '.', 7.0_x},
        {"7   ", '.', 7.0_x},
        {"+7", '.', 7.0_x},
        {"-7", '.', -7.0_x},
        {"1e3", '.', 1000.0_x},
        {"1E3", ',', 1000.0_x},
        {"2.5E-3", '.', 0.0025_x},
        {"2,5E-3", ',', 0.0025_x},
        {"2.5e+3", '.', 2500.0_x},
        {"1E", '.', 1.0_x},
        {"1E-", '.', 1.0_x},
        {"1e+", '.', 1.0_x},
        {"5.", '.', 5.0_x},
        {"5,", ',', 5.0_x},
        {".5", '.', 0.5_x},
        {",5", ',', 0.5_x},
        {"-.5", '.', -0.5_x},
        {".E7", '.', 0.0_x},
        {"0012.50", '.', 12.5_x},
        {"0.1", '.', 0.1_x},
        {"0,1", ',', 0.1_x},
        {"0.3", '.', 0.3_x},
        {"3.14159265358979323", '.', 3.14159265358979323_x},
        {"123456789012345678", '.', 123456789012345678.0_x},
        {"9999999999999999999", '.', 9999999999999999999.0_x},
        {"18446744073709551615", '.', 18446744073709551615.0_x},
        {"0.000015", '.', 0.000015_x},
        {"1E00000000000000000003", '.', 1000.0_x},
        {"1E0500", '.', 1e500_x},
        {"1E700", '.', 1e700_x},
        {"1E-700", '.', 1e-700_x},
        {"1E-4999", '.', 0.0_x},
        {"-1E-4999", '.', -0.0_x},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\" sep '" + c.sep + "'");
        const Ext v = kv::ParseNumber(c.text, c.sep);
        EXPECT_EQ(v, c.expected);
        EXPECT_EQ(kv::ext::SignBit(v), kv::ext::SignBit(c.expected));
    }
}

TEST(ParseNumber, SeparatorAloneReadsAsZero)
{
    for (const char* text : {".", " . ", "+.", "-."}) {
        SCOPED_TRACE(text);
        const Ext v = kv::ParseNumber(text, '.');
        EXPECT_EQ(v, 0.0_x);
        EXPECT_EQ(kv::FormatNumber(v, '.'), "0");
    }
    EXPECT_TRUE(kv::ext::SignBit(kv::ParseNumber("-.", '.')));
    EXPECT_EQ(kv::ParseNumber(",", ','), 0.0_x);
}

TEST(ParseNumber, RejectsEverythingElseWithTheWholeText)
{
    struct Case {
        const char* text;
        char sep;
    };
    // clang-format off
    const Case cases[] = {
        {"", '.'},        {" ", '.'},        {"-", '.'},         {"+", '.'},
        {"\t1", '.'},     {"1\t", '.'},      {"1 000", '.'},     {"1.5.2", '.'},
        {"12,5", '.'},    {"12.5", ','},     {" 12,5 ", '.'},    {"1,000.5", '.'},
        {"1'000", '.'},   {"5 m", '.'},      {"5м", '.'},        {"E5", '.'},
        {".E", ','},      {"--1", '.'},      {"+-1", '.'},       {"- 1", '.'},
        {"1-", '.'},      {"1E1.5", '.'},    {"1E--1", '.'},     {"1E 5", '.'},
        {"1EE5", '.'},    {"0x10", '.'},     {"inf", '.'},       {"nan", '.'},
        {"1e5000", '.'},  {"1E-5000", '.'},  {"0E5000", '.'},    {"1E4933", '.'},
        {"-1E4933", '.'}, {"1E4999", '.'},   {"1\n", '.'},       {"\xC2\xA0" "1", '.'},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\" sep '" + c.sep + "'");
        EXPECT_EQ(ParseError(c.text, c.sep), NotFloat(c.text));
    }
    // The empty text shows as two apostrophes.
    EXPECT_EQ(ParseError("", '.'), "'' is not a valid floating point value");
    // A NUL inside the text does not end it.
    // clang-format off
    EXPECT_THROW((void)kv::ParseNumber(std::string_view("1\0" "2", 3), '.'), ConversionError);
    // clang-format on
}

TEST(ParseNumber, ExtendedRangeLimits)
{
    // The largest power of ten in range reads; the next one does not.
    const Ext top = kv::ParseNumber("1E4932", '.');
    EXPECT_TRUE(kvtest::IsFinite(top));
    EXPECT_EQ(kv::FormatNumber(top, '.'), "1E4932");
    EXPECT_EQ(kv::FormatNumber(kv::ParseNumber("1.18973149535723E4932", '.'), '.'), "1.18973149535723E4932");
    EXPECT_FALSE(ParseError("1.18973149535724E4932", '.').empty());

    // Below the normal range: a denormal, then zero; never an error.
    const Ext tiny = kv::ParseNumber("1E-4940", '.');
    EXPECT_EQ(kv::ext::IsSubnormal(tiny), true);
    EXPECT_NEAR(static_cast<double>(tiny / 1e-4940_x), 1.0, 1e-6);
    EXPECT_EQ(kv::ParseNumber("1E-4951", '.'), 0.0_x);
    EXPECT_EQ(kv::ParseNumber("4E-4951", '.'), kvtest::TrueMin());
}

TEST(ParseNumber, LongDigitStrings)
{
    // More digits than the significand holds: every digit still counts, each
    // step rounded, so the value stays close to the decimal one.
    const std::string zeros(4931, '0');
    EXPECT_NEAR(static_cast<double>(kv::ParseNumber("1" + zeros, '.') / 1e4931_x), 1.0, 1e-15);
    EXPECT_EQ(kv::ParseNumber("0." + zeros + "1E4932", '.'), 1.0_x);
    EXPECT_EQ(kv::ParseNumber("0." + std::string(6000, '0') + "1", '.'), 0.0_x);

    const Ext third = kv::ParseNumber("0." + std::string(40, '3'), '.');
    EXPECT_LE(kv::ext::Abs(third - 1.0_x / 3.0_x), 2 * kvtest::Epsilon());
    // A mantissa that no longer fits the extended range fails like any other
    // value beyond it.
    const std::string nines(5000, '9');
    EXPECT_EQ(ParseError(nines, '.'), NotFloat(nines));
    EXPECT_EQ(ParseError(nines + "E-100", '.'), NotFloat(nines + "E-100"));
}

// Megabytes of text (a hostile design table line) read as short texts do.
TEST(ParseNumber, TextsOfMegabytes)
{
    const std::size_t n = 4u << 20;
    const std::string blanks(n, ' ');
    const std::string zeros(n, '0');
    EXPECT_EQ(kv::ParseNumber(blanks + "-" + zeros + "2,5" + blanks, ','), -2.5_x);
    EXPECT_EQ(kv::ParseNumber("1E" + zeros + "5", '.'), 100000.0_x);
    EXPECT_EQ(kv::ParseNumber("0." + zeros + "1", '.'), 0.0_x);
    Ext v = 0;
    EXPECT_FALSE(kv::TryParseNumber("1" + zeros, '.', v));
    EXPECT_FALSE(kv::TryParseNumber(std::string(n, '7') + "x", '.', v));
    EXPECT_FALSE(kv::TryParseNumber(blanks + "x", '.', v));
    const std::string nines(n, '9');
    EXPECT_EQ(ParseError(nines, '.'), NotFloat(nines));
    EXPECT_EQ(kv::ParseInteger(blanks + "+" + zeros + "7"), 7);
}

TEST(ParseNumber, TryParseAgrees)
{
    Ext v = 42;
    EXPECT_TRUE(kv::TryParseNumber(" 2,5E-3 ", ',', v));
    EXPECT_EQ(v, 0.0025_x);
    v = 42;
    EXPECT_FALSE(kv::TryParseNumber("2.5", ',', v));
    EXPECT_FALSE(kv::TryParseNumber("", '.', v));
    EXPECT_FALSE(kv::TryParseNumber("1E4933", '.', v));
}

// ---------------------------------------------------------------------------
// Reading integers

TEST(ParseInteger, Accepted)
{
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"100", 100},
        {" 100", 100},
        {"   -5", -5},
        {"+7", 7},
        {"-0", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"00000000000000000002147483647", 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kv::ParseInteger(c.text), c.expected);
    }
}

TEST(ParseInteger, RejectedWithTheWholeText)
{
    for (const char* text : {"", " ", "+", "-", "100 ", "100.0", "100,0", "1e2", "1E", "\t100", "1 000", "--1", "+-1",
             "- 1", "2147483648", "-2147483649", "99999999999999999999", "0x10", "12a"}) {
        SCOPED_TRACE(text);
        try {
            (void)kv::ParseInteger(text);
            ADD_FAILURE() << "accepted";
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

TEST(FormatInteger, PlainDigits)
{
    EXPECT_EQ(kv::FormatInteger(0), "0");
    EXPECT_EQ(kv::FormatInteger(7), "7");
    EXPECT_EQ(kv::FormatInteger(21), "21");
    EXPECT_EQ(kv::FormatInteger(-45), "-45");
    EXPECT_EQ(kv::FormatInteger(1000000), "1000000");
    EXPECT_EQ(kv::FormatInteger(INT32_MAX), "2147483647");
    EXPECT_EQ(kv::FormatInteger(INT32_MIN), "-2147483648");
}

// ---------------------------------------------------------------------------
// Writing numbers

struct WriteCase {
    Ext value;
    const char* text;  // with "." as the separator
};

TEST(FormatNumber, GeneralFormWithFifteenDigits)
{
    const WriteCase cases[] = {
        {0.0_x, "0"},
        {-0.0_x, "0"},
        {6, "6"},
        {48, "48"},
        {-6, "-6"},
        {1500, "1500"},
        {12.5_x, "12.5"},
        {-0.5_x, "-0.5"},
        {0.1_x, "0.1"},
        {0.0001_x, "0.0001"},
        {-0.0001_x, "-0.0001"},
        {0.000123456_x, "0.000123456"},
        {0.00001_x, "1E-5"},
        {0.00004_x, "4E-5"},
        {-0.000099_x, "-9.9E-5"},
        {0.00009999999999999999_x, "0.0001"},  // rounds up into the plain form
        {0.000099999999999999_x, "9.9999999999999E-5"},
        {1e15_x, "1E15"},
        {-1e15_x, "-1E15"},
        {999999999999999.0_x, "999999999999999"},
        {123456789012345.0_x, "123456789012345"},
        {999999999999999.5_x, "1E15"},  // the carry leaves the plain range
        {9999999999999999.0_x, "1E16"},
        {1.5e20_x, "1.5E20"},
        {123456789012345678.0_x, "1.23456789012346E17"},
        {1e100_x, "1E100"},
        {1.25e-100_x, "1.25E-100"},
        {0.1234567890123455_x, "0.123456789012346"},  // 16th digit 5 rounds up
        {0.12345678901234549_x, "0.123456789012345"},
        {1.000000000000005_x, "1.00000000000001"},
        {1.0000000000000049_x, "1"},
        // Eighteen digits first, then fifteen: ...4999 becomes ...500 and rounds up.
        {1.000000000000004999_x, "1.00000000000001"},
        {1.0000000000000044999_x, "1"},
        {123456789012345499.5_x, "1.23456789012346E17"},  // to nearest at 18 digits, not cut
        {123456789012345499.25_x, "1.23456789012345E17"},
        {0.9999999999999995_x, "1"},
        {99.99999999999995_x, "100"},
        {kvtest::MaxExt(), "1.18973149535723E4932"},
        {-kvtest::MaxExt(), "-1.18973149535723E4932"},
        {kvtest::MinNormal(), "3.36210314311209E-4932"},
        {kvtest::MinNormal() / 2, "0"},
        {-kvtest::TrueMin(), "0"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kv::FormatNumber(c.value, '.'), c.text);
        std::string comma = c.text;
        for (char& ch : comma)
            if (ch == '.')
                ch = ',';
        EXPECT_EQ(kv::FormatNumber(c.value, ','), comma);
    }
}

TEST(FormatNumber, QuotientsShowFifteenDigits)
{
    EXPECT_EQ(kv::FormatNumber(kv::ext::Div(2, 3), '.'), "0.666666666666667");
    EXPECT_EQ(kv::FormatNumber(kv::ext::Div(100, 3), '.'), "33.3333333333333");
    EXPECT_EQ(kv::FormatNumber(kv::ext::Div(-1, 7), ','), "-0,142857142857143");
    EXPECT_EQ(kv::FormatNumber(kv::ext::Div(1, 3e7_x), '.'), "3.33333333333333E-8");
}

TEST(FormatNumber, InfinityAndNaNNeverBecomeText)
{
    EXPECT_THROW((void)kv::FormatNumber(std::numeric_limits<Ext>::infinity(), '.'), kv::Overflow);
    EXPECT_THROW((void)kv::FormatNumber(-std::numeric_limits<Ext>::infinity(), '.'), kv::Overflow);
    EXPECT_THROW((void)kv::FormatNumber(std::numeric_limits<Ext>::quiet_NaN(), '.'), kv::InvalidOperation);
}

// ---------------------------------------------------------------------------
// Rounding

TEST(RoundToDigits, ToDecimals)
{
    // The result is n * F narrowed to double, which need not be the double
    // nearest to the decimal: what it must be is the text it is written as.
    struct Case {
        double value;
        std::int8_t digit;
        const char* written;
    };
    const Case cases[] = {
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {-2.5, 0, "-2"},
        {-3.5, 0, "-4"},
        {2.4999999999999996, 0, "2"},
        {7.0, 0, "7"},
        // Exactly representable halfway values go toward zero: the factor
        // lies slightly above the decimal power.
        {0.125, -2, "0.12"},
        {0.375, -2, "0.37"},
        {-0.125, -2, "-0.12"},
        {0.5625, -3, "0.562"},
        {0.0625, -3, "0.062"},
        {0.046875, -5, "0.04687"},
        {-0.046875, -5, "-0.04687"},
        // Ordinary values.
        {3.14159, -2, "3.14"},
        {2.71828, -2, "2.72"},
        {1234.56789, -3, "1234.568"},
        {0.123456, -5, "0.12346"},
        {-0.123456, -5, "-0.12346"},
        {0.000015, -5, "1E-5"},
        {0.0000049, -5, "0"},
        {-0.0000049, -5, "0"},
        {1e-300, -5, "0"},
        {9.99999, -5, "9.99999"},
        {9.999995, -5, "9.99999"},  // 9.99999500000000002 / F lies below the half
        {9.9999951, -5, "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " at " << int(c.digit));
        EXPECT_EQ(kv::FormatNumber(kv::RoundToDigits(c.value, c.digit), '.'), c.written);
    }
    // The halfway values, and the integers, are exactly these doubles.
    EXPECT_EQ(kv::RoundToDigits(2.5, 0), 2.0);
    EXPECT_EQ(kv::RoundToDigits(3.5, 0), 4.0);
    EXPECT_EQ(kv::RoundToDigits(-2.5, 0), -2.0);
    EXPECT_EQ(kv::RoundToDigits(0.125, -2), 0.12);
    EXPECT_EQ(kv::RoundToDigits(0.375, -2), 0.37);
    EXPECT_EQ(kv::RoundToDigits(0.046875, -5), 0.04687);
}

TEST(RoundToDigits, AsWritten)
{
    EXPECT_EQ(kv::FormatNumber(kv::RoundToDigits(0.123456, -5), '.'), "0.12346");
    const double parsed = kv::ext::ToDouble(kv::ParseNumber("0.000015", '.'));
    EXPECT_EQ(kv::FormatNumber(kv::RoundToDigits(parsed, -5), '.'), "1E-5");
    EXPECT_EQ(kv::FormatNumber(kv::RoundToDigits(0.0000049, -5), '.'), "0");
    EXPECT_EQ(kv::FormatNumber(kv::RoundToDigits(1234.56789, -3), ','), "1234,568");
    EXPECT_EQ(kv::FormatNumber(kv::RoundToDigits(98.7654, -2), '.'), "98.77");
    EXPECT_EQ(kv::FormatNumber(kv::RoundToDigits(0.1 + 0.2, -5), '.'), "0.3");
    // Up to 10^10 a value rounded to k decimals shows at most k of them.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mag(-4.0, 10.0);
    for (int i = 0; i < 20000; ++i) {
        const double x = std::pow(10.0, mag(rng));
        for (std::int8_t digit : {std::int8_t(-5), std::int8_t(-3), std::int8_t(-2), std::int8_t(0)}) {
            const double r = kv::RoundToDigits(x, digit);
            if (r < 0.0001)
                continue;
            const std::string text = kv::FormatNumber(r, '.');
            const auto dot = text.find('.');
            const std::size_t decimals = dot == std::string::npos ? 0 : text.size() - dot - 1;
            ASSERT_LE(decimals, static_cast<std::size_t>(-digit)) << x << " -> " << text;
            ASSERT_EQ(text.find('E'), std::string::npos) << text;
            if (dot != std::string::npos) {
                ASSERT_NE(text.back(), '0') << text;
            }
        }
    }
}

TEST(RoundToDigits, OutsideTheIntegerRangeIsInvalid)
{
    EXPECT_THROW((void)kv::RoundToDigits(1e300, -5), kv::InvalidOperation);
    EXPECT_THROW((void)kv::RoundToDigits(1e15, -5), kv::InvalidOperation);  // 1e20 quotient
    EXPECT_THROW((void)kv::RoundToDigits(9.3e18, 0), kv::InvalidOperation);
    EXPECT_EQ(kv::RoundToDigits(-9223372036854775808.0, 0), -9223372036854775808.0);
    EXPECT_THROW((void)kv::RoundToDigits(std::numeric_limits<double>::infinity(), 0), kv::Overflow);
    EXPECT_THROW((void)kv::RoundToDigits(std::numeric_limits<double>::quiet_NaN(), 0), kv::InvalidOperation);
}

TEST(RoundToInteger, NearestTiesToEven)
{
    struct Case {
        Ext value;
        std::int64_t expected;
    };
    const Case cases[] = {
        {6.5_x, 6},
        {7.5_x, 8},
        {-2.5_x, -2},
        {-3.5_x, -4},
        {0.5_x, 0},
        {-0.5_x, 0},
        {1.5_x, 2},
        {kvtest::NextToward(0.5_x, 0.0_x), 0},
        {kvtest::NextToward(2.5_x, 3.0_x), 3},
        {kvtest::NextToward(-2.5_x, -3.0_x), -3},
        {12.4999_x, 12},
        {-7.6_x, -8},
        {9223372036854775807.0_x, INT64_MAX},
        {-9223372036854775808.0_x, INT64_MIN},
        {9223372036854775806.5_x, 9223372036854775806},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value);
        EXPECT_EQ(kv::RoundToInteger(c.value), c.expected);
    }
}

TEST(RoundToInteger, OutsideTheRangeIsInvalid)
{
    const Ext inf = std::numeric_limits<Ext>::infinity();
    for (Ext v : {9223372036854775808.0_x, 9223372036854775807.5_x, -9223372036854775809.0_x, 1e30_x, -1e30_x, inf,
             -inf, std::numeric_limits<Ext>::quiet_NaN()}) {
        SCOPED_TRACE(testing::Message() << v);
        EXPECT_THROW((void)kv::RoundToInteger(v), kv::InvalidOperation);
    }
}

// ---------------------------------------------------------------------------
// Replacing

TEST(ReplaceAll, EveryOccurrenceLeftToRight)
{
    struct Case {
        const char* text;
        const char* oldPattern;
        const char* newPattern;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        {"1,5", ",", ".", "1.5"},
        {"1,5,2", ",", ".", "1.5.2"},
        {"1.5", ",", ".", "1.5"},
        {"", ",", ".", ""},
        {",,,", ",", ".", "..."},
        {"aaa", "aa", "b", "ba"},       // no overlaps
        {"aba", "a", "aa", "aabaa"},    // the replacement is not scanned again
        {"a-b-c", "-", "", "abc"},
        {"x,y", ",", ", ", "x, y"},
        {"abc", "", "x", "abc"},        // an empty pattern changes nothing
        {"0,5 м", ",", ".", "0.5 м"},
        {"AbA", "a", "x", "AbA"},       // exact comparison
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.oldPattern);
        EXPECT_EQ(kv::ReplaceAll(c.text, c.oldPattern, c.newPattern), c.expected);
    }
}

TEST(ReplaceAll, NormalisingAFieldToTheSeparator)
{
    // Every "," and then every "." becomes the separator, whichever it is.
    for (char sep : {'.', ','}) {
        const std::string s(1, sep);
        for (const char* field : {"1,5", "1.5"}) {
            const std::string text = kv::ReplaceAll(kv::ReplaceAll(field, ",", s), ".", s);
            EXPECT_EQ(kv::ParseNumber(text, sep), 1.5_x) << field << " sep " << sep;
        }
    }
}

// ---------------------------------------------------------------------------
// Errors

TEST(Errors, MessagesAndHierarchy)
{
    EXPECT_STREQ(kv::InvalidOperation().what(), "Invalid floating point operation");
    EXPECT_STREQ(kv::DivisionByZero().what(), "Floating point division by zero");
    EXPECT_STREQ(kv::Overflow().what(), "Floating point overflow");
    EXPECT_STREQ(ConversionError::NotFloat(" 1,5 ").what(), "' 1,5 ' is not a valid floating point value");
    EXPECT_STREQ(ConversionError::NotInteger("x").what(), "'x' is not a valid integer value");

    // Every one of them stops a command through the same root.
    EXPECT_THROW((void)kv::ParseNumber("x", '.'), kv::Error);
    EXPECT_THROW((void)kv::ParseInteger("x"), std::runtime_error);
    EXPECT_THROW((void)kv::ext::Div(1, 0), kv::ArithmeticError);
    EXPECT_THROW((void)kv::ext::Div(1, 0), kv::Error);

    // The error box ends them with a full stop.
    EXPECT_EQ(kv::ErrorBoxText(ConversionError::NotFloat("").what()), "'' is not a valid floating point value.");
    EXPECT_EQ(kv::ErrorBoxText(kv::Overflow().what()), "Floating point overflow.");
}

// ---------------------------------------------------------------------------
// Checked extended arithmetic

template <class E, class F> void ExpectError(F f, const char* what)
{
    try {
        (void)f();
        ADD_FAILURE() << "no error, expected " << what;
    } catch (const E& e) {
        EXPECT_STREQ(e.what(), what);
    }
}

TEST(Extended, InvalidOperation)
{
    const char* msg = "Invalid floating point operation";
    ExpectError<kv::InvalidOperation>([] { return kv::ext::Sqrt(-1); }, msg);
    ExpectError<kv::InvalidOperation>([] { return kv::ext::Sqrt(-kvtest::TrueMin()); }, msg);
    ExpectError<kv::InvalidOperation>([] { return kv::ext::Ln(-1); }, msg);
    ExpectError<kv::InvalidOperation>([] { return kv::ext::Ln(-kvtest::MaxExt()); }, msg);
    ExpectError<kv::InvalidOperation>([] { return kv::ext::Div(0, 0); }, msg);
    ExpectError<kv::InvalidOperation>([] { return kv::ext::Div(-0.0_x, 0); }, msg);
    ExpectError<kv::InvalidOperation>([] { return kv::RoundToInteger(1e19_x); }, msg);
    // A NaN never passes a helper.
    const Ext nan = std::numeric_limits<Ext>::quiet_NaN();
    ExpectError<kv::InvalidOperation>([&] { return kv::ext::Add(nan, 1); }, msg);
    ExpectError<kv::InvalidOperation>([&] { return kv::ext::Sqrt(nan); }, msg);
    ExpectError<kv::InvalidOperation>([&] { return kv::ext::Ln(nan); }, msg);
    ExpectError<kv::InvalidOperation>([&] { return kv::ext::Exp(nan); }, msg);
    ExpectError<kv::InvalidOperation>([&] { return kv::ext::ToDouble(nan); }, msg);
}

TEST(Extended, DivisionByZero)
{
    const char* msg = "Floating point division by zero";
    ExpectError<kv::DivisionByZero>([] { return kv::ext::Div(1, 0); }, msg);
    ExpectError<kv::DivisionByZero>([] { return kv::ext::Div(-1, 0); }, msg);
    ExpectError<kv::DivisionByZero>([] { return kv::ext::Div(kvtest::TrueMin(), -0.0_x); }, msg);
    ExpectError<kv::DivisionByZero>([] { return kv::ext::Ln(0); }, msg);
    ExpectError<kv::DivisionByZero>([] { return kv::ext::Ln(-0.0_x); }, msg);
}

TEST(Extended, Overflow)
{
    const char* msg = "Floating point overflow";
    ExpectError<kv::Overflow>([] { return kv::ext::Add(kvtest::MaxExt(), kvtest::MaxExt()); }, msg);
    ExpectError<kv::Overflow>([] { return kv::ext::Sub(-kvtest::MaxExt(), kvtest::MaxExt()); }, msg);
    ExpectError<kv::Overflow>([] { return kv::ext::Mul(1e3000_x, -1e3000_x); }, msg);
    ExpectError<kv::Overflow>([] { return kv::ext::Div(1e4000_x, 1e-4000_x); }, msg);
    ExpectError<kv::Overflow>([] { return kv::ext::Div(kvtest::MaxExt(), 0.5_x); }, msg);
    ExpectError<kv::Overflow>([] { return kv::ext::Exp(11357); }, msg);
    ExpectError<kv::Overflow>([] { return kv::ext::ToDouble(1e309_x); }, msg);
    ExpectError<kv::Overflow>([] { return kv::ext::ToDouble(-1e309_x); }, msg);
    // Halfway above the largest double rounds to the even neighbour, 2^1024.
    const Ext halfUlp = kv::ext::Ldexp(1, 970);
    ExpectError<kv::Overflow>([&] { return kv::ext::ToDouble(static_cast<Ext>(DBL_MAX) + halfUlp); }, msg);
    EXPECT_EQ(kv::ext::ToDouble(static_cast<Ext>(DBL_MAX) + halfUlp / 2), DBL_MAX);
}

TEST(Extended, UnderflowIsNoError)
{
    EXPECT_EQ(kv::ext::Mul(1e-3000_x, 1e-3000_x), 0.0_x);
    EXPECT_EQ(kv::ext::Div(1e-4000_x, 1e4000_x), 0.0_x);
    EXPECT_EQ(kv::ext::Sub(kvtest::MinNormal(), kvtest::MinNormal() * 1.5_x), -kvtest::MinNormal() / 2);
    EXPECT_EQ(kv::ext::IsSubnormal(kv::ext::Mul(kvtest::MinNormal(), 0.25_x)), true);
    EXPECT_EQ(kv::ext::Exp(-12000), 0.0_x);
    EXPECT_EQ(kv::ext::IsSubnormal(kv::ext::Exp(-11390)), true);
    EXPECT_EQ(kv::ext::ToDouble(1e-400_x), 0.0);
    EXPECT_EQ(std::fpclassify(kv::ext::ToDouble(1e-310_x)), FP_SUBNORMAL);
    EXPECT_EQ(kv::ext::Sqrt(kv::ext::Ldexp(1, -16444)), kv::ext::Ldexp(1, -8222));
    EXPECT_TRUE(kvtest::IsFinite(kv::ext::Ln(kvtest::TrueMin())));
}

TEST(Extended, Values)
{
    EXPECT_EQ(kv::ext::Add(0.1_x, 0.2_x), 0.1_x + 0.2_x);
    EXPECT_EQ(kv::ext::Sub(1, 0.75_x), 0.25_x);
    EXPECT_EQ(kv::ext::Mul(1.5_x, -4), -6.0_x);
    EXPECT_EQ(kv::ext::Div(1, 4), 0.25_x);
    EXPECT_EQ(kv::ext::Sqrt(0), 0.0_x);
    EXPECT_TRUE(kv::ext::SignBit(kv::ext::Sqrt(-0.0_x)));
    EXPECT_EQ(kv::ext::Sqrt(6.25_x), 2.5_x);
    EXPECT_EQ(kv::ext::Ln(1), 0.0_x);
    EXPECT_EQ(kv::ext::Exp(0), 1.0_x);
    // To the last few bits of extended.
    const Ext e = 2.71828182845904523536_x;
    EXPECT_NEAR(static_cast<double>((kv::ext::Exp(1) - e) / e), 0.0, 4 * static_cast<double>(kvtest::Epsilon()));
    EXPECT_NEAR(static_cast<double>(kv::ext::Ln(e) - 1), 0.0, 4 * static_cast<double>(kvtest::Epsilon()));
    EXPECT_NEAR(static_cast<double>(kv::ext::Ln(10) - 2.30258509299404568402_x), 0.0,
        4 * static_cast<double>(kvtest::Epsilon()));
    EXPECT_NEAR(static_cast<double>(kv::ext::Ln(kvtest::MaxExt()) - 11356.5234062941439497_x), 0.0, 1e-15);
    // The square root is correctly rounded: r*r brackets 2 within one unit.
    const Ext r = kv::ext::Sqrt(2);
    const Ext up = kvtest::NextToward(r, 3.0_x), down = kvtest::NextToward(r, 0.0_x);
    EXPECT_LT(kv::ext::Abs(r * r - 2), kv::ext::Abs(up * up - 2));
    EXPECT_LT(kv::ext::Abs(r * r - 2), kv::ext::Abs(down * down - 2));
}

// ---------------------------------------------------------------------------
// Property: reading is correctly rounded.
//
// A tiny unsigned big integer (base 2^32) is enough to compare the exact
// decimal M * 10^s with the extended result and its two neighbours.

using kvtest::Big;

// A positive finite extended value as significand * 2^exponent.
using kvtest::Binary;

using kvtest::Decompose;

// Whether r is the extended value nearest to m * 10^s (ties to even), judged
// exactly against both neighbours of r.
testing::AssertionResult IsNearest(Ext r, std::uint64_t m, int s)
{
    if (!(r > 0) || !kvtest::IsFinite(r))
        return testing::AssertionFailure() << "not a positive finite value: " << r;
    const Ext neighbours[2] = {
        kvtest::NextToward(r, 0.0_x), kvtest::NextToward(r, std::numeric_limits<Ext>::infinity())};
    const Binary parts[3] = {Decompose(r), Decompose(neighbours[0]), Decompose(neighbours[1])};
    // Scale everything by 2^-low * 5^max(0,-s) so that all four are integers.
    int low = s;
    for (const Binary& b : parts)
        low = std::min(low, b.exponent);
    const int five = s < 0 ? -s : 0;
    auto scaled = [&](const Binary& b) { return Big(b.significand).Shl(b.exponent - low).MulPow(5, five); };
    // m * 10^s * 2^-low * 5^five = m * 5^(s+five) * 2^(s-low)
    const Big exact = Big(m).MulPow(5, s + five).Shl(s - low);
    const Big d = AbsDiff(scaled(parts[0]), exact);
    for (int i = 1; i <= 2; ++i) {
        const int c = Compare(d, AbsDiff(scaled(parts[i]), exact));
        if (c > 0)
            return testing::AssertionFailure() << "neighbour " << i << " is nearer";
        if (c == 0 && (parts[0].significand & 1) != 0)
            return testing::AssertionFailure() << "a tie not rounded to even";
    }
    return testing::AssertionSuccess();
}

std::string Digits(std::uint64_t v)
{
    std::string s;
    do {
        s.insert(s.begin(), static_cast<char>('0' + v % 10));
        v /= 10;
    } while (v != 0);
    return s;
}

// Writes m * 10^s as a text with the separator somewhere among (or around)
// the digits and an exponent making up the rest, in one of several spellings.
std::string DecimalText(std::mt19937_64& rng, std::uint64_t m, int s, bool negative, char sep)
{
    const std::string digits = Digits(m);
    const int n = static_cast<int>(digits.size());
    const int fraction = std::uniform_int_distribution<int>(0, n)(rng);
    const int exponent = s + fraction;
    std::string t;
    if (rng() % 4 == 0)
        t += "  ";
    if (negative)
        t += '-';
    else if (rng() % 3 == 0)
        t += '+';
    if (rng() % 4 == 0)
        t += "00";
    t += digits.substr(0, static_cast<std::size_t>(n - fraction));
    if (fraction > 0 || rng() % 3 == 0) {
        t += sep;
        t += digits.substr(static_cast<std::size_t>(n - fraction));
    }
    if (exponent != 0 || rng() % 3 == 0) {
        t += rng() % 2 ? 'E' : 'e';
        if (exponent < 0)
            t += '-';
        else if (rng() % 2)
            t += '+';
        t += Digits(static_cast<std::uint64_t>(std::abs(exponent)));
    }
    if (rng() % 4 == 0)
        t += ' ';
    return t;
}

TEST(NumbersProperty, ReadingIsCorrectlyRounded)
{
    std::mt19937_64 rng(0x5eed2u);
    std::uint64_t pow10[20] = {1};
    for (int i = 1; i < 20; ++i)
        pow10[i] = pow10[i - 1] * 10;
    for (int i = 0; i < 200000; ++i) {
        // Up to 19 significant digits, the first one not zero.
        const int n = std::uniform_int_distribution<int>(1, 19)(rng);
        const std::uint64_t m = std::uniform_int_distribution<std::uint64_t>(pow10[n - 1], pow10[n] - 1)(rng);
        const int s = std::uniform_int_distribution<int>(-27, 27)(rng);
        const bool negative = rng() % 2;
        const char sep = rng() % 2 ? '.' : ',';
        const std::string text = DecimalText(rng, m, s, negative, sep);
        const Ext v = kv::ParseNumber(text, sep);
        ASSERT_EQ(kv::ext::SignBit(v), negative) << text;
        ASSERT_TRUE(IsNearest(kv::ext::Abs(v), m, s)) << text;
    }
}

TEST(NumbersProperty, ReadingExactTiesGoesToEven)
{
    // m * 5^s odd with 65 significant bits lies exactly halfway between two
    // extended values; one rounding of m * 10^s must pick the even one.
    std::mt19937_64 rng(0x71e5u);
    int checked = 0;
    for (int s = 1; s <= 27; ++s) {
        // m from 2^64 / 5^s to (2^65 - 1) / 5^s, in 64 bits (5^27 < 2^63;
        // 32-bit targets have no 128-bit integers): 2^64 / 5^s is
        // UINT64_MAX / 5^s rounded up, and 2^65 - 1 is 2 UINT64_MAX + 1.
        std::uint64_t p5 = 1;
        for (int i = 0; i < s; ++i)
            p5 *= 5;
        const std::uint64_t lo = UINT64_MAX / p5 + 1;
        const std::uint64_t hi = 2 * (UINT64_MAX / p5) + (2 * (UINT64_MAX % p5) + 1) / p5;
        const std::uint64_t limit = 9999999999999999999ull;
        if (lo > hi || lo > limit)
            continue;
        const std::uint64_t top = static_cast<std::uint64_t>(hi < limit ? hi : limit);
        for (int k = 0; k < 200; ++k) {
            std::uint64_t m = std::uniform_int_distribution<std::uint64_t>(static_cast<std::uint64_t>(lo), top)(rng);
            m |= 1;
            if (m > top)
                m -= 2;
            if (m < lo)
                continue;
            const std::string text = Digits(m) + "E" + Digits(static_cast<std::uint64_t>(s));
            ASSERT_TRUE(IsNearest(kv::ParseNumber(text, '.'), m, s)) << text;
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
}

// ---------------------------------------------------------------------------
// Property: fifteen digits read and written come back unchanged, and any text
// the writer makes is a fixed point of reading and writing.

// The documented form of 0.d1..dn * 10^P (d1 and dn not zero).
std::string ExpectedForm(const std::string& d, int P, bool negative, char sep)
{
    const int n = static_cast<int>(d.size());
    std::string t = negative ? "-" : "";
    if (P > 15 || P < -3) {
        t += d[0];
        if (n > 1)
            t += sep + d.substr(1);
        t += 'E';
        if (P - 1 < 0)
            t += '-';
        t += Digits(static_cast<std::uint64_t>(std::abs(P - 1)));
    } else if (P <= 0) {
        t += '0';
        t += sep;
        t += std::string(static_cast<std::size_t>(-P), '0') + d;
    } else if (n <= P) {
        t += d + std::string(static_cast<std::size_t>(P - n), '0');
    } else {
        t += d.substr(0, static_cast<std::size_t>(P)) + sep + d.substr(static_cast<std::size_t>(P));
    }
    return t;
}

TEST(NumbersProperty, FifteenDigitsComeBack)
{
    std::mt19937_64 rng(0xf15u);
    for (int i = 0; i < 100000; ++i) {
        const int n = std::uniform_int_distribution<int>(1, 15)(rng);
        std::string d;
        for (int k = 0; k < n; ++k) {
            const int lowest = (k == 0 || k == n - 1) ? 1 : 0;
            d += static_cast<char>('0' + std::uniform_int_distribution<int>(lowest, 9)(rng));
        }
        // Mostly around the two form boundaries, sometimes anywhere in range.
        const int P = rng() % 8 == 0 ? std::uniform_int_distribution<int>(-4900, 4900)(rng)
                                     : std::uniform_int_distribution<int>(-12, 24)(rng);
        const bool negative = rng() % 2;
        const char sep = rng() % 2 ? '.' : ',';
        // Spell it with a few zeros around the digits and the separator
        // anywhere: 0.d1..dn * 10^P = (z zeros)d1..dn(w zeros) / 10^(w+n-P+...)
        const int lead = std::uniform_int_distribution<int>(0, 2)(rng);
        const int trail = std::uniform_int_distribution<int>(0, 2)(rng);
        const std::string all =
            std::string(static_cast<std::size_t>(lead), '0') + d + std::string(static_cast<std::size_t>(trail), '0');
        const int cut = std::uniform_int_distribution<int>(0, static_cast<int>(all.size()))(rng);
        // value = 0.all * 10^(P + lead) = all[0..cut).all[cut..] * 10^(P + lead - cut)
        const int exponent = P + lead - cut;
        std::string text = negative ? "-" : "";
        text += all.substr(0, static_cast<std::size_t>(cut)) + sep + all.substr(static_cast<std::size_t>(cut));
        if (exponent != 0)
            text += "E" + std::string(exponent < 0 ? "-" : "") + Digits(static_cast<std::uint64_t>(std::abs(exponent)));

        const std::string written = kv::FormatNumber(kv::ParseNumber(text, sep), sep);
        ASSERT_EQ(written, ExpectedForm(d, P, negative, sep)) << "read from " << text;
    }
}

TEST(NumbersProperty, WrittenTextsAreFixedPoints)
{
    std::mt19937_64 rng(0xf1edu);
    auto check = [](Ext v, char sep) -> testing::AssertionResult {
        const std::string text = kv::FormatNumber(v, sep);
        const Ext back = kv::ParseNumber(text, sep);
        const std::string again = kv::FormatNumber(back, sep);
        if (again != text)
            return testing::AssertionFailure() << text << " is written back as " << again;
        // The text is the value to fifteen digits: within half a unit of the
        // 15th digit (and a hair more, for the rounding through 18 digits).
        const Ext a = std::max(kv::ext::Abs(v), kv::ext::Abs(back));
        const double log10 = static_cast<double>(kv::ext::Ln(a)) / std::log(10.0);
        const Ext unit = kvtest::Pow10(static_cast<int>(std::floor(log10)) + 1 - 15);
        if (!(kv::ext::Abs(back - v) <= 0.501_x * unit))
            return testing::AssertionFailure() << text << " is too far from its value";
        return testing::AssertionSuccess();
    };
    std::uniform_int_distribution<int> binaryExponent(-16000, 16000);
    std::uniform_real_distribution<double> typical(-6.0, 7.0);
    for (int i = 0; i < 100000; ++i) {
        const char sep = i % 2 ? '.' : ',';
        // Any significand, any binary exponent away from the denormal edge
        // (a text just above the smallest normal value can round below it and
        // read back as a denormal, which is written 0).
        const std::uint64_t significand = rng() | (std::uint64_t(1) << 63);
        Ext v = kv::ext::Ldexp(static_cast<Ext>(significand), binaryExponent(rng) - 64);
        if (rng() % 2)
            v = -v;
        ASSERT_TRUE(check(v, sep));
        // Values of the program's own size, computed in extended.
        const Ext w = kv::ext::Div(kv::ext::Exp(typical(rng) * std::log(10.0)), 3);
        ASSERT_TRUE(check(w, sep));
    }
}

}  // namespace
