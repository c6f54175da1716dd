// The solver side's numbers as text against the C library as reference:
// printf in the "C" locale for the writers, strtod for the reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "calc/number_text.h"

namespace {

std::string Printf(const char* format, int precision, double v)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, format, precision, v);
    return buf;
}

// Halfway cases (exact and not), carries into a new digit, signed zeros,
// tiny and huge magnitudes, and values of the tool's printouts.
const double kValues[] = {0.0, -0.0, 0.125, 0.135, 2.5, -2.5, 0.5, 1.5, 9.9995, 99.995, 999.99, 0.0004, -0.0004, 1e-5,
    1234567., 1e15, 1e21, 1.5e300, 5e-324, 1.0 / 3, 2.0 / 3, 74.6, 29.98, -1e-9, 0.98, 17.115, 1e6, 123456.5, 0.999999,
    299.792458};

TEST(NumberText, FixedAgreesWithPrintf)
{
    for (double v : kValues)
        for (int decimals : {0, 1, 2, 3, 4, 6, 10})
            EXPECT_EQ(kv::FixedText(v, decimals), Printf("%.*f", decimals, v)) << v << " to " << decimals;
}

TEST(NumberText, GeneralAgreesWithPrintf)
{
    for (double v : kValues)
        for (int digits : {1, 5, 6, 10, 15, 17})
            EXPECT_EQ(kv::GeneralText(v, digits), Printf("%.*g", digits, v)) << v << " to " << digits;
}

TEST(NumberText, ShortestReadsBackExactly)
{
    for (double v : kValues) {
        const std::string t = kv::ShortestText(v);
        EXPECT_EQ(std::strtod(t.c_str(), nullptr), v) << t;
        // One digit fewer in the general style no longer reads back as v,
        // or the text is as short as general style allows anyway.
        EXPECT_LE(t.size(), Printf("%.*g", 17, v).size()) << t;
    }
    EXPECT_EQ(kv::ShortestText(0.1), "0.1");
    EXPECT_EQ(kv::ShortestText(1.0 / 3), "0.3333333333333333");
}

// to_chars' own choices, which a C library without it has to make alike:
// the shorter of the fixed and the scientific form (fixed on a tie), at least
// two exponent digits, an integer in the fixed form with all its digits, and
// next to a power of two the digits one unit above the nearest ones when only
// those read back.
TEST(NumberText, ShortestWritesWhatToCharsWrites)
{
    struct Case {
        double value;
        const char* text;
    } const cases[] = {{0.0, "0"}, {-0.0, "-0"}, {0.3, "0.3"}, {100000.0, "1e+05"}, {123456.0, "123456"},
        {1234567.0, "1234567"}, {1e21, "1e+21"}, {1.5e300, "1.5e+300"}, {0.001, "0.001"}, {0.0001, "1e-04"},
        {5e-324, "5e-324"}, {9007199254740992.0, "9007199254740992"}, {-0x1.1a72dcd442de2p+62, "-5088143117563430912"},
        {0x1p-1017, "7.120236347223045e-307"}, {-0x1p-1007, "-7.291122019556398e-304"}};
    for (const Case& c : cases)
        EXPECT_EQ(kv::ShortestText(c.value), c.text) << c.text;
}

