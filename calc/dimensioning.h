// Dimensioning of the log-periodic dipole array from tau, after R. L. Carrel,
// "The design of log-periodic dipole antennas", IRE International Convention
// Record, 1961: the relative spacing sigma, the number of dipoles, the apex
// angle, every dipole's arm and distance, the antenna length, and the
// impedance and tube spacing of the two-wire feeder.
//
// Every dipole's arm and distance is computed from the rounded text stored for
// the dipole before it, so the tables hold exactly what the next step reads.
#pragma once

#include <cstdint>

#include "calc/decimal_text.h"
#include "calc/state.h"

namespace kv {

struct ArrayValues {
    ext::Ext tau = 0;          // unrounded, from the design table
    ext::Ext blockKey = 50;    // slenderness of the chosen key block
    ext::Ext sigma = 0;        // relative spacing
    double cotAlpha = 0;       // cotangent of the half apex angle, rounded
    std::int64_t dipoles = 0;  // the rounded count, before it is held in 32 bits
    std::int32_t n = 0;        // N as the tables use it
};

// sigma = 0.625 tau - 0.375 (Carrel's optimum-sigma line), N from the band
// widened by 1 / 0.6, cot alpha = 4 sigma / (1 - tau); tau and N are shown.
ArrayValues DimensionArrayShowingTauAndN(
    DesignState& state, ext::Ext tau, ext::Ext blockKey, const DecimalText& numbers);

// The element table, and the arm rows of the wire table through
// calc/wire_model: l_1 = lambda_max / 4, each next arm and distance tau times
// the one before, distances counted from the largest dipole. Expects the
// tables reset for v.n dipoles.
void BuildArms(DesignState& state, const ArrayValues& v, const DecimalText& numbers);

// L, W and D. W = (sqrt(Q^2 + 1) + Q) Rвх with Q = sqrt(tau) Rвх / (8 sigma Za)
// and the average dipole impedance Za = 120 (ln(key) - 2.25); D = d cosh(W / 120),
// the centre spacing that gives a line of tubes of diameter d the impedance W.
void ShowLengthImpedanceSpacing(DesignState& state, const ArrayValues& v, const DecimalText& numbers);

}  // namespace kv
