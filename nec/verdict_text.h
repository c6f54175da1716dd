// What a check says in words, in Russian (UTF-8), for both front ends (the
// check window and the page): the verdict against the table's promise, the
// warning outside the promise's domain, a solver's failure, a measured sweep
// read or refused. Numbers are
// written with the decimal comma, as the rest of the Russian texts of
// nec/criteria.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "nec/criteria.h"
#include "nec/design.h"
#include "nec/printout.h"

namespace kvnec {

// A number with `decimals` places and the decimal comma: CommaNumber(2.5, 2)
// -> "2,50".
std::string CommaNumber(double value, int decimals);

// The verdict, a line per criterion: met or not, the band-mean gain against
// the gain asked (void without one), the share of the band within the SWR
// limit, the worst SWR and where, every notch, the median F/B and the power
// check; before them the promise and the model's idealisations
// (DescribeModelRu). Lines joined by "\n", no final one.
std::string VerdictText(
    const BandFigures& f, const Verdict& v, std::optional<double> gainAsked, const Criteria& c = kPromise);

// Empty inside the promise's domain; else a warning that the table promises
// nothing there, with the reasons (OutsidePromiseRu), one a line.
std::string DomainWarning(const Design& design);

// A sweep's failure as a front end tells it: "Проверка отменена.", nec2c
// missing, or the solver's `error`; empty for None.
std::string SweepFailureText(SweepFailure failure, const std::string& error);

// A measured sweep laid over, by the name of its file: "Измерение
// ant.s1p: 201 частот"; refused: "Измерение ant.s1p не прочитано: <why>".
std::string MeasuredText(const std::string& name, std::size_t points);
std::string MeasuredRefusalText(const std::string& name, const std::string& why);

}  // namespace kvnec
