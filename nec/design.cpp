#include "nec/design.h"

#include <cmath>
#include <stdexcept>

#include "calc/antenna_formulas.h"
#include "calc/errors.h"
#include "calc/number_text.h"
#include "calc/tau_choice.h"
#include "command/command.h"
#include "nec/report.h"

namespace kvnec {

Design DesignFromState(const kv::DesignState& s)
{
    Design d;
    d.radiusMm = kv::ReadDecimal(s.inputs.radius, "a");
    d.rin = kv::ReadDecimal(s.inputs.inputResistance, "Rвх");
    d.lambdaMin = kv::ReadDecimal(s.inputs.lambdaMin, "lambda min");
    d.lambdaMax = kv::ReadDecimal(s.inputs.lambdaMax, "lambda max");
    d.tubeMm = kv::ReadDecimal(s.inputs.tubeDiameter, "d");
    d.tauShown = kv::ReadDecimal(s.results.tau.text, "tau");
    d.lengthM = kv::ReadDecimal(s.results.length.text, "L");
    d.wShown = kv::ReadDecimal(s.results.lineImpedance.text, "W");
    d.spacingMm = kv::ReadDecimal(s.results.tubeSpacing.text, "D");
    const double n = kv::ReadDecimal(s.results.dipoleCount.text, "N");
    if (n < 1 || n != std::floor(n) || n > 10000) {
        throw std::runtime_error("N = " + s.results.dipoleCount.text + " is not a usable number of dipoles");
    }
    const int count = static_cast<int>(n);
    if (s.elements.RowCount() < count + 1) {
        throw std::runtime_error("the element table has fewer rows than N");
    }
    for (int k = 1; k <= count; ++k) {
        Dipole dip;
        dip.halfLength = kv::ReadDecimal(s.elements.Cell(kv::kElementArm, k), "l_k");
        dip.x = kv::ReadDecimal(s.elements.Cell(kv::kElementDistance, k), "x_k");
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
    d.lineZ = kv::formulas::LineImpedance(d.spacingMm, d.tubeMm);
    const double slack = 0.5 + 2 * 120.0 * 0.005 / (d.tubeMm * std::sinh(d.lineZ / 120.0)) + 1e-9;
    if (std::fabs(d.lineZ - d.wShown) > slack) {
        throw std::runtime_error("the line impedance from D and d (" +
            kv::FixedText(d.lineZ, 2, {.separator = PrintedSeparator()}) +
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
    const kv::DesignState before = state;
    const kv::CalcOutcome out = kv::Calculate(state, env);
    if (out.kind != kv::CalcOutcome::Kind::Completed) {
        // The program's message as it shows it to this user: with the
        // user's separator in its numbers (a gain range, say).
        kv::DesignState again = before;
        env.decimalSeparator = PrintedSeparator();
        const kv::CalcOutcome shown = env.decimalSeparator == '.' ? out : kv::Calculate(again, env);
        throw std::runtime_error(shown.text.empty() ? std::string("the calculation stopped") : shown.text);
    }
    return state;
}

Design MakeDesign(const Inputs& inputs, const std::string& programDir)
{
    return DesignFromState(Calculate(inputs, programDir));
}

double RadiusForSlenderness(double slenderness, double lambdaMin, double lambdaMax)
{
    // Inverse of the program's slenderness estimate.
    return std::sqrt(lambdaMin * static_cast<double>(kv::kSlendernessScale) * lambdaMax) / slenderness;
}

}  // namespace kvnec
