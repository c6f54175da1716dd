// Running nec2c on a deck and reading what it prints.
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
    std::complex<double> zin;       // input impedance at the source, ohm
    double forwardDbi = -999.99;    // total power gain toward +X (theta 90, phi 0)
    double backwardDbi = -999.99;   // toward -X (theta 90, phi 180)
    double peakDbi = -999.99;       // largest total gain over the sphere
    double averageGain = 0;         // average power gain over the sphere (1 when power balances)
    bool hasZin = false, hasForward = false, hasBackward = false, hasAverage = false;
};

// Reads nec2c's printout: a "FREQUENCY :" block per frequency with the
// antenna input parameters, the radiation pattern and the average power gain.
// Throws std::runtime_error when a frequency misses one of them.
std::vector<FrequencyResult> ParseNecOutput(const std::string& text);

// Wall-clock time a single nec2c run may take before it is stopped: the
// largest designs of the table (about 1500 segments) take about 2 s a
// frequency on one core, so this leaves room for a 101-frequency sweep on a
// busy machine and still ends a solver that hangs.
inline constexpr double kDefaultTimeLimitSeconds = 900;

// Writes the deck into a fresh folder under `scratchDir` (the system's
// temporary folder when empty), runs "nec2c" there at lowered priority
// (nice 10) and parses its output. A run that takes longer than
// timeLimitSeconds is killed and reported as an error, its folder kept. The
// folder is removed afterwards unless keepDir is set, in which case its path
// is stored there.
std::vector<FrequencyResult> RunNec(const std::string& deck, const std::string& scratchDir = "",
                                    std::string* keepDir = nullptr,
                                    double timeLimitSeconds = kDefaultTimeLimitSeconds);

}  // namespace kvnec
