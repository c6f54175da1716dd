/*
 * Finds tau for a design from text: the slenderness estimate picks a key block of the design
 * table, the block's end breakpoints bound the gain, and a walk along its breakpoints gives tau.
 * All table lines go through TableReader. GainOutsideBlock has to be asked before ChooseTau, which
 * does not check the range itself.
 */
#include "calc/tau_choice.h"

#include "calc/errors.h"

namespace kv {

using ext::Ext;

Ext SlendernessEstimate(const DesignInputs& inputs, const DecimalText& numbers)
{
    const Ext lambdaMin = numbers.Num(inputs.lambdaMin);
    const Ext lambdaMax = numbers.Num(inputs.lambdaMax);
    const Ext root = ext::Sqrt(ext::Mul(ext::Mul(lambdaMin, kSlendernessScale), lambdaMax));
    return ext::Div(root, numbers.Num(inputs.radius));
}

KeyBlock ChooseKeyBlock(const TableReader& table, Ext slenderness)
{
    KeyBlock chosen;
    // Block 0 only supplies the first distance; its start and key are KeyBlock's defaults.
    Ext best = ext::Abs(ext::Sub(slenderness, table.Number(KeyLine(BlockStart(0)))));
    for (int k = 1; k < layout::kBlocks; ++k) {
        const std::int64_t start = BlockStart(k);
        const Ext distance = ext::Abs(ext::Sub(slenderness, table.Number(KeyLine(start))));
        if (distance < best) {
            chosen.start = start;
            chosen.key = ParseInteger(table.Line(KeyLine(start)));
            best = distance;
        }
    }
    return chosen;
}

std::optional<std::string> GainOutsideBlock(
    const TableReader& table, const KeyBlock& block, const std::string& gain, const DecimalText& numbers)
{
    const std::int64_t first = BreakpointLine(block.start, 0);
    const std::int64_t last = LastBreakpointLine(block.start);
    bool inside = !(numbers.Num(gain) < table.Number(first));
    if (inside)
        inside = !(numbers.Num(gain) > table.Number(last));
    if (inside)
        return std::nullopt;
    return "Попробуйте выбрать КУ в пределах " + table.Line(first) + " - " + table.Line(last) + " дБ";
}

Ext ChooseTau(const TableReader& table, const KeyBlock& block, const std::string& gain, const DecimalText& numbers)
{
    const std::int64_t s = block.start;
    // Stays 0 when the gain is below the first breakpoint.
    Ext tau = 0;
    for (std::int64_t i = 0;; ++i) {
        const Ext breakpoint = table.Number(BreakpointLine(s, i));
        if (!(breakpoint <= numbers.Num(gain)))
            break;
        const Ext sum = ext::Add(numbers.Num(gain), table.Number(AddendLine(s, i)));
        // Each pass overwrites tau: with breakpoints 7, 8 and 9 and a gain of 8.5, the value from
        // 8 remains.
        tau = ext::Div(sum, table.Number(DivisorLine(s, i)));
    }
    return tau;
}

}  // namespace kv
