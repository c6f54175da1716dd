// Running nec2c on a deck and reading what it prints.
#pragma once

#include <complex>
#include <string>
#include <vector>

namespace kvnec {

// The blank-separated words of a line of nec2c's printout, and a text's lines.
std::vector<std::string> Words(const std::string& line);
std::vector<std::string> SplitLines(const std::string& text);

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
