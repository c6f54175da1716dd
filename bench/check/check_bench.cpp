// kvarnis-check's sweep of the README's example (1,4 75 11,5 1 2 8), from
// "Проверить" to the first curve point and to the complete sweep, against the
// floor: the same nec2c runs (runs of two frequencies, one queue, as many
// at once as there are processors) started alone, without the window.
// The window shows its SWR chart, as for a person watching the curves fill
// in. While it checks, a 10 ms timer on its thread records the longest gap
// between its ticks and asks for a repaint every fifth tick; the repaints and the charts'
// rebuilding happen on that thread between the ticks, so the window stays
// live when that gap stays under 50 ms (20 repaints a second). After the runs the program
// prints:
//   - the first point, in seconds (goal: within 2 s);
//   - the complete sweep against the floor (goal: within 1.1x);
//   - the longest gap of the window's thread (goal: under 50 ms).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "check/check_dialogs.h"
#include "check/check_window.h"
#include "solver/deck.h"
#include "solver/design.h"
#include "solver/evaluate.h"
#include "solver/solver.h"
#include "solver/table_dir.h"

extern char** environ;

namespace {

const kvnec::Inputs kReadme{"1.4", "75", "11,5", "1", "2", "8"};
constexpr int kChunk = 2;  // as the window runs it

double firstPoint = 0, complete = 0, floorSeconds = 0, longestGapMs = 0, gapAfterFirstMs = 0;
int gapsOver50 = 0;

class NoDialogs final : public CheckDialogs {
public:
    std::optional<QString> OpenFileName(QWidget*, const QString&, const QString&) override { return {}; }
    std::optional<QString> SaveFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    void ErrorBox(QWidget*, const QString&) override { }
};

void BM_WindowSweep(benchmark::State& state)
{
    for (auto _ : state) {
        NoDialogs dialogs;
        CheckWindow w(dialogs);
        w.SetInputs(kReadme);
        w.show();
        w.Tabs()->setCurrentIndex(1);
        QEventLoop loop;
        QElapsedTimer clock, tick;
        double first = 0, done = 0, gap = 0, gapAfterFirst = 0;
        QTimer repaint;
        repaint.setInterval(10);
        int ticks = 0, longGaps = 0;
        QObject::connect(&repaint, &QTimer::timeout, [&] {
            const double ms = static_cast<double>(tick.nsecsElapsed()) / 1e6;
            gap = std::max(gap, ms);
            if (first > 0)
                gapAfterFirst = std::max(gapAfterFirst, ms);
            if (ms > 50)
                ++longGaps;
            tick.restart();
            if (++ticks % 5 == 0)
                w.update();  // 20 repaints a second
        });
        QObject::connect(&w, &CheckWindow::PointsArrived, [&](int points) {
            const double t = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            if (first == 0)
                first = t;
            if (points == 101) {
                done = t;
                w.CancelCheck();  // the pattern cuts are not part of the sweep
            }
        });
        QObject::connect(&w, &CheckWindow::CheckFinished, &loop, &QEventLoop::quit);
        clock.start();
        tick.start();
        repaint.start();
        w.StartCheck();
        loop.exec();
        repaint.stop();
        if (done == 0) {
            state.SkipWithError(qPrintable(w.Message()));
            return;
        }
        firstPoint = first;
        complete = done;
        longestGapMs = gap;
        gapAfterFirstMs = gapAfterFirst;
        gapsOver50 = longGaps;
        state.SetIterationTime(done);
    }
    state.counters["first_point_s"] = firstPoint;
    state.counters["longest_gap_ms"] = longestGapMs;
    state.counters["gap_after_first_ms"] = gapAfterFirstMs;
}

// nec2c on one part of the deck, in a folder of its own, waited for.
void RunAlone(const std::string& deck, const std::string& dir)
{
    std::filesystem::create_directories(dir);
    {
        std::FILE* f = std::fopen((dir + "/lpda.nec").c_str(), "wb");
        std::fwrite(deck.data(), 1, deck.size(), f);
        std::fclose(f);
    }
    const std::string in = "-i" + dir + "/lpda.nec", out = "-o" + dir + "/lpda.out";
    char* argv[] = {const_cast<char*>("nec2c"), const_cast<char*>(in.c_str()), const_cast<char*>(out.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "nec2c", nullptr, nullptr, argv, environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

void BM_Floor(benchmark::State& state)
{
    const kvnec::TableDir table(kvnec::DefaultTable());
    const kvnec::Design design = kvnec::MakeDesign(kReadme, table.dir);
    const kvnec::Deck deck = kvnec::WriteDeck(design, kvnec::SolverSettings{}, "floor");
    const int total = static_cast<int>(deck.frequenciesMHz.size());
    std::vector<std::string> parts;
    for (int first = 0; first < total; first += kChunk)
        parts.push_back(kvnec::DeckForFrequencies(deck, first, std::min(kChunk, total - first)));
    const std::string root = kvnec::MakeScratchFolder("kvarnis-check-floor-");
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::atomic<std::size_t> next{0};
        auto worker = [&] {
            for (std::size_t i; (i = next++) < parts.size();)
                RunAlone(parts[i], root + "/" + std::to_string(i));
        };
        std::vector<std::thread> pool;
        for (int j = 0; j < kvnec::DefaultJobs(); ++j)
            pool.emplace_back(worker);
        for (auto& t : pool)
            t.join();
        floorSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(floorSeconds);
    }
    kvnec::RemoveScratchFolder(root);
}

BENCHMARK(BM_Floor)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_WindowSweep)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (floorSeconds > 0 && complete > 0) {
        std::printf("first point: %.2f s (goal: within 2 s)\n", firstPoint);
        std::printf("complete sweep: %.2f s against the floor %.2f s: %.2fx (goal: within 1.1x)\n", complete,
            floorSeconds, complete / floorSeconds);
        std::printf("longest gap of the window's thread: %.0f ms, after the first point %.0f ms; %d gaps over 50 ms "
                    "(goal: under 50 ms)\n",
            longestGapMs, gapAfterFirstMs, gapsOver50);
    }
    return 0;
}
