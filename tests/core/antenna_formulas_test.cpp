// The antenna's formulas against published values, and each against its
// inverse.
#include <gtest/gtest.h>

#include <cmath>

#include "calc/antenna_formulas.h"
#include "tests/ext_literal.h"

namespace {

namespace f = kv::formulas;

TEST(AntennaFormulas, TwoWireLineMatchesPublishedValues)
{
    // 120 acosh(D / d). Published figures are rounded to the digits given,
    // so each is checked to half a unit of its last digit; the usual worked
    // example quotes 74.6 ohm for D / d = 1.2, cut off rather than rounded
    // (74.68), so it gets a whole unit.
    struct Case {
        double ratio;  // D / d
        double ohm;
        double halfUnit;
    };
    const Case cases[] = {
        {1.2, 74.6, 0.1},                          // the usual worked example, 120 acosh(1.2)
        {1.0, 0.0, 1e-12},                         // touching tubes: no line left
        {1.5, 115.5, 0.05},                        // twin line of closely spaced tubes
        {3.0, 211.5, 0.05}, {1.1276, 60.0, 0.05},  // D / d for 60 ohm: cosh(0.5) = 1.1276
    };
    for (const Case& c : cases)
        EXPECT_NEAR(f::LineImpedance(c.ratio, 1.0), c.ohm, c.halfUnit) << c.ratio;
}

TEST(AntennaFormulas, SpacingForFiftyAndSeventyFiveOhm)
{
    // D / d = cosh(50 / 120) = 1.0881 and cosh(75 / 120) = 1.2018 (tables
    // of the twin line give four decimals: half a unit of the fourth).
    EXPECT_NEAR(f::TubeSpacing(50.0, 1.0), 1.0881, 5e-5);
    EXPECT_NEAR(f::TubeSpacing(75.0, 1.0), 1.2018, 5e-5);
    EXPECT_NEAR(f::TubeSpacing(75.0, 12.0), 12 * 1.2018, 12 * 5e-5);
}

TEST(AntennaFormulas, EachInvertsTheOther)
{
    // Round trips lose only rounding of a few operations: a few ulps, here
    // bounded by 1e-12 relative.
    for (double z : {40.0, 74.6, 100.0, 300.0}) {
        const double d = 8.0;
        EXPECT_NEAR(f::LineImpedance(f::TubeSpacing(z, d), d), z, 1e-12 * z);
    }
    for (double lambdaMax : {1.0, 5.3, 20.0}) {
        const double lambdaMin = lambdaMax / 3;
        const double mhz = f::CentreFrequency(lambdaMin, lambdaMax);
        EXPECT_NEAR(f::ShortestWavelength(mhz, lambdaMax), lambdaMin, 1e-12 * lambdaMin);
        EXPECT_EQ(f::LongestWavelength(f::FirstArm(lambdaMax)), lambdaMax);  // powers of two: exact
    }
    // 150 / 1 + 150 / 2 = 225 MHz: the mean of 300 MHz and 150 MHz.
    EXPECT_EQ(f::CentreFrequency(1.0, 2.0), 225.0);
}

TEST(AntennaFormulas, TheCheckedFormOverflowsInsteadOfGivingInfinity)
{
    using C = f::CheckedArithmetic;
    EXPECT_EQ(f::TubeSpacing<C>(0.0_x, 3.0_x), 3.0_x);
    EXPECT_THROW(f::TubeSpacing<C>(1e7_x, 1.0_x), kv::Overflow);
    EXPECT_THROW(f::CentreFrequency<C>(0.0_x, 1.0_x), kv::DivisionByZero);
}

}  // namespace
