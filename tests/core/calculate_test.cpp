// The calculation beyond the worked example: repeated runs and the memory a
// large one leaves behind, a single dipole, the wavelength exchange, the
// decimal comma in the model text, and the memory check before the tables
// grow.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <fstream>

#include "calc/numbers.h"
#include "command/command.h"
#include "output/files.h"
#include "tests/test_support.h"

namespace {

using kvtest::GridRows;

using kv::CalcOutcome;
using Kind = CalcOutcome::Kind;
using kvtest::Inputs;
using kvtest::kExample;
using kvtest::SetInputs;

class CalculateTest : public ::testing::Test {
protected:
    CalculateTest() { table.WriteTo(dir.path()); }

    CalcOutcome Run(kv::DesignState& s, const Inputs& in, char sep = '.')
    {
        SetInputs(s, in);
        return kv::Calculate(s, env(sep));
    }
    kv::CalcEnvironment env(char sep = '.') const { return {dir.path(), sep}; }

    // The worked example with the divisor at 8 dB replaced, and no memory
    // limit of the machine's: only the command's own checks can stop it.
    CalcOutcome RunWithDivisor(kv::DesignState& s, const std::string& divisor)
    {
        table.blocks[0].divisors[4] = divisor;
        table.WriteTo(dir.path());
        kv::WriteTableHeadings(s);
        kv::CalcEnvironment unlimited = env();
        unlimited.availableMemory = [] { return UINT64_MAX; };
        SetInputs(s, kExample);
        return kv::Calculate(s, unlimited);
    }

    kvtest::TempDir dir;
    kvtest::Table table;
};

TEST_F(CalculateTest, SecondRunWithSmallerNLeavesNothingOfTheFirst)
{
    kv::DesignState s;
    kv::WriteTableHeadings(s);
    ASSERT_EQ(Run(s, kExample).kind, Kind::Completed);
    ASSERT_EQ(s.results.dipoleCount.text, "6");

    const Inputs narrower = {"5", "75", "8", "1", "1.2", "12"};  // N = 4
    ASSERT_EQ(Run(s, narrower).kind, Kind::Completed);
    kv::DesignState fresh;
    kv::WriteTableHeadings(fresh);
    ASSERT_EQ(Run(fresh, narrower).kind, Kind::Completed);

    EXPECT_EQ(s.results.dipoleCount.text, "4");
    EXPECT_EQ(s.elements.RowCount(), 5);
    EXPECT_EQ(s.wires.RowCount(), 17);
    EXPECT_EQ(s.modelLines.size(), 30u);
    EXPECT_EQ(GridRows(s.elements), GridRows(fresh.elements));
    EXPECT_EQ(GridRows(s.wires), GridRows(fresh.wires));
    EXPECT_EQ(s.modelLines, fresh.modelLines);
    // Rows cut off are gone, also when the row count grows again.
    EXPECT_EQ(s.elements.Cell(1, 6), "");
    EXPECT_EQ(s.wires.Cell(1, 24), "");
    s.elements.SetRowCount(7);
    EXPECT_EQ(s.elements.Cell(1, 6), "");
}

// malloc's bytes in use (small chunks and mapped ones) and the resident
// memory of the process.
struct Memory {
    std::size_t inUse;
    std::size_t resident;
};
#if defined(__GLIBC__)
constexpr bool kGlibcMalloc = true;
Memory MeasureMemory()
{
    const struct mallinfo2 m = ::mallinfo2();
    std::size_t pages = 0;
    std::size_t resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return {m.uordblks + m.hblkhd, resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))};
}
#else
constexpr bool kGlibcMalloc = false;
Memory MeasureMemory()
{
    return {};
}
#endif

