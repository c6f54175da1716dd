#include "nec2c/check_run.h"

namespace kvnec {

namespace {

// Frequencies per nec2c run: a frequency of a large design takes a few
// tenths of a second, so the first points come within a second, while the
// start of a process (a few milliseconds) stays small beside it and the
// shared queue keeps every processor busy to the end.
constexpr int kChunkFrequencies = 2;

}  // namespace

void CheckSweep::Begin(
    const Design& design, const SolverSettings& settings, const std::string& deckTitle, std::optional<double> gainAsked)
{
    design_ = design;
    gainAsked_ = gainAsked;
    deck_ = WriteDeck(design, settings, deckTitle);
    byFrequency_.assign(deck_.frequenciesMHz.size(), std::nullopt);
    rows_.clear();
    done_ = 0;
    complete_ = false;
    figures_ = {};
    verdict_ = {};
    patterns_ = {};
    if (measured_)
        measuredRows_ = MeasuredRows(*measured_, MeasuredReference());
}

int CheckSweep::Add(int first, const std::vector<FrequencyResult>& results)
{
    // The rows of these frequencies alone: the deck's frequencies from
    // `first` on (nec2c prints only five digits of them).
    Deck part;
    for (std::size_t i = 0; i < results.size() && first + i < deck_.frequenciesMHz.size(); ++i)
        part.frequenciesMHz.push_back(deck_.frequenciesMHz[first + i]);
    const std::vector<SweepRow> rows = SweepRows(part, results, design_ ? design_->rin : 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::optional<SweepRow>& slot = byFrequency_[first + i];
        done_ += !slot.has_value();
        slot = rows[i];
    }
    rows_.clear();
    for (const auto& r : byFrequency_) {
        if (r)
            rows_.push_back(*r);
    }
    return done_;
}

void CheckSweep::End(const SweepOutcome& outcome)
{
    if (outcome.failure != SweepFailure::None || !design_)
        return;
    // A refined sweep has more rows than the deck has frequencies, each with
    // its exact frequency.
    rows_ = SweepRows(deck_, outcome.results, design_->rin);
    figures_ = Summarise(outcome.results, design_->rin);
    verdict_ = Judge(figures_, gainAsked_);
    complete_ = true;
}

void CheckSweep::SetMeasured(MeasuredSweep measured)
{
    measured_ = std::move(measured);
    measuredRows_ = MeasuredRows(*measured_, MeasuredReference());
}

double CheckSweep::MeasuredReference() const
{
    if (!measured_)
        return design_ ? design_->rin : 0;
    return MeasuredReferenceOhm(*measured_, design_ ? std::optional<double>(design_->rin) : std::nullopt);
}

CheckRunner::~CheckRunner()
{
    Stop();
    Wait();
}

bool CheckRunner::Start(
    const Deck& deck, const Design& design, const SolverSettings& settings, CheckEvents events, int jobs)
{
    if (Running())
        return false;
    stop_ = std::make_shared<StopToken>();
    worker_ = std::thread([deck, design, settings, events = std::move(events), jobs, stop = stop_] {
        RunOptions options;
        options.jobs = jobs;
        SweepOutcome outcome = RunSweepInChunks(deck, options, kChunkFrequencies, stop.get(),
            [&](int first, const std::vector<FrequencyResult>& r) { events.chunk(first, r); });
        // The points added where neighbours differ come with the sweep's end.
        RefineSweep(deck, outcome, jobs, options.timeLimitSeconds, stop.get());
        const bool complete = outcome.failure == SweepFailure::None;
        events.sweepEnded(std::move(outcome));
        if (complete) {
            PatternsOutcome p;
            try {
                p.cuts = RunPatterns(design, settings, PatternFrequencies(design), options.timeLimitSeconds,
                    kPatternStepDeg, stop.get());
            } catch (const SolverStopped&) {
                p.stopped = true;
            } catch (const std::exception& e) {
                p.error = e.what();
            }
            events.patterns(std::move(p));
        }
        events.done();
    });
    return true;
}

void CheckRunner::Stop()
{
    if (stop_)
        stop_->Stop();
}

void CheckRunner::Wait()
{
    if (worker_.joinable())
        worker_.join();
}

}  // namespace kvnec
