#include "calc/tau_choice.h"

#include <cmath>

#include "calc/errors.h"

namespace kv {

using ext::Ext;

namespace {

// Where a block's lines lie, from its first line.
constexpr std::int64_t kBlockLines = 36;
constexpr std::int64_t kFirstBreakpoint = 10;  // G_0 .. G_7 at 10 .. 17
constexpr std::int64_t kLastBreakpoint = 17;
constexpr std::int64_t kFirstDivisor = 19;  // m_0 .. m_7 at 19 .. 26
constexpr std::int64_t kFirstAddend = 28;   // c_0 .. c_7 at 28 .. 35

}  // namespace

Ext SlendernessEstimate(const DesignInputs& inputs, const DecimalText& numbers)
{
    const Ext lambdaMin = numbers.Num(inputs.lambdaMin);
    const Ext lambdaMax = numbers.Num(inputs.lambdaMax);
    const Ext root = ext::Sqrt(ext::Mul(ext::Mul(lambdaMin, kSlendernessScale), lambdaMax));
    return ext::Div(root, numbers.Num(inputs.radius));
}

const std::string& TableLines::Line(std::int64_t n) const
{
    if (n < 0 || n >= static_cast<std::int64_t>(lines_.size()))
        throw ListIndexError(n);
    return lines_[static_cast<std::size_t>(n)];
}

KeyBlock ChooseKeyBlock(const TableLines& table, Ext slenderness)
{
    KeyBlock chosen;
    Ext best = std::fabs(ext::Sub(slenderness, table.Number(0)));
    for (std::int64_t k = 1; k <= 3; ++k) {
        const std::int64_t start = kBlockLines * k;
        const Ext distance = std::fabs(ext::Sub(slenderness, table.Number(start)));
        if (distance < best) {
            chosen.start = start;
            chosen.key = ParseInteger(table.Line(start));
            best = distance;
        }
    }
    return chosen;
}

std::optional<std::string> GainOutsideBlock(const TableLines& table, const KeyBlock& block, const std::string& gain,
                                            const DecimalText& numbers)
{
    const std::int64_t s = block.start;
    bool inside = !(numbers.Num(gain) < table.Number(s + kFirstBreakpoint));
    if (inside)
        inside = !(numbers.Num(gain) > table.Number(s + kLastBreakpoint));
    if (inside)
        return std::nullopt;
    return "Попробуйте выбрать КУ в пределах " + table.Line(s + kFirstBreakpoint) + " - " +
           table.Line(s + kLastBreakpoint) + " дБ";
}

Ext ChooseTau(const TableLines& table, const KeyBlock& block, const std::string& gain, const DecimalText& numbers)
{
    const std::int64_t s = block.start;
    Ext tau = 0;
    for (std::int64_t i = 0;; ++i) {
        const Ext breakpoint = table.Number(s + kFirstBreakpoint + i);
        if (!(breakpoint <= numbers.Num(gain)))
            break;
        const Ext sum = ext::Add(numbers.Num(gain), table.Number(s + kFirstAddend + i));
        tau = ext::Div(sum, table.Number(s + kFirstDivisor + i));
    }
    return tau;
}

}  // namespace kv
