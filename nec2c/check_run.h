// A check of one design as a front end runs it, without widgets and without
// Qt: the sweep of nec2c in small runs beside the caller (CheckRunner), and
// the check's bookkeeping on the caller's side (CheckSweep): the rows as
// they arrive, the band figures and the verdict of a complete sweep, the
// pattern cuts, and a measured sweep laid over it, scored against the
// design's Rвх. The check window shows one; another front end can run its
// own the same way.
//
// A front end starts the runner with events that hand each result over to
// its own thread, and feeds them to its CheckSweep there:
//
//   CheckSweep sweep;
//   sweep.Begin(design, settings, FileTitle(inputs), GainAsked(inputs));
//   CheckRunner runner;
//   runner.Start(sweep.GetDeck(), design, settings, {
//       .chunk = [&](int first, auto results) { /* on the front end's thread: */ sweep.Add(first, results); },
//       .sweepEnded = [&](SweepOutcome o) { sweep.End(o); },
//       .patterns = [&](PatternsOutcome p) { sweep.SetPatterns(p.cuts); },
//       .done = [&] { runner.Wait(); }});
//
// A sweep of 101 frequencies in runs of 2: Add is called about 50 times,
// PointsDone() counts 2, 4, ... 101, Rows() holds the rows arrived in
// frequency order; after End of a complete sweep, Complete() is true and
// Rows() is the whole sweep's, with the frequencies added where neighbours
// differed (nec/refine.h; 101 rows or more, in frequency order), Figures()
// and VerdictOf() its judgement.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "nec/criteria.h"
#include "nec/deck.h"
#include "nec/design.h"
#include "nec/export.h"
#include "nec/pattern.h"
#include "nec2c/evaluate.h"

namespace kvnec {

class CheckSweep {
public:
    // A check of `design` begins: its deck titled `deckTitle`, the last
    // check's rows, figures and patterns dropped, a measured sweep scored
    // against this design's Rвх from now on.
    void Begin(const Design& design, const SolverSettings& settings, const std::string& deckTitle,
        std::optional<double> gainAsked);
    // The results of the deck's frequencies from `first` on (those beyond the
    // deck dropped); returns the frequencies done.
    int Add(int first, const std::vector<FrequencyResult>& results);
    // The sweep's end. Complete, its rows, figures and verdict are the whole
    // sweep's; otherwise the rows stay those that arrived.
    void End(const SweepOutcome& outcome);
    void SetPatterns(PatternCuts cuts) { patterns_ = std::move(cuts); }
    // A measured sweep laid over: against the design's Rвх once a check has
    // begun, else against the file's own reference.
    void SetMeasured(MeasuredSweep measured);

    const std::optional<Design>& Checked() const { return design_; }
    const Deck& GetDeck() const { return deck_; }
    std::optional<double> GainAsked() const { return gainAsked_; }
    int Frequencies() const { return static_cast<int>(deck_.frequenciesMHz.size()); }
    int PointsDone() const { return done_; }
    const std::vector<SweepRow>& Rows() const { return rows_; }
    bool Complete() const { return complete_; }
    const BandFigures& Figures() const { return figures_; }
    const Verdict& VerdictOf() const { return verdict_; }
    const PatternCuts& Patterns() const { return patterns_; }
    // The reference the measured rows are scored against, 0 without them.
    double MeasuredReference() const;
    const std::vector<SweepRow>& Measured() const { return measuredRows_; }

private:
    std::optional<Design> design_;
    std::optional<double> gainAsked_;
    Deck deck_;
    std::vector<std::optional<SweepRow>> byFrequency_;  // as they arrive
    std::vector<SweepRow> rows_;
    int done_ = 0;
    bool complete_ = false;
    BandFigures figures_;
    Verdict verdict_;
    PatternCuts patterns_;
    std::optional<MeasuredSweep> measured_;
    std::vector<SweepRow> measuredRows_;
};

// The pattern cuts' run after a complete sweep: the cuts, or how it ended.
struct PatternsOutcome {
    PatternCuts cuts;
    bool stopped = false;
    std::string error;  // empty when the cuts were computed or stopped
};

// What a CheckRunner reports, each on its worker thread, one call at a time,
// in this order: every run of results, the sweep's end, the patterns (only
// after a complete sweep), and last `done`, after which Wait() returns at
// once. Every event must be set.
struct CheckEvents {
    std::function<void(int first, std::vector<FrequencyResult> results)> chunk;
    std::function<void(SweepOutcome outcome)> sweepEnded;
    std::function<void(PatternsOutcome patterns)> patterns;
    std::function<void()> done;
};

class CheckRunner {
public:
    CheckRunner() = default;
    CheckRunner(const CheckRunner&) = delete;
    CheckRunner& operator=(const CheckRunner&) = delete;
    // Stops a check still running and waits for its worker.
    ~CheckRunner();

    // Runs the sweep of `deck` (on `jobs` nec2c processes, in runs of two
    // frequencies), adds frequencies where neighbours differ (RefineSweep:
    // they come with the sweep's end, not as runs of results), then the
    // pattern cuts of `design`; nothing when a check runs already (false).
    bool Start(const Deck& deck, const Design& design, const SolverSettings& settings, CheckEvents events,
        int jobs = DefaultJobs());
    // Ends the running nec2c processes at once; the events still come, the
    // sweep's as stopped.
    void Stop();
    // Joins the worker; from `done` on this does not block.
    void Wait();
    // From Start until Wait.
    bool Running() const { return worker_.joinable(); }

private:
    std::shared_ptr<StopToken> stop_;
    std::thread worker_;
};

}  // namespace kvnec
