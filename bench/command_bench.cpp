// The whole calculate command plus both saved forms, for N = 10, 1 000 and
// 100 000 dipoles. The design table's tau comes close to 1 to give those N
// with the wavelengths 1 and 2 m.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "calc/command.h"
#include "output/model_text.h"
#include "output/report.h"

namespace {

// tau = exp(-ln(2 / 0.6) / (N - 1)), written as the addend of a segment with
// divisor 1 at the gain 8.
struct Size {
    int n;
    const char* addend;  // tau - 8
};
constexpr Size kSizes[] = {
    {10, "-7,1252129170760671"},
    {1000, "-7,00120445204698"},
    {100000, "-7,0000120397759631"},
};

std::string WriteTable(const char* addend)
{
    std::string dir = (std::filesystem::temp_directory_path() / "kvarnis-bench-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    std::ofstream out(dir + "/datebase.txt", std::ios::binary);
    const char* keys[] = {"50", "100", "200", "400"};
    for (const char* key : keys) {
        out << key << "\r\n";
        for (int i = 0; i < 9; ++i)
            out << "\r\n";
        for (const char* g : {"5", "6", "7", "7,5", "8", "9", "10", "12"})
            out << g << "\r\n";
        out << "99\r\n";
        for (int i = 0; i < 8; ++i)
            out << (i == 4 ? "1" : "10") << "\r\n";
        out << "1\r\n";
        for (int i = 0; i < 8; ++i)
            out << (i == 4 ? addend : "0") << "\r\n";
    }
    return dir;
}

void BM_CalculateAndSave(benchmark::State& bench)
{
    const Size& size = kSizes[bench.range(0)];
    const std::string dir = WriteTable(size.addend);
    kv::DesignState state;
    kv::WriteTableHeadings(state);
    state.Edit0 = "5";
    state.Edit1 = "75";
    state.Edit2 = "8";
    state.Edit3 = "1";
    state.Edit4 = "2";
    state.Edit5 = "12";
    const kv::CalcEnvironment env{dir, '.'};

    std::size_t bytes = 0;
    for (auto _ : bench) {
        const kv::CalcOutcome outcome = kv::Calculate(state, env);
        if (outcome.kind != kv::CalcOutcome::Kind::Completed || state.Edit22.text != std::to_string(size.n)) {
            bench.SkipWithError(("unexpected outcome: " + outcome.text + " N=" + state.Edit22.text).c_str());
            break;
        }
        const std::string model = kv::ModelSavedForm(state.Memo1);
        const std::string report = kv::ReportSavedForm(kv::BuildReport(state));
        bytes = model.size() + report.size();
        benchmark::DoNotOptimize(model.data());
        benchmark::DoNotOptimize(report.data());
    }
    bench.counters["N"] = size.n;
    bench.counters["per_dipole"] = benchmark::Counter(
        size.n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    bench.counters["file_bytes"] = static_cast<double>(bytes);
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_CalculateAndSave)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
