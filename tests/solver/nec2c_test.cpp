// nec2c run through the runner: the worked example whole and in chunks, the
// time limit and a stop shown with a stand-in nec2c that hangs, and the
// build sheet's arms' tolerance from two sweeps.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "nec/build_sheet.h"
#include "nec/criteria.h"
#include "nec/deck.h"
#include "nec/design.h"
#include "nec/table.h"
#include "nec2c/evaluate.h"
#include "nec2c/run.h"
#include "runner/program.h"
#include "tests/fixture_table.h"
#include "tests/solver/table_folder.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;
using namespace kvnec;
using kvtest::ExampleDesign;
using kvtest::TableFolder;

namespace {

// The worked example's solver deck at `frequencies` frequencies.
Deck WorkedExampleDeck(int frequencies)
{
    TableFolder sweep(SweepTableLines());
    SolverSettings s;
    s.frequencies = frequencies;
    return WriteDeck(ExampleDesign(sweep), s, "worked example");
}

}  // namespace

TEST(Solver, WorkedExampleRadiatesTowardTheSmallDipolesAndBalancesPower)
{
    const Deck deck = WorkedExampleDeck(21);
    const auto r = RunNec(deck.text);
    ASSERT_EQ(r.size(), 21u);
    for (const auto& f : r) {
        EXPECT_GT(f.forwardDbi, f.backwardDbi + 5) << f.mhz;  // main lobe toward +X
        EXPECT_NEAR(f.averageGain, 1.0, 0.02) << f.mhz;
    }
    EXPECT_NEAR(r.front().mhz, kSpeedOfLight / 2, 0.01);
    EXPECT_NEAR(r.back().mhz, kSpeedOfLight, 0.01);

    // The same sweep split over three runs of neighbouring frequencies (7
    // each) comes back whole and in order.
    RunOptions three;
    three.jobs = 3;
    const auto split = RunSweep(deck, three);
    ASSERT_EQ(split.size(), r.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
        EXPECT_NEAR(split[i].mhz, r[i].mhz, 1e-9) << i;
        EXPECT_NEAR(split[i].zin.real(), r[i].zin.real(), 1e-3 * std::abs(r[i].zin)) << i;
        EXPECT_NEAR(split[i].forwardDbi, r[i].forwardDbi, 0.011) << i;
    }
}

TEST(Solver, ASymmetricPlanarModelsQuarterSphereGivesTheWholeSpheresFigures)
{
    // The solver deck samples theta 0..90 and phi 0..180 only; with the
    // pattern of the whole sphere the average gain, the peak and both
    // directions of the front-to-back ratio come out the same to the digits
    // nec2c prints.
    const Deck half = WorkedExampleDeck(5);
    ASSERT_TRUE(half.inPlaneY0);
    ASSERT_TRUE(half.mirrorZ0);
    std::string whole = half.text;
    const std::size_t rp = whole.find("RP 0 19 37 ");
    ASSERT_NE(rp, std::string::npos);
    whole.replace(rp, 11, "RP 0 37 73 ");
    const auto a = RunNec(half.text);
    const auto b = RunNec(whole);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(a[i].mhz);
        EXPECT_EQ(a[i].averageGain, b[i].averageGain);
        EXPECT_EQ(a[i].forwardDbi, b[i].forwardDbi);
        EXPECT_EQ(a[i].backwardDbi, b[i].backwardDbi);
        EXPECT_EQ(a[i].peakDbi, b[i].peakDbi);
    }
}

namespace {

// A stand-in "nec2c" that hangs until it is stopped, first on PATH while this
// lives. Its sleep's limit only keeps a test that died from leaving it
// behind for long.
class HangingSolver {
public:
    explicit HangingSolver(const std::string& name)
        : dir_(fs::temp_directory_path() / (name + std::to_string(getpid()))),
          oldPath_(std::getenv("PATH"))
    {
        fs::create_directories(dir_);
        {
            std::ofstream f(dir_ / "nec2c");
            f << "#!/bin/sh\nexec sleep 600\n";
        }
        fs::permissions(dir_ / "nec2c", fs::perms::owner_all);
        setenv("PATH", (dir_.string() + ":" + oldPath_).c_str(), 1);
    }
    ~HangingSolver()
    {
        setenv("PATH", oldPath_.c_str(), 1);
        fs::remove_all(dir_);
    }
    const fs::path& Dir() const { return dir_; }

private:
    fs::path dir_;
    std::string oldPath_;
};

}  // namespace

