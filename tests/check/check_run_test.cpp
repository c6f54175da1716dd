// The check's run without a window: the sweep in runs beside the caller with
// a stand-in nec2c first on PATH that replays a recorded run of a small
// design (data/), the bookkeeping of what arrives, the measured overlay's
// scoring, and the design's titles both programs write.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "calc/number_text.h"
#include "nec/design_title.h"
#include "nec2c/check_run.h"
#include "nec2c/table_dir.h"
#include "tests/test_support.h"

namespace {

using namespace kvnec;
namespace fs = std::filesystem;

// The test design of the recorded run: 12 dipoles, two notches.
const Inputs kSmall{"1", "50", "9,6", "1", "1.6", "6"};

Design SmallDesign()
{
    const TableDir table(DefaultTable());
    return MakeDesign(kSmall, table.dir);
}

// The stand-in as "nec2c", first on PATH, with its settings; scratch
// folders in a folder of the test's own, which must be empty at the end.
class StandIn {
public:
    StandIn(const std::string& delay, const std::string& fail = {}, const std::string& pids = {})
        : path_(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        fs::create_symlink(KV_STANDIN, bin_ / "nec2c");
        setenv("PATH", (bin_.path() + ":" + path_).c_str(), 1);
        setenv("KVS_DATA", KV_CHECK_DATA, 1);
        setenv("KVS_DELAY", delay.c_str(), 1);
        setenv("TMPDIR", scratch_.path().c_str(), 1);
        for (const auto& [name, value] : {std::pair{"KVS_FAIL", fail}, std::pair{"KVS_PIDS", pids}}) {
            if (value.empty())
                unsetenv(name);
            else
                setenv(name, value.c_str(), 1);
        }
    }
    ~StandIn()
    {
        setenv("PATH", path_.c_str(), 1);
        unsetenv("TMPDIR");
    }
    bool ScratchEmpty() const { return fs::is_empty(scratch_.path()); }

private:
    std::string path_;
    kvtest::TempDir bin_, scratch_;
};

// Every event of a run, applied to a CheckSweep as a front end would, on
// the runner's thread (the runner calls one event at a time).
struct Recorder {
    CheckSweep sweep;
    std::vector<std::string> events;
    std::vector<int> done;  // PointsDone after each run of results
    std::vector<int> firsts;
    SweepOutcome outcome;
    PatternsOutcome patterns;

