/*
 * Turns a batch of input sets into designs, decks and band figures, and formats numbers for input
 * fields. The calling thread fills one Evaluation for each input set with its design and deck;
 * worker threads then claim indices from a shared counter and run the solver on them. A slot
 * belongs to its worker until the finished flag is set under the mutex, after which the calling
 * thread may pass it to `done`. A std::exception is stored as text in its own slot, so the other
 * inputs still run.
 */
#include "tools/nec/evaluate.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace kvnec {

std::string InputText(double v, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    // Zeros are stripped only behind a point: 1.5000 becomes 1.5 and 2.0000 becomes 2, while 100
    // with no decimals stays 100.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

std::vector<Evaluation> EvaluateAll(const std::vector<Inputs>& inputs, const std::string& programDir,
                                    const SolverSettings& settings, int jobs,
                                    const std::function<void(const Evaluation&)>& done)
{
    std::vector<Evaluation> ev(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        ev[i].inputs = inputs[i];
        try {
            ev[i].design = MakeDesign(inputs[i], programDir);
            ev[i].deck = WriteDeck(ev[i].design, settings, "Kvarnis LPDA");
        } catch (const std::exception& e) {
            ev[i].error = e.what();
        }
    }
    if (jobs < 1) jobs = 1;
    std::atomic<std::size_t> next{0};
    std::mutex mu;
    std::condition_variable cv;
    std::vector<char> finished(ev.size(), 0);
    auto worker = [&] {
        for (;;) {
            // The atomic increment gives each index to one worker. With more jobs than inputs, the
            // surplus threads get an index past the end and return.
            const std::size_t i = next++;
            if (i >= ev.size()) return;
            Evaluation& e = ev[i];
            if (e.error.empty()) {
                const auto t0 = std::chrono::steady_clock::now();
                try {
                    e.results = RunNec(e.deck.text);
                    e.figures = Summarise(e.results, e.design.rin);
                } catch (const std::exception& ex) {
                    e.error = ex.what();
                }
                e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            }
            {
                // Setting the flag under the mutex keeps the waiting thread from missing the
                // wake-up and makes the results written before it visible there.
                std::lock_guard<std::mutex> lock(mu);
                finished[i] = 1;
            }
            cv.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (int j = 0; j < jobs; ++j) pool.emplace_back(worker);
    for (std::size_t i = 0; i < ev.size(); ++i) {
        std::unique_lock<std::mutex> lock(mu);
        // Waits for slot i even if later ones are ready, which keeps the calls in input order. The
        // lock is released before `done`, so a slow callback does not hold up the workers.
        cv.wait(lock, [&] { return finished[i] != 0; });
        lock.unlock();
        if (done) done(ev[i]);
    }
    for (auto& t : pool) t.join();
    return ev;
}

}  // namespace kvnec