TEST(Solver, ARunOverItsTimeLimitIsStoppedWithAClearError)
{
    const HangingSolver hanging("kvarnis-nec-hang-");
    const auto t0 = std::chrono::steady_clock::now();
    std::string message;
    try {
        RunNec("CE\nEN\n", "", nullptr, 0.3);
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_NE(message.find("did not finish within the time limit of 0.3 s"), std::string::npos) << message;
    EXPECT_LT(seconds, 10);
    // Nothing of the stopped run stays unless it was asked to be kept.
    EXPECT_EQ(message.find("kept in "), std::string::npos) << message;
}

TEST(Solver, AStopTokenEndsEveryRunningChunkAtOnceAndLeavesNoFolder)
{
    TableFolder sweep(SweepTableLines());
    SolverSettings s;
    s.frequencies = 21;
    const Deck deck = WriteDeck(ExampleDesign(sweep), s, "stopped");
    // Scratch folders under a folder of the test's own.
    const HangingSolver hanging("kvarnis-nec-stop-");
    const fs::path scratch = hanging.Dir() / "tmp";
    fs::create_directories(scratch);
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string oldTmpDir = oldTmp ? oldTmp : "";
    setenv("TMPDIR", scratch.c_str(), 1);
    RunOptions two;
    two.jobs = 2;
    StopToken stop;
    int arrived = 0;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop.Stop();
    });
    const auto t0 = std::chrono::steady_clock::now();
    const SweepOutcome o =
        RunSweepInChunks(deck, two, 3, &stop, [&](int, const std::vector<FrequencyResult>&) { ++arrived; });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    stopper.join();
    if (oldTmp)
        setenv("TMPDIR", oldTmpDir.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(o.failure, SweepFailure::Stopped) << o.error;
    EXPECT_EQ(arrived, 0);
    EXPECT_TRUE(o.results.empty());
    EXPECT_LT(seconds, 10);
    EXPECT_TRUE(fs::is_empty(scratch));
}

TEST(Solver, ChunksArriveOnceEachAndMakeTheWholeSweep)
{
    TableFolder sweep(SweepTableLines());
    SolverSettings s;
    s.frequencies = 21;
    const Deck deck = WriteDeck(ExampleDesign(sweep), s, "chunks");
    RunOptions two;
    two.jobs = 2;
    std::vector<int> seen(21, 0);
    const SweepOutcome o =
        RunSweepInChunks(deck, two, 4, nullptr, [&](int first, const std::vector<FrequencyResult>& r) {
            for (std::size_t i = 0; i < r.size(); ++i)
                ++seen[static_cast<std::size_t>(first) + i];
        });
    ASSERT_EQ(o.failure, SweepFailure::None) << o.error;
    EXPECT_EQ(seen, std::vector<int>(21, 1));
    ASSERT_EQ(o.results.size(), 21u);
    for (std::size_t i = 0; i < 21; ++i)
        EXPECT_NEAR(o.results[i].mhz, deck.frequenciesMHz[i], 0.01 * deck.frequenciesMHz[i]) << i;
}

// Longer arms resonate lower: both SWR edges move down.
TEST(Solver, BuildSheetLongerArmsMoveTheBandDown)
{
    kvtest::TempDir dir;
    kvtest::WriteBytes(dir / "datebase.txt", kvtest::FixtureTableBytes());
    const Design design = MakeDesign({"5", "75", "8", "1", "2", "12"}, dir.path());
    RunOptions options;
    options.jobs = 2;
    SolverSettings coarse;
    coarse.frequencies = 41;
    const ArmTolerance t = ArmToleranceFromSolver(design, coarse, options, 3);
    EXPECT_EQ(t.stepMm, 3);
    ASSERT_TRUE(t.lowEdgeMhzPerMm.has_value());
    EXPECT_LT(*t.lowEdgeMhzPerMm, 0);
    EXPECT_GT(*t.lowEdgeMhzPerMm, -5);
    if (t.highEdgeMhzPerMm) {
        EXPECT_LT(*t.highEdgeMhzPerMm, 0);
    }
    EXPECT_LT(std::fabs(t.gainDbPerMm), 1);
}
