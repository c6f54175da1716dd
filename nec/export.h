// The sweep of a check as files other tools read: CSV, JSON and Touchstone.
#pragma once

#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "nec/criteria.h"
#include "nec/deck.h"
#include "nec/design.h"
#include "nec/printout.h"
#include "nec/text_file.h"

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

// The reflection coefficient of an impedance on a line of resistance r0,
// (Z - R) / (Z + R), and the impedance of a reflection coefficient,
// R (1 + S) / (1 - S).
std::complex<double> Reflection(std::complex<double> z, double r0);
std::complex<double> ImpedanceOfReflection(std::complex<double> s11, double r0);

// Touchstone 1.1 one-port file: "# MHz S RI R <referenceOhm>", then
// "f Re(S11) Im(S11)" per frequency, S11 = (Z - R) / (Z + R).
std::string TouchstoneS1p(const std::vector<SweepRow>& rows, double referenceOhm, const std::string& comment);

// One port as a Touchstone 1.x file has it, e.g. a hand-held analyser's
// export: the reference resistance and S11 per frequency (rising or not, as
// the file lists them).
struct MeasuredPoint {
    double mhz = 0;
    std::complex<double> s11;
};

struct MeasuredSweep {
    double referenceOhm = 50;
    std::vector<MeasuredPoint> points;
};

// The largest .s1p read: some 100,000 frequencies.
inline constexpr std::size_t kLargestTouchstoneBytes = 8u << 20;

// Reads a one-port Touchstone file: "!" starts a comment; the option line
// "# <unit> S <format> R <ohm>" takes its words in any order and case
// (unit HZ, KHZ, MHZ or GHZ, default GHZ; format RI, MA or DB, default MA;
// R default 50); then "frequency a b" per line, angles in degrees. Throws
// std::runtime_error naming the line that does not fit, for parameters
// other than S, and for a file without points.
MeasuredSweep ParseTouchstoneS1p(const std::string& text);

// The measured points as rows: their impedance from the file's reference,
// their SWR against `r0` (the design's Rвх once a check has begun), in
// frequency order.
std::vector<SweepRow> MeasuredRows(const MeasuredSweep& measured, double r0);

// What a measured sweep is scored against: the design's Rвх once a check has
// begun (`designRin`), else the file's own reference.
double MeasuredReferenceOhm(const MeasuredSweep& measured, std::optional<double> designRin);

}  // namespace kvnec
