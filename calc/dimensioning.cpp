#include "calc/dimensioning.h"

#include "calc/antenna_formulas.h"
#include "calc/wire_model.h"

namespace kv {

using ext::Ext;
using Checked = formulas::CheckedArithmetic;

ArrayValues DimensionArrayShowingTauAndN(DesignState& state, Ext tau, Ext blockKey, const DecimalText& numbers)
{
    ArrayValues v;
    v.tau = tau;
    v.blockKey = blockKey;
    v.sigma = ext::Sub(ext::Mul(tau, 0.625), 0.375);

    // The band widened by the factor 1 / 0.6 must be covered by ratios of tau:
    // N = ln(B) / ln(1 / tau) + 1.
    const Ext sixTenths = Ext(6) / 10;  // 0.6 rounded to extended
    const Ext widened = ext::Div(numbers.Num(state.inputs.lambdaMax), sixTenths);
    const Ext band = ext::Div(widened, numbers.Num(state.inputs.lambdaMin));
    const Ext u = ext::Ln(band);
    const Ext w = ext::Ln(ext::Div(1, tau));
    // N is held in 32 bits: the low 32 bits of the rounded value. The whole
    // value is kept so that the memory check can refuse a count that wrapped.
    v.dipoles = RoundToInteger(ext::Add(ext::Div(u, w), 1));
    v.n = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.dipoles)));

    v.cotAlpha = DecimalText::Round(ext::Div(ext::Mul(v.sigma, 4), ext::Sub(1, tau)), -5);

    state.results.tau.text = numbers.Text(DecimalText::Round(tau, -5));
    state.results.dipoleCount.text = numbers.Text(v.n);
    return v;
}

void BuildArms(DesignState& state, const ArrayValues& v, const DecimalText& numbers)
{
    TextGrid& wire = state.wires;
    TextGrid& element = state.elements;
    const std::int64_t n = v.n;
    const auto num = [&](std::string_view text) { return numbers.Num(text); };
    const auto round5 = [&](Ext value) { return numbers.Text(DecimalText::Round(value, formulas::kLengthDigit)); };

    // Arms in column Z1 and positions along the boom in column X1 of the arm
    // rows: l_1 = lambda_max / 4 and p_1 = l_1 cot alpha (the distance from
    // the apex), then each dipole tau times the one before. With N <= 0 there
    // is no arm row to hold them.
    const std::string firstArm = round5(formulas::FirstArm<Checked>(num(state.inputs.lambdaMax)));
    if (n >= 1)
        WriteArm(wire, 1, firstArm);
    const std::string p = round5(ext::Mul(num(firstArm), static_cast<Ext>(v.cotAlpha)));
    if (n >= 1)
        WriteApexDistance(wire, 1, p);
    for (std::int64_t k = 2; k <= n; ++k) {
        WriteArm(wire, k, round5(ext::Mul(num(ArmOf(wire, k - 1)), v.tau)));
        WriteApexDistance(wire, k, round5(ext::Mul(num(ApexDistanceOf(wire, k - 1)), v.tau)));
    }

    // Distances from the largest dipole, x_k = -(p_k - p_1), into both tables;
    // the arm rows get their end points and mirrors.
    const Ext apexDistance = num(n >= 1 ? ApexDistanceOf(wire, 1) : p);
    for (std::int64_t k = 1; k <= n; ++k) {
        const std::string fromLargest = round5(ext::Sub(num(ApexDistanceOf(wire, k)), apexDistance));
        const std::string x = numbers.Text(ext::Mul(num(fromLargest), -1));
        WriteArmDistance(wire, k, x);

        element.SetCell(kElementNumber, k, numbers.Text(static_cast<Ext>(k)));
        element.SetCell(kElementDistance, k, x);

        CompleteArmRow(state, n, k, numbers);
        if (k == 1)
            element.SetCell(kElementArm, 1, firstArm);
    }

    // The element table takes rows 2..N in, with their arm lengths, and the
    // line pieces between neighbouring dipoles join them on both conductors.
    for (std::int64_t k = 2; k <= n; ++k) {
        element.SetRowCount(static_cast<int>(k + 1));
        element.SetCell(kElementArm, k, round5(ext::Mul(num(element.Cell(kElementArm, k - 1)), v.tau)));
        AddLinePieces(state, n, k, numbers);
    }
}

void ShowLengthImpedanceSpacing(DesignState& state, const ArrayValues& v, const DecimalText& numbers)
{
    const DesignInputs& in = state.inputs;
    const Ext q = ext::Div(ext::Div(ext::Mul(ext::Sqrt(v.tau), numbers.Num(in.inputResistance)), 8), v.sigma);
    const Ext za = ext::Mul(ext::Sub(ext::Ln(v.blockKey), 2.25), 120);
    const Ext bigQ = ext::Div(q, za);

    // The antenna's length: the last dipole's distance plus one dipole diameter.
    const Ext diameter = ext::Div(ext::Mul(numbers.Num(in.radius), 2), 1000);
    const Ext lastDistance = numbers.Num(state.elements.Cell(kElementDistance, v.n));
    const double length = DecimalText::Round(ext::Add(diameter, lastDistance), -3);
    state.results.length.text = numbers.Text(length);

    // The feeder impedance Z = (sqrt(Q^2 + 1) + Q) Rвх, shown in whole ohms.
    const Ext factor = ext::Add(ext::Sqrt(ext::Add(ext::Mul(bigQ, bigQ), 1)), bigQ);
    const Ext z = ext::Mul(factor, numbers.Num(in.inputResistance));
    state.results.lineImpedance.text = numbers.Text(DecimalText::Round(z, 0));

    // The centre spacing that gives a line of tubes of diameter d the
    // impedance Z, from the unrounded Z.
    const double spacing = DecimalText::Round(formulas::TubeSpacing<Checked>(z, numbers.Num(in.tubeDiameter)), -2);
    state.results.tubeSpacing.text = numbers.Text(spacing);
}

}  // namespace kv