// After a large design, completed or stopped once its tables were full, a
// small one leaves the process with the memory a small one alone needs: the
// tables and the model text keep no room for the large one's rows, and the
// freed pages go back to the system.
TEST_F(CalculateTest, SmallDesignAfterLargeOneKeepsNoMemoryOfIt)
{
    if (kvtest::kAddressSanitizer)
        GTEST_SKIP() << "malloc's counts are the sanitizer's";
    if (!kGlibcMalloc)
        GTEST_SKIP() << "malloc's counts and the pages given back are glibc's";
    constexpr std::size_t kMB = std::size_t{1} << 20;
    Inputs large = kExample;
    large[2] = "9.99977";  // tau = 0.999977: 52,347 dipoles
    Inputs largeStopping = large;
    largeStopping[1] = "75 Ом";  // read for W, once both tables are full
    for (const Inputs& first : {large, largeStopping}) {
        kv::DesignState s;
        kv::WriteTableHeadings(s);
        ASSERT_EQ(Run(s, kExample).kind, Kind::Completed);
        const Memory fresh = MeasureMemory();
        Run(s, first);
        ASSERT_EQ(s.results.dipoleCount.text, "52347");
        const Memory big = MeasureMemory();
        EXPECT_GT(big.inUse, fresh.inUse + 40 * kMB);  // about 47 MB with 32-bit pointers, more with 64
        ASSERT_EQ(Run(s, kExample).kind, Kind::Completed);
        const Memory small = MeasureMemory();
        EXPECT_LT(small.inUse, fresh.inUse + kMB) << "first: " << first[1];
        EXPECT_LT(small.resident, fresh.resident + 8 * kMB) << "first: " << first[1];
    }
}

TEST_F(CalculateTest, SingleDipole)
{
    // tau = 8 / 160 = 0.05, below 1 / B^2 = 0.09.
    table.blocks[0].divisors[4] = "160";
    table.WriteTo(dir.path());
    kv::DesignState s;
    kv::WriteTableHeadings(s);
    ASSERT_EQ(Run(s, kExample).kind, Kind::Completed);
    EXPECT_EQ(s.results.tau.text, "0.05");
    EXPECT_EQ(s.results.dipoleCount.text, "1");
    EXPECT_EQ(s.results.length.text, "0.01");  // (a * 2) / 1000 + x_1
    const std::vector<std::vector<std::string>> elements = {{"No", "l,м", "X,м"}, {"1", "0.5", "0"}};
    EXPECT_EQ(GridRows(s.elements), elements);
    const auto wire = GridRows(s.wires);
    ASSERT_EQ(wire.size(), 5u);
    const std::string y = wire[2][2];
    EXPECT_EQ(wire[1], (std::vector<std::string>{"1", "0", "0", "0.5", "0", "0", "0", "0.005", "-1"}));
    EXPECT_EQ(wire[2], (std::vector<std::string>{"2", "0", y, "-0.5", "0", y, "0", "0.005", "-1"}));
    EXPECT_EQ(wire[3], (std::vector<std::string>{"3", "0", y, "0", "0", "0", "0", "0.006", "-1"}));
    EXPECT_EQ(wire[4], (std::vector<std::string>{"4", "0", y, "0", "0", "0", "0", "0.006", "-1"}));
    EXPECT_EQ(s.modelLines.size(), 18u);
    EXPECT_EQ(s.modelLines[4], "4");
    EXPECT_EQ(s.modelLines[11], "w4c,\t0.0,\t1.0");
}

TEST_F(CalculateTest, WavelengthsExchangedAsTextAndNumber)
{
    kv::DesignState s;
    kv::WriteTableHeadings(s);
    ASSERT_EQ(Run(s, {"5", "75", "8", "3", "2,50", "12"}, ',').kind, Kind::Completed);
    EXPECT_EQ(s.inputs.lambdaMin, "2,5");  // the kept value, formatted
    EXPECT_EQ(s.inputs.lambdaMax, "3");    // the other field's text as it stood

    ASSERT_EQ(Run(s, {"5", "75", "8", "2.0", "2", "12"}).kind, Kind::Completed);
    EXPECT_EQ(s.inputs.lambdaMin, "2.0");  // equal: no exchange
    EXPECT_EQ(s.inputs.lambdaMax, "2");
}

TEST_F(CalculateTest, DipoleDiameterEqualToTubeDiameterPasses)
{
    kv::DesignState s;
    kv::WriteTableHeadings(s);
    ASSERT_EQ(Run(s, {"2.5", "75", "8", "1", "2", "5,0"}, ',').kind, Kind::Completed);
    EXPECT_EQ(s.inputs.radius, "2,5");
    EXPECT_EQ(s.inputs.tubeDiameter, "5,0");
}

