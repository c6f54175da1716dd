// The sweep of a check as files other tools read: CSV, JSON and Touchstone.
#pragma once

#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "solver/criteria.h"
#include "solver/deck.h"
#include "solver/design.h"
#include "solver/solver.h"
#include "solver/text_file.h"

namespace kvnec {

// One frequency of a sweep, as the exports and the plots show it.
struct SweepRow {
    double mhz = 0;
    double gainDbi = 0;  // forward
    double fbDb = 0;     // forward minus backward
    std::complex<double> zin;
    double swr = 0;    // against the reference resistance
    double power = 0;  // average power gain (power check)
};

// The rows of a nec2c sweep of `deck`, SWR against `referenceOhm`. The
// frequencies are the deck's (nec2c prints only five digits of them).
std::vector<SweepRow> SweepRows(const Deck& deck, const std::vector<FrequencyResult>& results, double referenceOhm);

// CSV with a header line, "." as the decimal point, one row per frequency:
// f_MHz,gain_dBi,FB_dB,R_ohm,X_ohm,SWR,power
std::string SweepCsv(const std::vector<SweepRow>& rows);

// The inputs, the design, the sweep, the band figures and the verdict as one
// JSON object, with the point whatever the locale:
// {"inputs": {"a_mm", "Rin_ohm", "gain_dBi" (with no gain asked: "tau"),
// "lambda_min_m", "lambda_max_m", "d_mm"}, "gain_asked_dBi": G or null,
// "design": {..., "tau", "N", "L_m", "W_ohm", "D_mm", "dipoles": [{"n",
// "arm_m", "x_m"}, ...]}, "reference_ohm": R, "sweep": [{"f_MHz",
// "gain_dBi", "FB_dB", "R_ohm", "X_ohm", "SWR", "power"}, ...], "band":
// {...}, "notches": [{"from_MHz", "to_MHz", "peak_MHz", "SWR"}, ...],
// "criteria": "...", "criteria_met": bool, "failures": [...]}. Inputs and
// the design as the program shows them; frequencies to six digits, dB and
// ohm to 0.01, SWR to 0.001, the power check to 0.0001.
std::string SweepJson(const Design& design, const Inputs& inputs, std::optional<double> gainAsked,
    const std::vector<SweepRow>& rows, const BandFigures& band, const Verdict& verdict);

// Touchstone 1.1 one-port file: "# MHz S RI R <referenceOhm>", then
// "f Re(S11) Im(S11)" per frequency, S11 = (Z - R) / (Z + R).
std::string TouchstoneS1p(const std::vector<SweepRow>& rows, double referenceOhm, const std::string& comment);

}  // namespace kvnec