TEST(NumberText, FixedStyles)
{
    struct Case {
        double value;
        int decimals;
        kv::FixedStyle style;
        const char* text;
    };
    using kv::SignStyle;
    const Case cases[] = {
        {1234.5678, 2, {.separator = ','}, "1234,57"},
        {-0.0004, 3, {.sign = SignStyle::MinusUnlessZero}, "0.000"},
        {-0.0004, 0, {.sign = SignStyle::MinusUnlessZero}, "0"},
        {-0.0006, 3, {.sign = SignStyle::MinusUnlessZero}, "-0.001"},
        {0.5, 2, {.sign = SignStyle::Plus}, "+0.50"},
        {-0.5, 2, {.sign = SignStyle::Plus}, "-0.50"},
        {-0.001, 2, {.sign = SignStyle::Plus}, "-0.00"},  // as "%+.2f"
        {0.5, 4, {.kept = 0}, "0.5"},
        {75, 1, {.kept = 0}, "75"},
        {75, 0, {.kept = 0}, "75"},
        {100, 2, {.kept = 0}, "100"},
        {10.14, 3, {.separator = ',', .kept = 1}, "10,14"},
        {11, 3, {.separator = ',', .kept = 1}, "11,0"},
        {-0.0001, 3, {.separator = ',', .sign = SignStyle::MinusUnlessZero, .kept = 1}, "0,0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::FixedText(c.value, c.decimals, c.style), c.text) << c.value;
}

TEST(NumberText, GeneralWritesTheSeparatorAsked)
{
    for (double v : kValues) {
        std::string comma = Printf("%.*g", 6, v);
        for (char& c : comma)
            if (c == '.')
                c = ',';
        EXPECT_EQ(kv::GeneralText(v, 6, ','), comma) << v;
    }
}

TEST(NumberText, RoundedIsTheNearestDoubleToTheText)
{
    struct Case {
        double value;
        int digits;
        bool significant;
        double rounded;
    } const cases[] = {
        {-1.3899999999999997, 2, false, -1.39},
        {0.125, 2, false, 0.12},  // ties go to even, as the text
        {0.135, 2, false, 0.14},
        {7, 2, false, 7},
        {-0.0004, 3, false, -0.0},
        {149.89622900000001, 6, true, 149.896},
        {1234567, 6, true, 1234570},
        {0.00001234567, 3, true, 0.0000123},
    };
    for (const Case& c : cases) {
        const double r = c.significant ? kv::RoundedSignificant(c.value, c.digits) : kv::Rounded(c.value, c.digits);
        EXPECT_EQ(r, c.rounded) << c.value;
    }
    EXPECT_TRUE(std::isinf(kv::Rounded(std::numeric_limits<double>::infinity(), 2)));
    EXPECT_TRUE(std::isnan(kv::RoundedSignificant(std::nan(""), 6)));
}

TEST(NumberText, RightAlignedAsPrintfPadsAString)
{
    for (const char* t : {"", "2.50", "-0.001", "1234567.5"}) {
        for (int width : {0, 1, 4, 6, 12}) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%*s", width, t);
            EXPECT_EQ(kv::RightAligned(t, width), buf) << t << " in " << width;
        }
    }
    // A character of several bytes takes one column.
    EXPECT_EQ(kv::RightAligned("Rвх", 5), "  Rвх");
}

TEST(NumberText, WithSeparatorSwapsOnlyTheSeparator)
{
    struct Case {
        const char *text, *point, *comma;
    } const cases[] = {{"0,55", "0.55", "0,55"}, {"1.4", "1.4", "1,4"}, {"75", "75", "75"},
        {"-1,5E-2", "-1.5E-2", "-1,5E-2"}, {" 7. ", " 7. ", " 7, "}};
    for (const Case& c : cases) {
        EXPECT_EQ(kv::WithSeparator(c.text, '.'), c.point) << c.text;
        EXPECT_EQ(kv::WithSeparator(c.text, ','), c.comma) << c.text;
    }
}

TEST(NumberText, ReadsEitherSeparatorAsStrtodReadsThePoint)
{
    const char* texts[] = {"2,5", "2.5", "-.5", "5.", "+1e3", "1,5E-2", " 7 ", "0.1", "1e308", "-0,0",
        "123456789012345678901234567890", "0.30000000000000004441", "2.2250738585072011e-308",
        "4.9406564584124654e-324"};
    for (const char* t : texts) {
        std::string point = t;
        for (char& c : point)
            if (c == ',')
                c = '.';
        const auto v = kv::TryReadDecimal(t);
        ASSERT_TRUE(v.has_value()) << t;
        EXPECT_EQ(*v, std::strtod(point.c_str(), nullptr)) << t;
        EXPECT_EQ(std::signbit(*v), std::signbit(std::strtod(point.c_str(), nullptr))) << t;
    }
}

TEST(NumberText, RefusesWhatIsNoNumber)
{
    for (const char* t : {"", " ", "\t1", "1e", "1e+", "1.2.3", "1,2.3", "0x10", "inf", "nan", "-", ".", ",", "1 2",
             "1e400", "--1", "+-1", "1d"})
        EXPECT_FALSE(kv::TryReadDecimal(t).has_value()) << '"' << t << '"';
    try {
        kv::ReadDecimal("x1", "a");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "a: 'x1' is not a number");
    }
    EXPECT_THROW(kv::ReadDecimal(""), std::runtime_error);
}

TEST(NumberText, UserDecimalSeparatorFollowsTheLocaleOfTheEnvironment)
{
#if defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "emscripten's C library knows no locale but C";
#endif
    // LC_ALL wins over the rest; the test set-up generates ru_RU.UTF-8.
    struct Case {
        const char* lcAll;
        char separator;
    } const cases[] = {{"ru_RU.UTF-8", ','}, {"C", '.'}, {"C.UTF-8", '.'}, {"xx_NOWHERE.UTF-8", '.'}, {"", '.'}};
    const char* saved = std::getenv("LC_ALL");
    const std::string before = saved ? saved : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lcAll);
        setenv("LC_ALL", c.lcAll, 1);
        if (*c.lcAll == 0)
            setenv("LC_NUMERIC", "C", 1);
        EXPECT_EQ(kv::UserDecimalSeparator(), c.separator);
        unsetenv("LC_NUMERIC");
    }
    if (saved)
        setenv("LC_ALL", before.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

}  // namespace
