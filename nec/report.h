// The printout of `check`: the design, the sweep and the band figures
// against the table's criteria.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "nec/criteria.h"
#include "nec/deck.h"
#include "nec/design.h"
#include "nec/printout.h"

namespace kvnec {

// The decimal separator of what the tool prints for a person: the reports of
// check and maa, range, verify, calibrate's summaries and every message. It
// is the user's (kv::UserDecimalSeparator(): ',' under ru_RU.UTF-8, '.'
// under C or English), the same for every number of one output, the inputs
// as typed included. What a program reads (NEC decks, CSV, JSON, Touchstone,
// the design table and the runs file a fit writes, .maa models) keeps the
// point whatever the locale: the calc/number_text.h writers' default.
char PrintedSeparator();

// The frequency table and the band summary; without a gain asked (a design
// given by its tau) the gain criterion is void.
std::string FormatReport(const Design& design, const Deck& deck, const std::vector<FrequencyResult>& results,
    const BandFigures& figures, std::optional<double> gainAsked, const Verdict& verdict, char separator,
    const Criteria& criteria = kPromise);

}  // namespace kvnec
