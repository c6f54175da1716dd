// A design made by the calculate command, in the numbers a solver needs.
#pragma once

#include <string>
#include <vector>

#include "calc/state.h"

namespace kvnec {

// The six values a person types into the window, as text, in window order.
using Inputs = kv::DesignInputs;

struct Dipole {
    double halfLength = 0;  // arm length l_k, m
    double x = 0;           // distance from dipole 1, m
};

struct Design {
    double radiusMm = 0;          // a
    double rin = 0;               // ohm
    double lambdaMin = 0;         // m, after the command put the smaller one first
    double lambdaMax = 0;         // m
    double tubeMm = 0;            // d
    double spacingMm = 0;         // D as shown (0.01 mm)
    double tauShown = 0;          // tau as shown (5 decimals)
    double wShown = 0;            // W as shown (whole ohms)
    double lineZ = 0;             // the line impedance the model uses, ohm: 120 acosh(D / d)
    double lengthM = 0;           // L as shown
    std::vector<Dipole> dipoles;  // dipole 1 (largest) first
};

// Reads a finished calculation back from the window state (numbers with
// either decimal separator). Throws
// std::runtime_error when the state does not hold a usable design.
Design DesignFromState(const kv::DesignState& state);

// Runs the program's own calculate command on the inputs with the design
// table "datebase.txt" in programDir. On a message box or an error box the
// text is thrown as std::runtime_error.
kv::DesignState Calculate(const Inputs& inputs, const std::string& programDir);

// Both of the above.
Design MakeDesign(const Inputs& inputs, const std::string& programDir);

// The dipole radius (mm) at which the program's slenderness estimate
// sqrt(lambda_min * 37500 * lambda_max) / a equals `slenderness`: used only to
// pick sample radii that land on a block key; the design itself always comes
// from the calculate command.
double RadiusForSlenderness(double slenderness, double lambdaMin, double lambdaMax);

}  // namespace kvnec
