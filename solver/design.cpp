#include "solver/design.h"

#include <cmath>
#include <stdexcept>

#include "calc/errors.h"
#include "calc/numbers.h"
#include "calc/tau_choice.h"
#include "command/command.h"

namespace kvnec {

namespace {

double Num(const std::string& text, char sep, const char* what)
{
    long double v = 0;
    if (!kv::TryParseNumber(text, sep, v)) {
        throw std::runtime_error(std::string(what) + " is not a number: '" + text + "'");
    }
    return static_cast<double>(v);
}

}  // namespace

Design DesignFromState(const kv::DesignState& s, char sep)
{
    Design d;
    d.radiusMm = Num(s.inputs.radius, sep, "a");
    d.rin = Num(s.inputs.inputResistance, sep, "Rвх");
    d.lambdaMin = Num(s.inputs.lambdaMin, sep, "lambda min");
    d.lambdaMax = Num(s.inputs.lambdaMax, sep, "lambda max");
    d.tubeMm = Num(s.inputs.tubeDiameter, sep, "d");
    d.tauShown = Num(s.results.tau.text, sep, "tau");
    d.lengthM = Num(s.results.length.text, sep, "L");
    d.wShown = Num(s.results.lineImpedance.text, sep, "W");
    d.spacingMm = Num(s.results.tubeSpacing.text, sep, "D");
    const double n = Num(s.results.dipoleCount.text, sep, "N");
    if (n < 1 || n != std::floor(n) || n > 10000) {
        throw std::runtime_error("N = " + s.results.dipoleCount.text + " is not a usable number of dipoles");
    }
    const int count = static_cast<int>(n);
    if (s.elements.RowCount() < count + 1) {
        throw std::runtime_error("the element table has fewer rows than N");
    }
    for (int k = 1; k <= count; ++k) {
        Dipole dip;
        dip.halfLength = Num(s.elements.Cell(1, k), sep, "l_k");
        dip.x = Num(s.elements.Cell(2, k), sep, "x_k");
        if (!(dip.halfLength > 0)) {
            throw std::runtime_error("dipole " + std::to_string(k) + " has no positive arm length");
        }
        d.dipoles.push_back(dip);
    }
    if (!(d.radiusMm > 0) || !(d.lambdaMin > 0) || !(d.rin > 0)) {
        throw std::runtime_error("a, Rвх and the wavelengths must be positive for a solver model");
    }

    // The line the builder makes: tubes of diameter d at centre spacing D,
    // Z0 = (eta0 / pi) acosh(D / d) with the program's 120 ohm for eta0 / pi
    // (exact two-wire line, e.g. Ramo, Whinnery, Van Duzer, "Fields and Waves
    // in Communication Electronics", table of transmission lines). D is shown
    // to 0.01 mm, so this differs from the unrounded W of the calculation by
    // at most 120 * 0.005 / (d sinh(W / 120)) ohm, a fraction of an ohm.
    if (!(d.spacingMm > d.tubeMm) || !(d.tubeMm > 0)) {
        throw std::runtime_error("D must exceed d for a two-wire line");
    }
    d.lineZ = 120.0 * std::acosh(d.spacingMm / d.tubeMm);
    const double slack = 0.5 + 2 * 120.0 * 0.005 / (d.tubeMm * std::sinh(d.lineZ / 120.0)) + 1e-9;
    if (std::fabs(d.lineZ - d.wShown) > slack) {
        throw std::runtime_error("the line impedance from D and d (" + std::to_string(d.lineZ) +
                                 " ohm) does not round to the shown W = " + s.results.lineImpedance.text);
    }
    return d;
}

kv::DesignState Calculate(const Inputs& in, const std::string& programDir)
{
    kv::DesignState state;
    kv::WriteTableHeadings(state);
    state.inputs = in;
    kv::CalcEnvironment env;
    env.programDir = programDir;
    env.decimalSeparator = '.';
    const kv::CalcOutcome out = kv::Calculate(state, env);
    if (out.kind != kv::CalcOutcome::Kind::Completed) {
        throw std::runtime_error(out.text.empty() ? std::string("the calculation stopped") : out.text);
    }
    return state;
}

Design MakeDesign(const Inputs& inputs, const std::string& programDir)
{
    return DesignFromState(Calculate(inputs, programDir), '.');
}

double RadiusForSlenderness(double slenderness, double lambdaMin, double lambdaMax)
{
    // Inverse of the program's slenderness estimate.
    return std::sqrt(lambdaMin * static_cast<double>(kv::kSlendernessScale) * lambdaMax) / slenderness;
}

}  // namespace kvnec
