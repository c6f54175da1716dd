// The software extended type against the x87, operation by operation, in one
// program (x86 only): +, *, /, sqrt, ln and exp on operands of the program's
// size (0.001 to 1000). Prints each operation's ratio of the medians.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "calc/extended.h"

#if KV_X87_LONG_DOUBLE

namespace {

using kv::ext::SoftExt;
namespace soft = kv::ext::soft;

// Operands per pass over the data. The same number feeds SetItemsProcessed, so throughput counts
// single operations, not passes.
constexpr int kCount = 1024;

const std::vector<long double>& Operands()
{
    // Built once, on the first call, from a fixed seed, so each run of the program sees the same
    // operands. The exponent is what is uniform, so each decade from 0.001 to 1000 is equally
    // likely; an exponent of 2 gives 100.
    static const std::vector<long double> values = [] {
        std::mt19937_64 rng(77);
        std::uniform_real_distribution<double> exponent(-3, 3);
        std::vector<long double> v;
        for (int i = 0; i < kCount; ++i)
            v.push_back(std::pow(10.0L, static_cast<long double>(exponent(rng))));
        return v;
    }();
    return values;
}

// Declared without a body: only the two specialisations below supply operands, and another type
// would fail to link instead of running on something unintended.
template <class T> std::vector<T> Values();
template <> std::vector<long double> Values<long double>()
{
    return Operands();
}
template <> std::vector<SoftExt> Values<SoftExt>()
{
    std::vector<SoftExt> v;
    // Converted from the x87 values, so both types work on the same numbers.
    for (long double x : Operands())
        v.push_back(kv::ext::FromX87(x));
    return v;
}

// The overloads share one name per function, so the BM_ templates below pick the x87 or the
// software version by T alone.
long double Sqrt(long double x)
{
    return std::sqrt(x);
}
SoftExt Sqrt(SoftExt x)
{
    return soft::Sqrt(x);
}
long double Log(long double x)
{
    return std::log(x);
}
SoftExt Log(SoftExt x)
{
    return soft::Ln(x);
}
long double Exp(long double x)
{
    return std::exp(x);
}
SoftExt Exp(SoftExt x)
{
    return soft::Exp(x);
}

// Gives op each operand with its neighbour; the index wraps, so operand 1023 is paired with
// operand 0. The copy of the operands is made before the timed loop and is not measured.
template <class T, class F> void Run(benchmark::State& state, F op)
{
    const std::vector<T> v = Values<T>();
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            T r = op(v[static_cast<std::size_t>(i)], v[static_cast<std::size_t>((i + 1) % kCount)]);
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

template <class T> void BM_Add(benchmark::State& s)
{
    Run<T>(s, [](T a, T b) { return a + b; });
}
template <class T> void BM_Mul(benchmark::State& s)
{
    Run<T>(s, [](T a, T b) { return a * b; });
}
template <class T> void BM_Div(benchmark::State& s)
{
    Run<T>(s, [](T a, T b) { return a / b; });
}
template <class T> void BM_Sqrt(benchmark::State& s)
{
    Run<T>(s, [](T a, T) { return Sqrt(a); });
}
template <class T> void BM_Ln(benchmark::State& s)
{
    Run<T>(s, [](T a, T) { return Log(a); });
}
// The largest operands, near 1000, give about 1e434: beyond a double, but within the x87 extended
// range.
template <class T> void BM_Exp(benchmark::State& s)
{
    Run<T>(s, [](T a, T) { return Exp(a); });
}

// The names given here, such as "BM_Add/x87", are the keys PrintRatios looks up, so a change of
// suffix must be made in both places.
#define KV_BOTH(name)                                                                                                  \
    BENCHMARK_TEMPLATE(name, long double)->Name(#name "/x87");                                                         \
    BENCHMARK_TEMPLATE(name, SoftExt)->Name(#name "/software")
KV_BOTH(BM_Add);
KV_BOTH(BM_Mul);
KV_BOTH(BM_Div);
KV_BOTH(BM_Sqrt);
KV_BOTH(BM_Ln);
KV_BOTH(BM_Exp);

// Keeps each run's CPU time per item, to print the ratios of the medians.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Medians arrive as aggregate runs, which the library produces only when a benchmark is
    // repeated; the plain runs are just passed on for printing.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians_[r.run_name.function_name] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const
    {
        std::puts("\nSoftware type against the x87, CPU time, median of the repetitions:");
        for (const char* op : {"BM_Add", "BM_Mul", "BM_Div", "BM_Sqrt", "BM_Ln", "BM_Exp"}) {
            const auto hard = medians_.find(std::string(op) + "/x87");
            const auto soft = medians_.find(std::string(op) + "/software");
            // An operation left out by a filter has no median and is skipped. The op + 3 below
            // drops the "BM_" from the printed name.
            if (hard != medians_.end() && soft != medians_.end() && hard->second > 0)
                std::printf("  %-8s %.1fx slower\n", op + 3, soft->second / hard->second);
        }
    }

private:
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    // Placed before the user's own arguments: flags are read in order, so a repetition count typed
    // on the command line comes later and wins.
    args.insert(args.begin() + 1, repetitions.data());
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    return 0;
}

#else

int main()
{
    std::puts("extended_bench compares the software type with the x87: x86 only");
    return 0;
}

#endif
