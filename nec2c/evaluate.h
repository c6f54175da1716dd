// nec2c's sweeps: one design from inputs to band figures, a small pool that
// runs nec2c on several processors at once, a sweep in chunks for a person
// watching it, and the build sheet's arms' tolerance from two sweeps.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "nec/build_sheet.h"
#include "nec/criteria.h"
#include "nec/deck.h"
#include "nec/design.h"
#include "nec/printout.h"
#include "nec2c/run.h"
#include "runner/program.h"

namespace kvnec {

// The processors of this machine (at least 1): the default of --jobs.
int DefaultJobs();

struct RunOptions {
    int jobs = 1;                                        // nec2c processes at once
    double timeLimitSeconds = kDefaultTimeLimitSeconds;  // per nec2c process
    StopToken* stop = nullptr;                           // ends RunSweeps' runs when stopped
    // RunSweeps, RunSweep and EvaluateAll add frequencies where neighbours
    // differ (RefineSweep) to each deck that has a referenceOhm.
    bool refine = false;
};

struct SweepOutcome {
    std::vector<FrequencyResult> results;  // in the deck's frequency order
    std::string error;                     // the first failure, if any
    SweepFailure failure = SweepFailure::None;
    double seconds = 0;  // solver time, summed over its parts
};

// Adds frequencies to the complete sweep `sweep` of `deck` where
// nec/refine.h says, judged against deck.referenceOhm (nothing without
// one), one nec2c run per frequency, up to `jobs` at once, asking the rule
// again after each round. The results stay in rising frequency, each with
// its exact frequency (the deck's, then the added ones'), and the solver
// time is added to the sweep's. A failed or stopped run ends it with the
// sweep's failure set and its results those of the even sweep.
//
// Example: the README's example at 101 frequencies steps 0.7 % and has a
// narrow resonance near 167.5 MHz, where neighbours differ by 0.11 in
// reflection and 1.1 dB in gain; the points added there resolve it.
void RefineSweep(const Deck& deck, SweepOutcome& sweep, int jobs, double timeLimitSeconds, StopToken* stop);

// Runs the decks' sweeps, each split into up to options.jobs runs of
// neighbouring frequencies, on options.jobs threads, so that the processors
// stay busy to the end; with options.refine a deck's sweep is refined
// (RefineSweep, on the thread that ran its last part) before it counts as
// done. `done` is called on the calling thread as each deck
// finishes, in the order of `decks`.
std::vector<SweepOutcome> RunSweeps(const std::vector<const Deck*>& decks, const RunOptions& options,
    const std::function<void(std::size_t, const SweepOutcome&)>& done = {});

// One deck's sweep for a person watching it fill in: runs of `chunk`
// neighbouring frequencies taken in order from one queue by options.jobs
// workers, so that the first results come after one short run and the
// processors stay busy to the end. `arrived(first, results)` is called on a
// worker thread, one call at a time, as each run finishes. After a failure
// no further run starts; `stop` ends the running ones at once.
SweepOutcome RunSweepInChunks(const Deck& deck, const RunOptions& options, int chunk, StopToken* stop,
    const std::function<void(int, const std::vector<FrequencyResult>&)>& arrived);

// One deck's sweep as above; a failure is thrown.
std::vector<FrequencyResult> RunSweep(const Deck& deck, const RunOptions& options);

struct Evaluation {
    Inputs inputs;
    Design design;
    Deck deck;
    std::vector<FrequencyResult> results;
    BandFigures figures;
    std::string error;  // set when the design or the solver failed
    double seconds = 0;
};

// Makes the designs (serially: the calculate command runs on this thread
// only), then runs their sweeps as RunSweeps does. `done` is called on the
// calling thread as each finishes, in the order of `inputs`.
std::vector<Evaluation> EvaluateAll(const std::vector<Inputs>& inputs, const std::string& programDir,
    const SolverSettings& settings, const RunOptions& options, const std::function<void(const Evaluation&)>& done = {});

// The arms' tolerance of a build sheet: the two sweeps of
// ArmToleranceDecks (nec/build_sheet.h) run as RunSweeps runs them.
// Throws std::runtime_error when a sweep fails.
ArmTolerance ArmToleranceFromSolver(
    const Design& design, const SolverSettings& settings, const RunOptions& options, double stepMm = 3);

}  // namespace kvnec
