#include "calc/tau_choice.h"

#include <cmath>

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

KeyBlock ChooseKeyBlock(const TableLines& table, Ext slenderness)
{
    KeyBlock chosen;
    Ext best = std::fabs(ext::Sub(slenderness, table.Number(layout::kKey)));
    for (std::int64_t k = 1; k < layout::kBlocks; ++k) {
        const std::int64_t start = layout::kBlockLines * k;
        const Ext distance = std::fabs(ext::Sub(slenderness, table.Number(start + layout::kKey)));
        if (distance < best) {
            chosen.start = start;
            chosen.key = ParseInteger(table.Line(start + layout::kKey));
            best = distance;
        }
    }
    return chosen;
}

std::optional<std::string> GainOutsideBlock(const TableLines& table, const KeyBlock& block, const std::string& gain,
                                            const DecimalText& numbers)
{
    const std::int64_t first = block.start + layout::kBreakpoints;
    const std::int64_t last = first + layout::kSegments - 1;
    bool inside = !(numbers.Num(gain) < table.Number(first));
    if (inside)
        inside = !(numbers.Num(gain) > table.Number(last));
    if (inside)
        return std::nullopt;
    return "Попробуйте выбрать КУ в пределах " + table.Line(first) + " - " + table.Line(last) + " дБ";
}

Ext ChooseTau(const TableLines& table, const KeyBlock& block, const std::string& gain, const DecimalText& numbers)
{
    const std::int64_t s = block.start;
    Ext tau = 0;
    for (std::int64_t i = 0;; ++i) {
        const Ext breakpoint = table.Number(s + layout::kBreakpoints + i);
        if (!(breakpoint <= numbers.Num(gain)))
            break;
        const Ext sum = ext::Add(numbers.Num(gain), table.Number(s + layout::kAddends + i));
        tau = ext::Div(sum, table.Number(s + layout::kDivisors + i));
    }
    return tau;
}

}  // namespace kv
