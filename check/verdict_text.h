// What the check window says in words: the verdict against the table's
// promise, the warning outside the promise's domain, a solver's failure.
#pragma once

#include <optional>
#include <string>

#include <QString>

#include "nec/criteria.h"
#include "nec/design.h"
#include "nec2c/evaluate.h"

// A number with `decimals` places and the decimal comma.
QString CommaNumber(double value, int decimals);

// The verdict, a line per criterion: met or not, the band-mean gain against
// the gain asked (void without one), the share of the band within the SWR
// limit, the worst SWR and where, every notch, the median F/B and the power
// check.
QString VerdictText(const kvnec::BandFigures& f, const kvnec::Verdict& v, std::optional<double> gainAsked,
    const kvnec::Criteria& c = kvnec::kPromise);

// Empty inside the promise's domain; else a warning that the table promises
// nothing there, with the reasons.
QString DomainWarning(const kvnec::Design& design);

// A sweep's failure as the window tells it.
QString SweepFailureText(kvnec::SweepFailure failure, const std::string& error);
