/*
 * Runs nec2c sweeps on a pool of threads and joins the pieces into whole results. RunText turns a
 * run's exceptions into an error text and a failure kind, because the pool's tasks must not throw.
 * RunSweeps cuts decks into even parts and RunSweepInChunks cuts one deck into short runs handed
 * on as they arrive; both gather their results under a mutex. RefineSweep takes a complete sweep
 * and adds single-frequency runs round by round. EvaluateAll and ArmToleranceFromSolver put the
 * design and summary steps around RunSweeps.
 */
#include "nec2c/evaluate.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "nec/refine.h"

namespace kvnec {

namespace {

// Frequencies split into `parts` runs of neighbouring frequencies, as even
// as can be: {first, count} of each.
std::vector<std::pair<int, int>> Split(int frequencies, int parts)
{
    // At least one part comes out even without frequencies, because RunSweeps counts a deck's
    // parts down to know that it is finished. For 101 frequencies in 4 parts the counts are 101/4
    // = 25, 76/3 = 25, 51/2 = 25 and 26/1 = 26: the last part takes the whole rest.
    parts = std::clamp(parts, 1, std::max(frequencies, 1));
    std::vector<std::pair<int, int>> out;
    int first = 0;
    for (int p = 0; p < parts; ++p) {
        const int count = (frequencies - first) / (parts - p);
        out.push_back({first, count});
        first += count;
    }
    return out;
}

struct Task {
    std::size_t design;
    int part, first, count;
};

// Runs the tasks on `jobs` threads; `run` must not throw.
void RunPool(std::size_t tasks, int jobs, const std::function<void(std::size_t)>& run)
{
    // The atomic increment gives each index to one thread only, and a slow task holds up just the
    // thread that drew it.
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i; (i = next++) < tasks;)
            run(i);
    };
    std::vector<std::thread> pool;
    // Counts from 1 because the calling thread works too; with jobs at 1 or below no thread is
    // started.
    for (int j = 1; j < std::max(jobs, 1); ++j)
        pool.emplace_back(worker);
    worker();
    for (auto& t : pool)
        t.join();
}

// One nec2c run of part of a deck, its failure caught.
struct PartRun {
    std::vector<FrequencyResult> results;
    std::string error;
    SweepFailure failure = SweepFailure::None;
    double seconds = 0;
};

// One nec2c run of a deck's text, its failure caught.
PartRun RunText(const std::string& text, double timeLimitSeconds, StopToken* stop)
{
    PartRun p;
    const auto t0 = std::chrono::steady_clock::now();
    // Handlers are tried in order, so the stop and the missing program come before the general one
    // to keep their own failure kinds. A run that throws leaves its results empty.
    try {
        p.results = RunNec(text, "", nullptr, timeLimitSeconds, stop);
    } catch (const SolverStopped& ex) {
        p.error = ex.what();
        p.failure = SweepFailure::Stopped;
    } catch (const SolverNotFound& ex) {
        p.error = ex.what();
        p.failure = SweepFailure::NotFound;
    } catch (const std::exception& ex) {
        p.error = ex.what();
        p.failure = SweepFailure::Solver;
    }
    p.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return p;
}

PartRun RunPart(const Deck& deck, int first, int count, const RunOptions& options, StopToken* stop)
{
    return RunText(DeckForFrequencies(deck, first, count), options.timeLimitSeconds, stop);
}

}  // namespace

void RefineSweep(const Deck& deck, SweepOutcome& sweep, int jobs, double timeLimitSeconds, StopToken* stop)
{
    std::vector<FrequencyResult>& results = sweep.results;
    const std::size_t even = deck.frequenciesMHz.size();
    // Only a complete sweep can be refined: each result must pair with its deck frequency, and the
    // step needs two of them. Written as !(x > 0), the last test turns away a NaN reference as
    // well.
    if (sweep.failure != SweepFailure::None || results.size() != even || even < 2 || !(deck.referenceOhm > 0))
        return;
    for (std::size_t i = 0; i < even; ++i)
        results[i].mhz = deck.frequenciesMHz[i];
    // A ratio, not a difference in MHz: frequencies 0.7 % apart give 1.007.
    const double evenStep = deck.frequenciesMHz[1] / deck.frequenciesMHz[0];
    // Kept for the way back: a failure in any later round must return the sweep without added
    // points.
    const std::vector<FrequencyResult> evenResults = results;
    int added = 0;
    for (;;) {
        const std::vector<double> more = FrequenciesToAdd(results, deck.referenceOhm, evenStep, added);
        if (more.empty())
            return;
        // Each task writes only its own slot and RunPool joins its threads before returning, so
        // the slots need no lock.
        std::vector<PartRun> runs(more.size());
        RunPool(more.size(), jobs, [&](std::size_t i) {
            runs[i] = RunText(DeckAtFrequency(deck, more[i]), timeLimitSeconds, stop);
            // Exactly one result is required because results[0] is read both here and when the
            // round is merged.
            if (runs[i].failure == SweepFailure::None && runs[i].results.size() != 1) {
                runs[i].error = "nec2c answered " + std::to_string(runs[i].results.size()) + " frequencies for one";
                runs[i].failure = SweepFailure::Solver;
            }
            if (runs[i].failure == SweepFailure::None)
                runs[i].results[0].mhz = more[i];
        });
        for (PartRun& run : runs) {
            sweep.seconds += run.seconds;
            if (run.failure != SweepFailure::None && sweep.failure == SweepFailure::None) {
                sweep.error = run.error;
                sweep.failure = run.failure;
            }
        }
        // One failed run discards the points of earlier rounds too, not just this one's. The
        // solver time already added stays counted.
        if (sweep.failure != SweepFailure::None) {
            results = evenResults;
            return;
        }
        for (PartRun& run : runs)
            results.push_back(run.results[0]);
        // The new points were appended at the end; they must lie between their neighbours before
        // the next round compares neighbours again.
        std::sort(results.begin(), results.end(),
            [](const FrequencyResult& a, const FrequencyResult& b) { return a.mhz < b.mhz; });
        added += static_cast<int>(more.size());
    }
}

