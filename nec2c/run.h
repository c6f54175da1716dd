// Running nec2c (Debian package nec2c) through the runner: one deck, and
// the pattern cuts of a design. The decks and the reading of the printout
// are the NEC rules' (nec/deck.h, nec/printout.h, nec/pattern.h); this
// room only runs them.
//
// Example: RunNec(WriteDeck(design, settings, "lpda").text) writes the deck
// to a scratch folder, runs "nec2c -i<deck> -o<printout>" there and answers
// ParseNecOutput(printout): one FrequencyResult per frequency of the deck.
#pragma once

#include <string>
#include <vector>

#include "nec/deck.h"
#include "nec/design.h"
#include "nec/pattern.h"
#include "nec/printout.h"
#include "runner/program.h"

namespace kvnec {

// The address space each nec2c run may take (RLIMIT_AS): the matrix at
// kMaxSegments with room for the rest, so that no deck makes the machine
// swap.
inline constexpr unsigned long long kNecAddressSpaceBytes = 1536ull << 20;

// Writes the deck into a fresh folder under `scratchDir` (the system's
// temporary folder when empty), runs "nec2c" there and parses its output.
// A deck above kMaxSegments is refused before nec2c starts. nec2c runs in a
// process group of its own, under the address-space limit above; a run that
// takes longer than timeLimitSeconds is killed with its whole group and
// reported as an error. The folder is removed afterwards unless keepDir is
// set, in which case its path is stored there. A
// failure quotes at most the last few hundred bytes nec2c wrote to stderr;
// a missing nec2c throws SolverNotFound, a stop through `stop` SolverStopped.
std::vector<FrequencyResult> RunNec(const std::string& deck, const std::string& scratchDir = "",
    std::string* keepDir = nullptr, double timeLimitSeconds = kDefaultTimeLimitSeconds, StopToken* stop = nullptr);

// Runs nec2c once for the cuts at `mhz`, within the time limit; `stop` ends
// it at once (RunNec).
PatternCuts RunPatterns(const Design& design, const SolverSettings& settings, const std::vector<double>& mhz,
    double timeLimitSeconds, int stepDeg = kPatternStepDeg, StopToken* stop = nullptr);
// The same for a pattern deck written already (WritePatternDeck).
PatternCuts RunPatternDeck(const Deck& deck, double timeLimitSeconds, StopToken* stop = nullptr);

}  // namespace kvnec
