// The whole calculate command plus both saved forms, for N = 10, 1 000 and
// 100 000 dipoles: gains of the fixture table whose tau comes close to 1 to
// give those N with the wavelengths 1 and 2 m.
//
// Against it stands the floor no implementation can go below: formatting and
// parsing the same number of cells once (the wire table's 9 and the element
// table's 3 cells per row). The program prints, after the runs:
//   - the time per dipole at 100 000 against 1 000 (target: within 20 %);
//   - the command at 100 000 against the floor (target: within 3x).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/numbers.h"
#include "command/command.h"
#include "output/model_text.h"
#include "output/report.h"
#include "tests/fixture_table.h"

namespace {

// tau = exp(-ln(2 / 0.6) / (N - 1)), asked for as the gain 10 tau of the
// shared fixture table.
struct Size {
    int n;
    const char* gain;
};
constexpr Size kSizes[] = {
    {10, "8.747870829239329"},
    {1000, "9.9879554795302"},
    {100000, "9.999879602240369"},
};

std::string WriteTable()
{
    std::string dir = (std::filesystem::temp_directory_path() / "kvarnis-bench-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    std::ofstream out(dir + "/datebase.txt", std::ios::binary);
    out << kvtest::FixtureTableBytes();
    return dir;
}

void BM_CalculateAndSave(benchmark::State& bench)
{
    const Size& size = kSizes[bench.range(0)];
    const std::string dir = WriteTable();
    kv::DesignState state;
    kv::WriteTableHeadings(state);
    state.inputs = {"5", "75", size.gain, "1", "2", "12"};
    const kv::CalcEnvironment env{dir, '.'};

    // One untimed run first: the first calculation in a process also pays for
    // the first touch of the tables' memory (at 100,000 dipoles about 200 MB,
    // some 45,000 page faults, which triples that run); the runs measured here
    // are the steady state of a window that has calculated before.
    kv::Calculate(state, env);
    std::size_t bytes =
        kv::ModelSavedForm(state.modelLines).size() + kv::ReportSavedForm(kv::BuildReport(state)).size();
    for (auto _ : bench) {
        const kv::CalcOutcome outcome = kv::Calculate(state, env);
        if (outcome.kind != kv::CalcOutcome::Kind::Completed ||
            state.results.dipoleCount.text != std::to_string(size.n)) {
            bench.SkipWithError(
                ("unexpected outcome: " + outcome.text + " N=" + state.results.dipoleCount.text).c_str());
            break;
        }
        const std::string model = kv::ModelSavedForm(state.modelLines);
        const std::string report = kv::ReportSavedForm(kv::BuildReport(state));
        bytes = model.size() + report.size();
        benchmark::DoNotOptimize(model.data());
        benchmark::DoNotOptimize(report.data());
    }
    bench.counters["N"] = size.n;
    bench.counters["per_dipole"] =
        benchmark::Counter(size.n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    bench.counters["file_bytes"] = static_cast<double>(bytes);
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_CalculateAndSave)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The floor: every cell of both tables formatted into its place and parsed
// back once, with values like the arm lengths and distances of a design.
void BM_FormatAndParseCellsOnly(benchmark::State& bench)
{
    const Size& size = kSizes[bench.range(0)];
    const std::size_t cells =
        (4 * static_cast<std::size_t>(size.n) + 1) * 9 + (static_cast<std::size_t>(size.n) + 1) * 3;
    std::vector<kv::ext::Ext> values(cells);
    for (std::size_t i = 0; i < cells; ++i)
        values[i] = kv::RoundToDigits(0.5 * std::pow(0.99999, static_cast<double>(i % 100000)) + (i % 7), -5);
    std::vector<std::string> grid(cells);
    for (auto _ : bench) {
        kv::ext::Ext sum = 0;
        for (std::size_t i = 0; i < cells; ++i) {
            grid[i] = kv::FormatNumber(values[i], '.');
            sum += kv::ParseNumber(grid[i], '.');
        }
        benchmark::DoNotOptimize(sum);
    }
    bench.counters["N"] = size.n;
    bench.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_FormatAndParseCellsOnly)->DenseRange(1, 2)->Unit(benchmark::kMillisecond);

// Keeps each run's CPU time per iteration, to print the targets' ratios (CPU
// time, since the work is single-threaded and wall time suffers from whatever
// else the machine runs).
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds[run.benchmark_name()] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto find = [&](const std::string& name) {
        const auto it = reporter.seconds.find(name);
        return it == reporter.seconds.end() ? 0.0 : it->second;
    };
    const double command1k = find("BM_CalculateAndSave/1");
    const double command100k = find("BM_CalculateAndSave/2");
    const double floor100k = find("BM_FormatAndParseCellsOnly/2");
    if (command1k > 0 && command100k > 0) {
        const double flat = (command100k / 100000) / (command1k / 1000);
        std::printf("time per dipole, N = 100000 against N = 1000: %.2f (target: 0.80 to 1.20)\n", flat);
    }
    if (command100k > 0 && floor100k > 0)
        std::printf("command at N = 100000 against the format-and-parse floor: %.2fx (target: at most 3x)\n",
            command100k / floor100k);
    benchmark::Shutdown();
    return 0;
}