int DefaultJobs()
{
    // hardware_concurrency may answer 0 when the number is not known.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

std::vector<SweepOutcome> RunSweeps(const std::vector<const Deck*>& decks, const RunOptions& options,
    const std::function<void(std::size_t, const SweepOutcome&)>& done)
{
    std::vector<Task> tasks;
    std::vector<std::vector<std::vector<FrequencyResult>>> parts(decks.size());
    std::vector<std::vector<std::string>> partErrors(decks.size());
    std::vector<std::vector<SweepFailure>> partFailures(decks.size());
    std::vector<int> partsLeft(decks.size(), 0);
    for (std::size_t i = 0; i < decks.size(); ++i) {
        const auto split = Split(static_cast<int>(decks[i]->frequenciesMHz.size()), options.jobs);
        for (std::size_t p = 0; p < split.size(); ++p) {
            tasks.push_back({i, static_cast<int>(p), split[p].first, split[p].second});
        }
        parts[i].resize(split.size());
        partErrors[i].resize(split.size());
        partFailures[i].resize(split.size());
        partsLeft[i] = static_cast<int>(split.size());
    }

    std::vector<SweepOutcome> out(decks.size());
    std::mutex mu;
    std::condition_variable cv;
    std::vector<char> finished(decks.size(), 0);
    // The pool gets a thread of its own so that the calling thread is free to report finished
    // decks while others still run. From here until the join, mu guards the parts, their counters,
    // out and finished.
    std::thread runner([&] {
        RunPool(tasks.size(), options.jobs, [&](std::size_t t) {
            const Task& task = tasks[t];
            PartRun run = RunPart(*decks[task.design], task.first, task.count, options, options.stop);
            // Taken only after nec2c has ended; held during the run, it would let one process work
            // at a time.
            std::unique_lock<std::mutex> lock(mu);
            SweepOutcome& o = out[task.design];
            parts[task.design][task.part] = std::move(run.results);
            partErrors[task.design][task.part] = run.error;
            partFailures[task.design][task.part] = run.failure;
            o.seconds += run.seconds;
            // Counted down under the lock, so exactly one thread, the one with the deck's last
            // part, goes on to join the parts.
            if (--partsLeft[task.design] > 0)
                return;
            // Parts are joined by position, not by time of arrival, which keeps the frequencies in
            // order. With several failures the lowest part's error is therefore the one told, and
            // the results hold just the parts that succeeded.
            for (std::size_t p = 0; p < parts[task.design].size(); ++p) {
                if (!partErrors[task.design][p].empty() && o.error.empty()) {
                    o.error = partErrors[task.design][p];
                    o.failure = partFailures[task.design][p];
                }
                o.results.insert(o.results.end(), parts[task.design][p].begin(), parts[task.design][p].end());
            }
            if (options.refine) {
                // This thread's share of the processors: one run at a time.
                SweepOutcome refined = o;
                // Refining starts more nec2c runs, so it works on a copy without the lock and
                // other decks can store their parts meanwhile. The deck is not yet marked
                // finished, so the caller does not read it.
                lock.unlock();
                RefineSweep(*decks[task.design], refined, 1, options.timeLimitSeconds, options.stop);
                lock.lock();
                o = std::move(refined);
            }
            finished[task.design] = 1;
            cv.notify_all();
        });
    });
    for (std::size_t i = 0; i < decks.size(); ++i) {
        std::unique_lock<std::mutex> lock(mu);
        // Waits for the decks in their order: if deck 1 finishes before deck 0, it is reported
        // after it.
        cv.wait(lock, [&] { return finished[i] != 0; });
        lock.unlock();
        if (done)
            done(i, out[i]);
    }
    // The threads use this function's local variables, so they must have ended before it returns.
    runner.join();
    return out;
}

SweepOutcome RunSweepInChunks(const Deck& deck, const RunOptions& options, int chunk, StopToken* stop,
    const std::function<void(int, const std::vector<FrequencyResult>&)>& arrived)
{
    const int total = static_cast<int>(deck.frequenciesMHz.size());
    chunk = std::max(chunk, 1);
    // Rounded up: 101 frequencies in chunks of 2 make 102/2 = 51 runs, the last starting at 100
    // with min(2, 1) = 1 frequency.
    const int runs = (total + chunk - 1) / chunk;
    std::vector<std::vector<FrequencyResult>> parts(static_cast<std::size_t>(runs));
    SweepOutcome out;
    std::mutex mu;
    std::atomic<bool> failed{false};
    RunPool(static_cast<std::size_t>(runs), options.jobs, [&](std::size_t i) {
        // After a failure the remaining indices are still drawn, but each returns here without
        // starting nec2c.
        if (failed)
            return;
        const int first = static_cast<int>(i) * chunk;
        PartRun run = RunPart(deck, first, std::min(chunk, total - first), options, stop);
        // Held through the call of arrived as well, which is what keeps those calls one at a time;
        // a slow arrived delays the other workers.
        std::lock_guard<std::mutex> lock(mu);
        out.seconds += run.seconds;
        if (run.failure != SweepFailure::None) {
            // A stop makes every run fail; the first reason is the one to tell.
            if (!failed.exchange(true)) {
                out.error = run.error;
                out.failure = run.failure;
            }
            return;
        }
        // Comes before the move below, which takes the results out of run.
        if (arrived)
            arrived(first, run.results);
        parts[i] = std::move(run.results);
    });
    // After a failure the results stay empty, even though arrived may already have handed over
    // some chunks.
    if (out.failure == SweepFailure::None) {
        for (auto& p : parts)
            out.results.insert(out.results.end(), p.begin(), p.end());
    }
    return out;
}

std::vector<FrequencyResult> RunSweep(const Deck& deck, const RunOptions& options)
{
    SweepOutcome o = RunSweeps({&deck}, options).front();
    if (!o.error.empty())
        throw std::runtime_error(o.error);
    return o.results;
}

std::vector<Evaluation> EvaluateAll(const std::vector<Inputs>& inputs, const std::string& programDir,
    const SolverSettings& settings, const RunOptions& options, const std::function<void(const Evaluation&)>& done)
{
    // Sized once and never grown: decks holds pointers into its elements.
    std::vector<Evaluation> ev(inputs.size());
    std::vector<const Deck*> decks;
    // Failed designs have no deck, so the two numberings differ: if the second of three inputs
    // fails, deckOf is {0, 2}.
    std::vector<std::size_t> deckOf;  // evaluation of each deck
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        ev[i].inputs = inputs[i];
        try {
            ev[i].design = MakeDesign(inputs[i], programDir);
            ev[i].deck = WriteDeck(ev[i].design, settings, "Kvarnis LPDA");
            decks.push_back(&ev[i].deck);
            deckOf.push_back(i);
        } catch (const std::exception& e) {
            ev[i].error = e.what();
        }
    }
    // Designs that failed before the solver are reported in their turn.
    std::size_t reported = 0;
    // The counter only moves forward, so each evaluation is reported once. In the example of {0,
    // 2}, deck 1 first reports input 1 with its design error, then input 2 after its results are
    // filled in.
    auto reportUpTo = [&](std::size_t end) {
        for (; reported < end; ++reported) {
            if (done)
                done(ev[reported]);
        }
    };
    RunSweeps(decks, options, [&](std::size_t d, const SweepOutcome& o) {
        Evaluation& e = ev[deckOf[d]];
        reportUpTo(deckOf[d]);
        e.results = o.results;
        e.error = o.error;
        e.seconds = o.seconds;
        // Figures are made only from a sweep without error, since a failed one may hold part of
        // the band.
        if (e.error.empty())
            e.figures = Summarise(e.results, e.design.rin);
        reportUpTo(deckOf[d] + 1);
    });
    // Reports the failed designs after the last deck, or all of them when no deck was made.
    reportUpTo(ev.size());
    return ev;
}

ArmTolerance ArmToleranceFromSolver(
    const Design& design, const SolverSettings& settings, const RunOptions& options, double stepMm)
{
    const std::array<Deck, 2> decks = ArmToleranceDecks(design, settings, stepMm);
    // Results come back in the order of the decks, so runs[0] and runs[1] match decks[0] and
    // decks[1] below.
    const std::vector<SweepOutcome> runs = RunSweeps({&decks[0], &decks[1]}, options);
    for (const SweepOutcome& run : runs)
        if (!run.error.empty())
            throw std::runtime_error(run.error);
    return ArmToleranceFromSweeps(design, stepMm, runs[0].results, runs[1].results);
}

}  // namespace kvnec
