// kvarnis-check's sweep of two designs, the README's example (1,4 75 11,5 1 2
// 8, 23 dipoles) and a high gain over a band of 1:3 (1,4 75 12,5 1 3 8, 40
// dipoles), from "Проверить" to the first curve point and to the complete
// sweep, against the floor: the same nec2c runs (runs of two frequencies,
// one queue, as many at once as there are processors) started alone,
// without the window. The window shows its SWR chart, as for a person
// watching the curves fill in. While it checks, a 10 ms timer on its thread
// records the longest gap between its ticks and asks for a repaint every
// fifth tick; the repaints and the charts' updates happen on that thread
// between the ticks, so the window stays live when that gap stays under
// 50 ms (20 repaints a second). On a machine that others keep busy, a gap
// also holds the time the thread waited for a processor; the thread's own
// processor time between two ticks is the window's work alone. After the
// runs the program prints for each design:
//   - the first point, in seconds (goal: within 2 s);
//   - the complete sweep against the floor (goal: within 1.1x);
//   - the longest gap of the window's thread and how many gaps passed 50 ms
//     (goal: under 50 ms, none), and the most processor time the thread
//     took between two ticks;
//   - the window's own processor time over the whole sweep: its thread's,
//     from "Проверить" to the last point (the ticks' own share is small).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressBar>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "check/check_dialogs.h"
#include "check/check_window.h"
#include "nec/deck.h"
#include "nec/design.h"
#include "nec2c/evaluate.h"
#include "nec2c/table_dir.h"
#include "runner/program.h"

extern char** environ;

namespace {

struct Case {
    const char* name;
    kvnec::Inputs inputs;
    // What a run measured.
    double firstPoint = 0, complete = 0, floorSeconds = 0, longestGapMs = 0, gapAfterFirstMs = 0, busiestMs = 0,
           windowCpuS = 0;
    int gapsOver50 = 0;
};

Case cases[] = {
    {"README example, 23 dipoles", {"1.4", "75", "11,5", "1", "2", "8"}},
    {"high gain over 1:3, 40 dipoles", {"1.4", "75", "12,5", "1", "3", "8"}},
};
constexpr int kChunk = 2;  // as the window runs it

// The processor time of the calling thread, in milliseconds.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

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
    Case& c = cases[state.range(0)];
    for (auto _ : state) {
        NoDialogs dialogs;
        CheckWindow w(dialogs);
        w.SetInputs(c.inputs);
        w.show();
        w.Tabs()->setCurrentIndex(1);
        QEventLoop loop;
        QElapsedTimer clock, tick;
        double first = 0, done = 0, gap = 0, gapAfterFirst = 0, busiest = 0, cpuAtTick = ThreadCpuMs(), cpuAtStart = 0,
               cpuAtDone = 0;
        QTimer repaint;
        repaint.setInterval(10);
        int ticks = 0, longGaps = 0;
        QObject::connect(&repaint, &QTimer::timeout, [&] {
            const double ms = static_cast<double>(tick.nsecsElapsed()) / 1e6;
            const double cpu = ThreadCpuMs();
            busiest = std::max(busiest, cpu - cpuAtTick);
            cpuAtTick = cpu;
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
            if (points == w.Progress()->maximum()) {
                done = t;
                cpuAtDone = ThreadCpuMs();
                w.CancelCheck();  // the pattern cuts are not part of the sweep
            }
        });
        QObject::connect(&w, &CheckWindow::CheckFinished, &loop, &QEventLoop::quit);
        clock.start();
        tick.start();
        cpuAtTick = cpuAtStart = ThreadCpuMs();
        repaint.start();
        w.StartCheck();
        loop.exec();
        repaint.stop();
        if (done == 0) {
            state.SkipWithError(qPrintable(w.Message()));
            return;
        }
        c.firstPoint = first;
        c.complete = done;
        c.longestGapMs = gap;
        c.gapAfterFirstMs = gapAfterFirst;
        c.gapsOver50 = longGaps;
        c.busiestMs = busiest;
        c.windowCpuS = (cpuAtDone - cpuAtStart) / 1e3;
        state.SetIterationTime(done);
    }
    state.SetLabel(c.name);
    state.counters["first_point_s"] = c.firstPoint;
    state.counters["longest_gap_ms"] = c.longestGapMs;
    state.counters["gap_after_first_ms"] = c.gapAfterFirstMs;
    state.counters["busiest_ms"] = c.busiestMs;
    state.counters["window_cpu_s"] = c.windowCpuS;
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
    Case& c = cases[state.range(0)];
    const kvnec::TableDir table(kvnec::DefaultTable());
    const kvnec::Design design = kvnec::MakeDesign(c.inputs, table.dir);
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
        c.floorSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(c.floorSeconds);
    }
    state.SetLabel(c.name);
    kvnec::RemoveScratchFolder(root);
}

// Each design's floor just before its window's sweep, so that both see
// about the same machine.
BENCHMARK(BM_Floor)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_WindowSweep)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Floor)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_WindowSweep)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const Case& c : cases) {
        if (c.floorSeconds == 0 || c.complete == 0)
            continue;
        std::printf("%s:\n", c.name);
        std::printf("  first point: %.2f s (goal: within 2 s)\n", c.firstPoint);
        std::printf("  complete sweep: %.2f s against the floor %.2f s: %.2fx (goal: within 1.1x)\n", c.complete,
            c.floorSeconds, c.complete / c.floorSeconds);
        std::printf("  longest gap of the window's thread: %.0f ms, after the first point %.0f ms; %d gaps over "
                    "50 ms (goal: under 50 ms); its own processor time between two ticks at most %.0f ms\n",
            c.longestGapMs, c.gapAfterFirstMs, c.gapsOver50, c.busiestMs);
        std::printf("  the window's own processor time over the sweep: %.2f s\n", c.windowCpuS);
    }
    return 0;
}