    CheckEvents Events()
    {
        return {.chunk =
                    [this](int first, std::vector<FrequencyResult> r) {
                        events.push_back("chunk");
                        firsts.push_back(first);
                        done.push_back(sweep.Add(first, r));
                    },
            .sweepEnded =
                [this](SweepOutcome o) {
                    events.push_back("sweep");
                    sweep.End(o);
                    outcome = std::move(o);
                },
            .patterns =
                [this](PatternsOutcome p) {
                    events.push_back("patterns");
                    sweep.SetPatterns(p.cuts);
                    patterns = std::move(p);
                },
            .done = [this] { events.push_back("done"); }};
    }
};

std::vector<std::string> Collapsed(const std::vector<std::string>& events)
{
    std::vector<std::string> out;
    for (const std::string& e : events) {
        if (out.empty() || out.back() != e)
            out.push_back(e);
    }
    return out;
}

TEST(CheckRun, ASweepArrivesInRunsAndEndsJudged)
{
    const StandIn standIn("0");
    const Design design = SmallDesign();
    const SolverSettings settings;
    Recorder r;
    r.sweep.Begin(design, settings, FileTitle(kSmall), GainAsked(kSmall));
    ASSERT_EQ(r.sweep.Frequencies(), 101);
    CheckRunner runner;
    ASSERT_TRUE(runner.Start(r.sweep.GetDeck(), design, settings, r.Events(), 2));
    EXPECT_FALSE(runner.Start(r.sweep.GetDeck(), design, settings, r.Events(), 2)) << "a second check at once";
    runner.Wait();
    EXPECT_FALSE(runner.Running());
    EXPECT_EQ(Collapsed(r.events), (std::vector<std::string>{"chunk", "sweep", "patterns", "done"}));
    ASSERT_EQ(r.outcome.failure, SweepFailure::None) << r.outcome.error;
    // Runs of two, each counted once, whatever order the two workers end in.
    EXPECT_EQ(r.done.size(), 51u);
    EXPECT_TRUE(std::is_sorted(r.done.begin(), r.done.end()));
    EXPECT_EQ(r.done.back(), 101);
    std::vector<int> firsts = r.firsts;
    std::sort(firsts.begin(), firsts.end());
    for (std::size_t i = 0; i < firsts.size(); ++i)
        EXPECT_EQ(firsts[i], static_cast<int>(2 * i));
    // The rows put together run by run are the whole sweep's.
    ASSERT_TRUE(r.sweep.Complete());
    const std::vector<SweepRow> whole = SweepRows(r.sweep.GetDeck(), r.outcome.results, design.rin);
    ASSERT_EQ(r.sweep.Rows().size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(r.sweep.Rows()[i].mhz, whole[i].mhz);
        EXPECT_EQ(r.sweep.Rows()[i].zin, whole[i].zin);
    }
    // The recorded design: two notches, resolved by points added between
    // the 101 (the stand-in answers each with the recorded frequency
    // nearest to it), the gain asked (read from "9,6") met.
    EXPECT_GT(r.sweep.Figures().count, 101);
    EXPECT_EQ(r.sweep.Figures().notches.size(), 2u);
    EXPECT_EQ(r.sweep.GainAsked(), 9.6);
    EXPECT_NEAR(r.sweep.Figures().gainMean, 9.51, 0.005);
    EXPECT_NEAR(r.sweep.Figures().swrMax, 6.61, 0.005);
    EXPECT_TRUE(r.sweep.VerdictOf().All());
    EXPECT_FALSE(r.sweep.Patterns().ePlane.empty());
    EXPECT_FALSE(r.sweep.Patterns().hPlane.empty());
    EXPECT_TRUE(standIn.ScratchEmpty());
}

// A failing or stopped sweep ends without patterns, its rows those that came.
TEST(CheckRun, AFailedOrStoppedSweepEndsWithoutPatterns)
{
    const Design design = SmallDesign();
    const SolverSettings settings;
    {
        const StandIn standIn("0", "nec2c: out of memory");
        Recorder r;
        r.sweep.Begin(design, settings, FileTitle(kSmall), GainAsked(kSmall));
        CheckRunner runner;
        runner.Start(r.sweep.GetDeck(), design, settings, r.Events(), 2);
        runner.Wait();
        EXPECT_EQ(r.events, (std::vector<std::string>{"sweep", "done"}));
        EXPECT_EQ(r.outcome.failure, SweepFailure::Solver);
        EXPECT_NE(r.outcome.error.find("out of memory"), std::string::npos) << r.outcome.error;
        EXPECT_FALSE(r.sweep.Complete());
        EXPECT_TRUE(r.sweep.Rows().empty());
        EXPECT_TRUE(standIn.ScratchEmpty());
    }
    {
        // The stand-ins hold until killed; the stop comes once two run.
        const kvtest::TempDir pids;
        const StandIn standIn("hold", {}, pids.path());
        Recorder r;
        r.sweep.Begin(design, settings, FileTitle(kSmall), GainAsked(kSmall));
        CheckRunner runner;
        runner.Start(r.sweep.GetDeck(), design, settings, r.Events(), 2);
        while (std::distance(fs::directory_iterator(pids.path()), fs::directory_iterator()) < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        runner.Stop();
        runner.Wait();
        EXPECT_EQ(r.events, (std::vector<std::string>{"sweep", "done"}));
        EXPECT_EQ(r.outcome.failure, SweepFailure::Stopped);
        EXPECT_EQ(r.sweep.PointsDone(), 0);
        EXPECT_FALSE(r.sweep.Complete());
    }
}

// A runner dropped while its check runs stops it and waits for its worker.
TEST(CheckRun, ARunnerDroppedMidwayStopsItsCheck)
{
    const kvtest::TempDir pids;
    const StandIn standIn("hold", {}, pids.path());
    const Design design = SmallDesign();
    Recorder r;
    r.sweep.Begin(design, {}, FileTitle(kSmall), GainAsked(kSmall));
    {
        CheckRunner runner;
        runner.Start(r.sweep.GetDeck(), design, {}, r.Events(), 2);
        while (fs::is_empty(pids.path()))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(r.events, (std::vector<std::string>{"sweep", "done"}));
    EXPECT_EQ(r.outcome.failure, SweepFailure::Stopped);
}

// A measured sweep: its impedance from the file's reference, its SWR against
// the file's reference before a check, against the design's Rвх from the
// check on, in frequency order.
TEST(CheckRun, AMeasuredSweepIsScoredAgainstTheDesignsRin)
{
    MeasuredSweep m;
    m.referenceOhm = 50;
    m.points = {{30, {0, 0}}, {10, {0.2, 0}}, {20, {-0.2, 0}}};  // 75, 50 and 33.3 ohm
    CheckSweep sweep;
    sweep.SetMeasured(m);
    const struct {
        double r0;
        double swr[3];  // at 10, 20, 30 MHz
    } cases[] = {{50, {1.5, 1.5, 1}}, {75, {1, 2.25, 1.5}}};
    for (const auto& c : cases) {
        if (c.r0 == 75) {
            Design d = SmallDesign();
            d.rin = 75;
            sweep.Begin(d, {}, "t", std::nullopt);
        }
        EXPECT_EQ(sweep.MeasuredReference(), c.r0);
        ASSERT_EQ(sweep.Measured().size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const SweepRow& row = sweep.Measured()[i];
            EXPECT_EQ(row.mhz, 10.0 * (i + 1));
            EXPECT_NEAR(row.swr, c.swr[i], 1e-9) << c.r0 << " ohm, " << row.mhz << " MHz";
        }
        EXPECT_NEAR(sweep.Measured()[0].zin.real(), 75, 1e-9);
    }
    // The one reflection both ways: SWR from it, and back to the impedance.
    EXPECT_NEAR(Swr({75, 0}, 50), 1.5, 1e-12);
    EXPECT_NEAR(
        std::abs(ImpedanceOfReflection(Reflection({30, -40}, 50), 50) - std::complex<double>(30, -40)), 0, 1e-12);
}

// The titles: one form for files (ASCII, the point), one for a reader (the
// inputs as typed in the reader's separator and words); the gain asked read
// with either separator.
TEST(DesignTitle, FilesGetASCIIWithThePointAReaderTheTypedInputs)
{
    const Design d = SmallDesign();
    const std::string n = std::to_string(d.dipoles.size());
    const auto tau = [&d](char separator) { return kv::GeneralText(d.tauShown, 5, separator); };
    ASSERT_EQ(tau('.').substr(0, 2), "0.");
    EXPECT_EQ(FileTitle(kSmall), "Kvarnis LPDA a=1 Rin=50 G=9.6 lambda=1..1.6 d=6");
    EXPECT_EQ(FileTitle("m.maa", d), "Kvarnis LPDA m.maa tau=" + tau('.') + " N=" + n);
    const struct {
        std::string title, expected;
    } cases[] = {
        {ShownTitle(kSmall, d, TitleWords::Russian, ','),
            "a 1 мм, Rвх 50 Ом, КУ 9,6 дБ, λ 1…1,6 м, d 6 мм: tau " + tau(',') + ", N " + n},
        {ShownTitle(kSmall, d, TitleWords::English, '.'),
            "a 1 mm, Rвх 50 ohm, gain 9.6 dB, λ 1…1.6 m, d 6 mm: tau " + tau('.') + ", N " + n},
        {ShownTitle(kSmall, d, TitleWords::English, ',', GainField::Tau),
            "a 1 mm, Rвх 50 ohm, tau 9,6, λ 1…1,6 m, d 6 mm: N " + n},
        {ShownTitle("m.maa", d, ','), "m.maa: tau " + tau(',') + ", N " + n},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.title, c.expected);
    EXPECT_EQ(GainAsked(kSmall), 9.6);
    EXPECT_EQ(GainAsked(Inputs{"1", "50", "11.5", "1", "2", "8"}), 11.5);
    EXPECT_EQ(GainAsked(kSmall, GainField::Tau), std::nullopt);
}

}  // namespace
