// The window after a large calculation: the calculate command with N about
// 100,000 dipoles, then the time until the element table first paints, and the
// time to scroll to its end and paint again. And the memory the window keeps:
// malloc's bytes in use and the resident memory when fresh, after a
// calculation of about 235,000 dipoles and after a 6-dipole one that follows
// it. Runs offscreen.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include "app/Unit1.h"
#include "tests/fixture_table.h"

namespace {

using Clock = std::chrono::steady_clock;

// Answers nothing: the benchmark's inputs never raise a box.
class NoDialogs final : public Dialogs {
public:
    int boxes = 0;
    QString last;
    void MessageBox(QWidget*, const QString& text) override { ++boxes, last = text; }
    void ErrorBox(QWidget*, const QString& text) override { ++boxes, last = text; }
    std::optional<QString> SaveFileName(QWidget*, const QString&, const QString&) override { return std::nullopt; }
    void ExecModal(QDialog*) override { }
};

// The gain that makes the fixture table give about `n` dipoles for the
// wavelengths 1 and 2 m: 10 tau with tau = exp(-ln(2 / 0.6) / (n - 1)).
QString GainFor(double n)
{
    const double tau = std::exp(-std::log(2.0 / 0.6) / (n - 1));
    return QString::number(10 * tau, 'g', 15);
}

void WriteTable(const QString& dir)
{
    QFile f(dir + "/datebase.txt");
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray::fromStdString(kvtest::FixtureTableBytes()));
}

class PaintWatch final : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double WaitForPaint(PaintWatch& watch)
{
    const auto start = Clock::now();
    watch.painted = false;
    while (!watch.painted && Clock::now() - start < std::chrono::seconds(10))
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return Ms(Clock::now() - start);
}

// A shown window whose inputs ask for about `n` dipoles.
struct Window {
    QTemporaryDir dir;
    NoDialogs* boxes = nullptr;
    std::unique_ptr<TForm1> form;

    explicit Window(double n)
    {
        WriteTable(dir.path());
        QDir::setCurrent(dir.path());  // the start-up load reads the working directory
        auto dialogs = std::make_unique<NoDialogs>();
        boxes = dialogs.get();
        form = std::make_unique<TForm1>(std::move(dialogs));
        form->SetProgramDir(dir.path());
        const std::pair<const char*, QString> inputs[] = {
            {"Edit0", "5"}, {"Edit1", "75"}, {"Edit2", GainFor(n)}, {"Edit3", "1"}, {"Edit4", "2"}, {"Edit5", "12"}};
        for (const auto& [name, text] : inputs)
            form->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(text);
        form->show();
    }
    QTableView* Table() const { return form->findChild<QTableView*>(QStringLiteral("StringGrid4")); }
};

void BM_WindowAfterLargeCalculation(benchmark::State& state)
{
    Window window(static_cast<double>(state.range(0)));
    TForm1& form = *window.form;
    NoDialogs* boxes = window.boxes;
    QTableView* table = window.Table();
    PaintWatch watch;
    table->viewport()->installEventFilter(&watch);
    WaitForPaint(watch);

    std::vector<double> command, firstPaint, scrollPaint;
    for (auto _ : state) {
        const auto start = Clock::now();
        form.Button1Click();
        const auto done = Clock::now();
        const double paint = WaitForPaint(watch);
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
        const double scroll = WaitForPaint(watch);
        table->verticalScrollBar()->setValue(0);
        WaitForPaint(watch);
        command.push_back(Ms(done - start));
        firstPaint.push_back(paint);
        scrollPaint.push_back(scroll);
        state.SetIterationTime(std::chrono::duration<double>(done - start).count() + paint / 1e3);
    }
    if (boxes->boxes != 0) {
        state.SkipWithError(("the calculation raised a box: " + boxes->last.toStdString()).c_str());
        return;
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["N"] = static_cast<double>(table->model()->rowCount() - 1);
    state.counters["command_ms"] = median(command);
    state.counters["first_paint_ms"] = median(firstPaint);
    state.counters["scroll_to_end_paint_ms"] = median(scrollPaint);
}
BENCHMARK(BM_WindowAfterLargeCalculation)->Arg(100000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// malloc's bytes in use (small chunks and mapped ones) and the resident
// memory, in MB, once the events are handled.
struct Memory {
    double inUse;
    double resident;
};
Memory MeasureMemory()
{
    QApplication::processEvents();
    const struct mallinfo2 m = ::mallinfo2();
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return {static_cast<double>(m.uordblks + m.hblkhd) / 1e6,
        static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6};
}

void BM_MemoryAfterSmallFollowingLarge(benchmark::State& state)
{
    Memory fresh{}, large{}, small{};
    for (auto _ : state) {
        Window window(static_cast<double>(state.range(0)));
        fresh = MeasureMemory();
        window.form->Button1Click();
        large = MeasureMemory();
        window.form->findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("8"));  // N = 6
        window.form->Button1Click();
        small = MeasureMemory();
        if (window.boxes->boxes != 0) {
            state.SkipWithError(("the calculation raised a box: " + window.boxes->last.toStdString()).c_str());
            return;
        }
        if (window.Table()->model()->rowCount() != 7) {
            state.SkipWithError("the small calculation did not give 6 dipoles");
            return;
        }
    }
    state.counters["fresh_in_use_MB"] = fresh.inUse;
    state.counters["large_in_use_MB"] = large.inUse;
    state.counters["small_in_use_MB"] = small.inUse;
    state.counters["fresh_rss_MB"] = fresh.resident;
    state.counters["large_rss_MB"] = large.resident;
    state.counters["small_rss_MB"] = small.resident;
    std::printf("malloc in use after the small calculation against a fresh window: %+.1f MB (target: a few MB)\n",
        small.inUse - fresh.inUse);
}
BENCHMARK(BM_MemoryAfterSmallFollowingLarge)->Arg(235356)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