TEST_F(CalculateTest, DecimalCommaStaysInFrequencyAndResistanceOnly)
{
    kv::DesignState s;
    kv::WriteTableHeadings(s);
    ASSERT_EQ(Run(s, {"5", "75.5", "8", "1", "1,6", "12"}, ',').kind, Kind::Completed);
    EXPECT_EQ(s.modelLines[2], "243,75");  // 150 / 1 + 150 / 1.6
    EXPECT_EQ(s.modelLines.back(), "0,\t20.0,\t0,\t75,5,\t120,\t60,\t0.0");
    // Wire lines: no comma but the ", " after each value.
    for (std::size_t i = 5; i + 9 < s.modelLines.size(); ++i)
        EXPECT_EQ(kv::ReplaceAll(s.modelLines[i], ", ", "").find(','), std::string::npos) << s.modelLines[i];
    EXPECT_EQ(s.modelLines[5], "0, 0, 0.4, 0, 0, 0, 0.005, -1, ");
    // The element table keeps the user's separator.
    EXPECT_EQ(s.elements.Cell(1, 1), "0,4");
    EXPECT_EQ(s.wires.Cell(3, 1), "0.4");
}

TEST_F(CalculateTest, TablesThatDoNotFitStopBeforeTheyGrow)
{
    kv::DesignState s;
    kv::WriteTableHeadings(s);
    ASSERT_EQ(Run(s, kExample).kind, Kind::Completed);
    const auto elements = GridRows(s.elements);
    const auto wire = GridRows(s.wires);
    const auto model = s.modelLines;

    // The same design with a wider band (N = 10), just too large for the limit.
    const std::uint64_t need = kv::EstimatedTableBytes(10);
    kv::CalcEnvironment tight = env();
    tight.availableMemory = [need] { return need - 1; };
    SetInputs(s, {"5", "75", "8", "1", "4", "12"});
    const CalcOutcome outcome = kv::Calculate(s, tight);
    EXPECT_EQ(outcome.kind, Kind::ErrorBox);
    EXPECT_EQ(outcome.text, "Out of memory.");
    EXPECT_EQ(s.results.dipoleCount.text, "10");  // written before the check
    EXPECT_EQ(s.results.length.text, "0.85");
    EXPECT_EQ(GridRows(s.elements), elements);
    EXPECT_EQ(GridRows(s.wires), wire);
    EXPECT_EQ(s.modelLines, model);

    tight.availableMemory = [need] { return need; };
    EXPECT_EQ(kv::Calculate(s, tight).kind, Kind::Completed);
    EXPECT_EQ(s.wires.RowCount(), 41);
}

TEST_F(CalculateTest, WireCountBeyondThirtyTwoBitsIsOutOfMemory)
{
    // tau = 8 / 8.0000000176, so close to 1 that 4N + 1 exceeds 2^31 - 1.
    kv::DesignState s;
    const CalcOutcome outcome = RunWithDivisor(s, "8,0000000176");
    EXPECT_EQ(outcome.text, "Out of memory.");
    EXPECT_GT(std::stoll(s.results.dipoleCount.text), 536870911);
    EXPECT_EQ(s.wires.RowCount(), 1);
}

TEST_F(CalculateTest, DipoleCountBeyondThirtyTwoBitsIsNotWrapped)
{
    // tau = 8 / 8.000000002242574101 gives N = 2^32 + 6 or near it; its low
    // 32 bits would make a small, wrong design.
    kv::DesignState s;
    const CalcOutcome outcome = RunWithDivisor(s, "8,000000002242574101");
    EXPECT_EQ(outcome.text, "Out of memory.");
    const long long shown = std::stoll(s.results.dipoleCount.text);  // the low 32 bits, as N is held
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 100);
    EXPECT_EQ(s.wires.RowCount(), 1);
    EXPECT_TRUE(s.modelLines.empty());
    EXPECT_FALSE(s.canSave);
}

TEST(EstimatedTableBytes, GrowsLinearly)
{
    EXPECT_EQ(kv::EstimatedTableBytes(0), 0u);
    EXPECT_EQ(kv::EstimatedTableBytes(-5), 0u);
    const std::uint64_t one = kv::EstimatedTableBytes(1001) - kv::EstimatedTableBytes(1000);
    EXPECT_EQ(kv::EstimatedTableBytes(2001) - kv::EstimatedTableBytes(2000), one);
    EXPECT_GE(one, 40 * sizeof(std::string));  // 36 wire cells, 3 element cells, 4 model lines
}

TEST(AvailableMemory, ReadsProcMeminfo)
{
    const std::uint64_t bytes = kv::AvailableMemory();
    EXPECT_GT(bytes, 0u);
}

}  // namespace
