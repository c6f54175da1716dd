// The printout of `check`: the design, the sweep and the band figures
// against the table's criteria.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "solver/criteria.h"
#include "solver/deck.h"
#include "solver/design.h"
#include "solver/solver.h"

namespace kvnec {

// The frequency table and the band summary; without a gain asked (a design
// given by its tau) the gain criterion is void.
std::string FormatReport(const Design& design, const Deck& deck, const std::vector<FrequencyResult>& results,
    const BandFigures& figures, std::optional<double> gainAsked, const Verdict& verdict,
    const Criteria& criteria = kPromise);

}  // namespace kvnec
