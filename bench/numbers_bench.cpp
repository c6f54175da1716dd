// ParseNumber against strtold and FormatNumber against snprintf("%.15Lg"), on
// the same 100,000 values of the size the program handles: 4 to 15 significant
// digits, magnitudes from 1e-5 to 1e4.
//
// After the benchmarks (run with repetitions, 5 unless
// --benchmark_repetitions says otherwise) the program prints how many times
// faster ours is than the C library, from the medians of the repetitions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "calc/numbers.h"

namespace {

constexpr int kCount = 100000;

// Three parallel lists: index i is the same number in each. The values are kept in both types
// because each formatter is timed on its own.
struct Data {
    std::vector<std::string> texts;  // with "." as the separator
    std::vector<kv::ext::Ext> values;
    std::vector<long double> cValues;  // the same, as the C library reads them
};

// Decimal texts written digit by digit: d1..dn with the point placed for a
// magnitude of 10^-5 .. 10^4, e.g. "0.0012345", "318.27", "4096.125".
const Data& TheData()
{
    static const Data data = [] {
        Data d;
        std::mt19937_64 rng(20240229);
        std::uniform_int_distribution<int> digitCount(4, 15);
        std::uniform_int_distribution<int> point(-4, 5);  // value = 0.d1..dn * 10^point
        std::uniform_int_distribution<int> digit(0, 9);
        d.texts.reserve(kCount);
        for (int i = 0; i < kCount; ++i) {
            const int n = digitCount(rng);
            std::string digits;
            // The first digit is 1 to 9, never 0, so the digits that follow all count as
            // significant; a drawn 9 wraps round to '1'.
            digits += static_cast<char>('1' + digit(rng) % 9);
            for (int k = 1; k < n; ++k)
                digits += static_cast<char>('0' + digit(rng));
            const int p = point(rng);
            std::string t;
            // About one text in four is negative, so the sign is exercised too.
            if (rng() % 4 == 0)
                t += '-';
            // The point lies before all digits: p = -2 with digits 12345 gives "0.0012345".
            if (p <= 0) {
                t += "0.";
                t.append(static_cast<std::size_t>(-p), '0');
                t += digits;
            } else if (p >= n) {
                // The point lies at or behind the last digit and is not written: p = 5 with digits
                // 3182 gives "31820", and p = n adds no zeros.
                t += digits;
                t.append(static_cast<std::size_t>(p - n), '0');
            } else {
                // The point falls inside the digits: p = 3 with 31827 gives "318.27".
                t += digits.substr(0, static_cast<std::size_t>(p));
                t += '.';
                t += digits.substr(static_cast<std::size_t>(p));
            }
            d.texts.push_back(std::move(t));
        }
        d.values.reserve(kCount);
        for (const std::string& t : d.texts) {
            d.values.push_back(kv::ParseNumber(t, '.'));
            d.cValues.push_back(std::strtold(t.c_str(), nullptr));
        }
        return d;
    }();
    return data;
}

void BM_ParseNumber(benchmark::State& state)
{
    const Data& d = TheData();
    for (auto _ : state) {
        for (const std::string& t : d.texts)
            benchmark::DoNotOptimize(kv::ParseNumber(t, '.'));
    }
    // One iteration covers the whole list, so the items are iterations times kCount and the rate
    // reads as numbers per second.
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_strtold(benchmark::State& state)
{
    const Data& d = TheData();
    for (auto _ : state) {
        for (const std::string& t : d.texts)
            benchmark::DoNotOptimize(std::strtold(t.c_str(), nullptr));
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_FormatNumber(benchmark::State& state)
{
    const Data& d = TheData();
    for (auto _ : state) {
        for (kv::ext::Ext v : d.values) {
            // Creating and destroying the returned string is part of the measured time, whereas
            // BM_snprintf below writes into one reused buffer.
            std::string s = kv::FormatNumber(v, '.');
            benchmark::DoNotOptimize(s.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_snprintf(benchmark::State& state)
{
    const Data& d = TheData();
    char buf[64];
    for (auto _ : state) {
        for (long double v : d.cValues) {
            benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%.15Lg", v));
            // Makes the compiler treat memory as read at this point, so the text written to buf
            // counts as used.
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// All four share one unit on purpose: the adjusted times kept by MedianKeeper are expressed in it,
// and main divides them without converting.
BENCHMARK(BM_ParseNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_strtold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_snprintf)->Unit(benchmark::kMillisecond);

// The console report as usual, keeping the median of every benchmark.
class MedianKeeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            // With several repetitions the library's median aggregate is stored and the single
            // runs are ignored. With one repetition there is no aggregate, so the branch below
            // lets the only run stand for the median.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[r.run_name.function_name] = r.GetAdjustedCPUTime();
            else if (r.run_type == Run::RT_Iteration && r.repetitions <= 1)
                medians[r.run_name.function_name] = r.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Keyed by the benchmark's function name, for example "BM_strtold", which the pairs in main
    // must match exactly.
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    bool repetitionsGiven = false;
    // rfind from position 0 matches only at the start of the argument, which makes it a prefix
    // test.
    for (int i = 1; i < argc; ++i)
        repetitionsGiven |= std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    // Declared outside the if because args holds only a pointer into it, which must stay valid
    // while the library parses the flags.
    std::string repetitions = "--benchmark_repetitions=5";
    if (!repetitionsGiven)
        args.push_back(repetitions.data());
    int n = static_cast<int>(args.size());
    // Initialize removes the flags it knows and lowers n, so whatever remains after the program
    // name is unrecognised and ends the program with 1.
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data()))
        return 1;

    (void)TheData();  // build the inputs before any timing
    MedianKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    struct Pair {
        const char* ours;
        const char* theirs;
        const char* label;
    };
    const Pair pairs[] = {
        {"BM_ParseNumber", "BM_strtold", "ParseNumber vs strtold"},
        {"BM_FormatNumber", "BM_snprintf", "FormatNumber vs snprintf(\"%.15Lg\")"},
    };
    std::printf("\nSpeed-up, median of the repetitions (target: 3x or more)\n");
    for (const Pair& p : pairs) {
        const auto ours = reporter.medians.find(p.ours);
        const auto theirs = reporter.medians.find(p.theirs);
        if (ours == reporter.medians.end() || theirs == reporter.medians.end() || ours->second <= 0)
            continue;  // filtered out
        // Above 1 means ours is faster: 300 ms against 100 ms gives 3.0x. The target is tested on
        // the unrounded ratio, so 2.96 prints as "3.0x" and is still marked below the target.
        const double ratio = theirs->second / ours->second;
        std::printf("%s: %.1fx%s\n", p.label, ratio, ratio >= 3.0 ? "" : "  (below the target)");
    }
    return 0;
}
