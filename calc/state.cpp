/*
 * Fills row 0 of a design's wire and element tables with their column headings and empties the
 * model text. The rows below the headings and the other members of the state are left as they are.
 */
#include "calc/state.h"

#include <string_view>

namespace kv {

void WriteTableHeadings(DesignState& state)
{
    static constexpr std::array<std::string_view, 9> kWireHeadings = {
        "No", "X1(m)", "Y1(m)", "Z1(m)", "X2(m)", "Y2(m)", "Z2(m)", "R(mm)", "Seg"};
    static constexpr std::array<std::string_view, kElementColumns> kElementHeadings = {"No", "l,м", "X,м"};
    for (std::size_t c = 0; c < kWireHeadings.size(); ++c)
        state.wires.SetCell(static_cast<int>(c), 0, std::string(kWireHeadings[c]));
    for (std::size_t c = 0; c < kElementHeadings.size(); ++c)
        state.elements.SetCell(static_cast<int>(c), 0, std::string(kElementHeadings[c]));
    state.modelLines.clear();
}

}  // namespace kv
