// The antenna's physics, each formula beside its inverse. One text of each
// formula serves both sides of the house: the program computes with checked
// extended arithmetic (CheckedArithmetic, calc/extended.h), the solver's
// tools with plain doubles (PlainArithmetic); the order of the operations is
// the same for both, so the program's results do not depend on this header
// being shared.
//
// Sources:
//  * Two-wire line of round conductors of diameter d at centre spacing D in
//    air: Z0 = (eta0 / pi) acosh(D / d), eta0 / pi = 119.9 ohm, taken as
//    120 (S. Ramo, J. R. Whinnery, T. Van Duzer, "Fields and Waves in
//    Communication Electronics", table of transmission lines; the same
//    formula as the "twin line" of common transmission-line calculators).
//    Worked: D / d = 1.2 gives 120 acosh(1.2) = 74.68 ohm; 50 and 75 ohm
//    need D / d = 1.0881 and 1.2018.
//    Its slope against the spacing, the builder's tolerance on D:
//    dZ0/dD = 120 / (d sqrt((D/d)^2 - 1)) = 120 / sqrt(D^2 - d^2), from
//    d/du acosh(u) = 1 / sqrt(u^2 - 1) (M. Abramowitz, I. A. Stegun,
//    "Handbook of Mathematical Functions", 4.6.39). Worked: 20 mm tubes at
//    D / d = 1.2 move 120 / sqrt(24^2 - 20^2) = 9.05 ohm per mm of D.
//  * Wavelength and frequency: f = c / lambda with c = 299.79 m MHz taken
//    as 300, so f in MHz = 300 / lambda in m.
//  * The log-periodic array's largest dipole is a half-wave dipole at the
//    longest wavelength: arm l_1 = lambda_max / 4 (R. L. Carrel, "The design
//    of log-periodic dipole antennas", IRE Int. Conv. Rec., 1961).
#pragma once

#include <cmath>
#include <cstdint>

#include "calc/extended.h"

namespace kv::formulas {

// Arms and distances along the boom are rounded to 10^kLengthDigit m.
inline constexpr std::int8_t kLengthDigit = -5;

struct CheckedArithmetic {
    using Real = ext::Ext;
    static Real Add(Real a, Real b) { return ext::Add(a, b); }
    static Real Sub(Real a, Real b) { return ext::Sub(a, b); }
    static Real Mul(Real a, Real b) { return ext::Mul(a, b); }
    static Real Div(Real a, Real b) { return ext::Div(a, b); }
    static Real Exp(Real x) { return ext::Exp(x); }
};

struct PlainArithmetic {
    using Real = double;
    static Real Add(Real a, Real b) { return a + b; }
    static Real Sub(Real a, Real b) { return a - b; }
    static Real Mul(Real a, Real b) { return a * b; }
    static Real Div(Real a, Real b) { return a / b; }
    static Real Exp(Real x) { return std::exp(x); }
    static Real Acosh(Real x) { return std::acosh(x); }
};

// 120 ohm: eta0 / pi of the two-wire line in air.
inline constexpr int kLineOhm = 120;

// Z0 = 120 acosh(D / d), ohm; D and d in the same unit.
template <class A = PlainArithmetic> typename A::Real LineImpedance(typename A::Real spacing, typename A::Real diameter)
{
    using R = typename A::Real;
    return A::Mul(R(kLineOhm), A::Acosh(A::Div(spacing, diameter)));
}

// dZ0/dD = 120 / sqrt(D^2 - d^2), ohm per unit of D (the unit of D and d);
// the line's sensitivity to its spacing, for D > d.
inline double LineImpedanceSlope(double spacing, double diameter)
{
    return kLineOhm / std::sqrt((spacing - diameter) * (spacing + diameter));
}

// D = d cosh(Z0 / 120) = d (e^(-Z0/120) + e^(Z0/120)) / 2: the inverse.
template <class A = PlainArithmetic> typename A::Real TubeSpacing(typename A::Real impedance, typename A::Real diameter)
{
    using R = typename A::Real;
    const R rising = A::Exp(A::Div(impedance, R(kLineOhm)));
    const R falling = A::Exp(A::Div(-impedance, R(kLineOhm)));
    return A::Div(A::Mul(A::Add(falling, rising), diameter), R(2));
}

// The centre frequency in MHz, the mean of 300 / lambda_min and
// 300 / lambda_max: 150 / lambda_min + 150 / lambda_max (lambda in m).
template <class A = PlainArithmetic>
typename A::Real CentreFrequency(typename A::Real lambdaMin, typename A::Real lambdaMax)
{
    using R = typename A::Real;
    return A::Add(A::Div(R(150), lambdaMin), A::Div(R(150), lambdaMax));
}

// The inverse for lambda_min, given the centre frequency and lambda_max:
// lambda_min = 150 / (f - 150 / lambda_max). Not positive when f lies at or
// below 150 / lambda_max.
template <class A = PlainArithmetic>
typename A::Real ShortestWavelength(typename A::Real centreMhz, typename A::Real lambdaMax)
{
    using R = typename A::Real;
    return A::Div(R(150), A::Sub(centreMhz, A::Div(R(150), lambdaMax)));
}

// The largest dipole's arm, l_1 = lambda_max / 4, and its inverse.
template <class A = PlainArithmetic> typename A::Real FirstArm(typename A::Real lambdaMax)
{
    using R = typename A::Real;
    return A::Mul(lambdaMax, R(0.25));
}

template <class A = PlainArithmetic> typename A::Real LongestWavelength(typename A::Real firstArm)
{
    using R = typename A::Real;
    return A::Mul(firstArm, R(4));
}

}  // namespace kv::formulas
