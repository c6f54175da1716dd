// Reading nec2c's printout: the frequency blocks of a sweep with their
// input impedance, pattern gains and average power gain, and the lines the
// pattern cuts read too.
//
// Example: a block that opens with "FREQUENCY : 1.4000E+01 MHZ" and holds
// the source line "1 8 1.0000E+00 0.0000E+00 ... 7.3210E+01 -1.2400E+00 ..."
// (the impedance as the 7th and 8th words), the pattern lines at theta 90,
// phi 0 and 180, and "AVERAGE POWER GAIN: 9.9870E-01" reads as one
// FrequencyResult {mhz 14, zin 73.21 - j1.24, forwardDbi, backwardDbi,
// peakDbi, averageGain 0.9987}.
#pragma once

#include <complex>
#include <optional>
#include <string>
#include <vector>

namespace kvnec {

// The blank-separated words of a line of nec2c's printout, and a text's lines.
std::vector<std::string> Words(const std::string& line);
std::vector<std::string> SplitLines(const std::string& text);

// The lines of nec2c's printout that both the sweep and the pattern cuts read.
// A frequency block opens with "FREQUENCY : 1.4000E+01 MHZ" (or
// "FREQUENCY= …"): its MHz, or nothing for any other line; a heading whose
// number cannot be read throws std::runtime_error.
std::optional<double> ReadFrequencyHeading(const std::string& line);
// A radiation pattern table opens with a line holding "RADIATION PATTERNS".
bool IsPatternHeading(const std::string& line);
// One line of a pattern table, THETA PHI VERTC HORIZ TOTAL … (NEC-2 User's
// Guide, output of the RP card, gains in dB); nothing for any other line.
struct PatternSample {
    double thetaDeg = 0, phiDeg = 0, totalDbi = 0;
};
std::optional<PatternSample> ReadPatternLine(const std::string& line);

// One frequency of a nec2c run.
struct FrequencyResult {
    double mhz = 0;
    std::complex<double> zin;      // input impedance at the source, ohm
    double forwardDbi = -999.99;   // total power gain toward +X (theta 90, phi 0)
    double backwardDbi = -999.99;  // toward -X (theta 90, phi 180)
    double peakDbi = -999.99;      // largest total gain over the sphere
    double averageGain = 0;        // average power gain over the sphere (1 when power balances)
    bool hasZin = false, hasForward = false, hasBackward = false, hasAverage = false;
};

// Why a sweep of nec2c runs ended without all its results (the runs are
// nec2c/evaluate.h's; a front end words it with nec/verdict_text.h).
enum class SweepFailure {
    None,
    Stopped,   // its StopToken
    NotFound,  // nec2c is not installed
    Solver,    // nec2c failed or its printout could not be read
};

// Reads nec2c's printout: a "FREQUENCY :" block per frequency with the
// antenna input parameters, the radiation pattern and the average power gain.
// Throws std::runtime_error when a frequency misses one of them.
std::vector<FrequencyResult> ParseNecOutput(const std::string& text);

}  // namespace kvnec
