#include "solver/verify.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <random>
#include <stdexcept>

#include "calc/design_table.h"
#include "calc/number_text.h"
#include "calc/numbers.h"
#include "output/files.h"
#include "solver/calibrate.h"
#include "solver/table.h"
#include "solver/table_dir.h"

namespace kvnec {

std::vector<VerifySample> VerifySamples(bool full)
{
    const PromiseDomain& d = kPromiseDomain;
    const double thick = d.slendernessLow, thin = d.slendernessHigh;
    std::vector<VerifySample> s;
    if (full) {
        for (int b = 0; b < 4; ++b)
            for (double w : {0.0, 0.5, 1.0})
                for (double r : {d.ratioLow, 2.5, d.ratioHigh})
                    for (double rin : {d.rinLow, d.rinHigh})
                        for (double sl : {thick, 1.0, thin})
                            s.push_back({b, w, r, rin, sl});
        return s;
    }
    // At one tau the band-mean gain is highest with Rвх 50, a wide band and
    // thick dipoles and lowest with Rвх 75, a narrow band and thin dipoles;
    // the band bottom mismatches first, and the notches are deepest, with
    // Rвх 50, a narrow band and thin dipoles. Each end of a block gets the
    // designs that bound it; the middle and the top take the bands 2.5 and 2
    // in place of 4, whose designs of 600 to 1500 segments there would not
    // fit the test's time.
    for (int b = 0; b < 4; ++b) {
        s.push_back({b, 0.0, d.ratioLow, d.rinLow, thin});    // mismatch and F/B at the low end
        s.push_back({b, 0.0, d.ratioHigh, d.rinLow, thick});  // gain high
        s.push_back({b, 0.0, d.ratioLow, d.rinHigh, thin});   // gain low
        s.push_back({b, 0.5, 2.5, d.rinHigh, 1.0});           // the middle
        s.push_back({b, 1.0, d.ratioLow, d.rinHigh, thin});   // gain low at the top
        s.push_back({b, 1.0, 2.0, d.rinLow, thick});          // gain high at the top
    }
    return s;
}

std::vector<VerifySample> RandomSamples(int count, unsigned seed)
{
    const PromiseDomain& d = kPromiseDomain;
    std::mt19937 rng(seed);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    std::vector<VerifySample> s;
    for (int i = 0; i < count; ++i) {
        VerifySample v;
        v.block = std::uniform_int_distribution<int>(0, 3)(rng);
        v.where = uniform(0, 1);
        v.ratio = uniform(d.ratioLow, d.ratioHigh);
        v.rin = uniform(d.rinLow, d.rinHigh);
        v.slenderness = uniform(d.slendernessLow, d.slendernessHigh);
        s.push_back(v);
    }
    return s;
}

std::array<std::array<double, 2>, 4> TableGainRanges(const std::string& tableFile)
{
    namespace layout = kv::layout;
    const auto lines = kv::ReadDesignTableFile(tableFile);
    if (static_cast<std::int64_t>(lines.size()) < layout::kLines)
        throw std::runtime_error(tableFile + " has fewer than 144 lines");
    auto num = [&](std::int64_t line) { return static_cast<double>(kv::ParseNumber(lines.Line(line), ',')); };
    std::array<std::array<double, 2>, 4> g{};
    for (int b = 0; b < layout::kBlocks; ++b)
        g[b] = {num(kv::BreakpointLine(kv::BlockStart(b), 0)), num(kv::LastBreakpointLine(kv::BlockStart(b)))};
    return g;
}

int RunVerify(const VerifyOptions& o, std::ostream& out)
{
    TableDir table(o.table);
    const auto ranges = TableGainRanges(table.File());
    const std::vector<VerifySample> samples = o.random > 0 ? RandomSamples(o.random, o.seed) : VerifySamples(o.full);
    std::vector<Inputs> inputs;
    std::vector<double> asked;
    for (const auto& s : samples) {
        const double g0 = ranges[s.block][0], g7 = ranges[s.block][1];
        // The ends typed exactly as the table has them, the middle to 0.01 dB.
        const std::string gain = s.where == 0.0 ? kv::FixedText(g0, 4, {.kept = 0})
            : s.where == 1.0                    ? kv::FixedText(g7, 4, {.kept = 0})
                             : kv::FixedText(std::round((g0 + s.where * (g7 - g0)) * 100) / 100, 2, {.kept = 0});
        inputs.push_back(SampleInputs(kBlockKeys[s.block], s.slenderness, s.ratio, s.rin, gain));
        asked.push_back(kv::ReadDecimal(gain));
    }
    out << "table: " << o.table << "\n";
    out << "criteria: " << DescribeCriteria() << "; " << o.settings.frequencies << " frequencies\n";
    out << "block  gain   band   Rвх  slend     a mm  tau      N  segs  mean dBi  off dB  SWR max  <="
        << kPromise.swrLimit << "  F/B med  power        time  verdict\n";
    std::size_t i = 0;
    int failures = 0, notched = 0;
    double worstOff = 0, worstSwr = 0, worstShare = 1, worstFb = 1e9, worstPowLo = 10, worstPowHi = 0;
    std::string worstSwrAt;
    EvaluateAll(inputs, table.dir, o.settings, o.run, [&](const Evaluation& e) {
        const VerifySample& s = samples[i];
        const double g = asked[i];
        ++i;
        char head[128];
        std::snprintf(head, sizeof head, "%5d  %5.2f  %4.2f  %4.1f  %5.2f  %7.4f", kBlockKeys[s.block], g, s.ratio,
            s.rin, s.slenderness, kv::ReadDecimal(e.inputs.radius));
        if (!e.error.empty()) {
            ++failures;
            out << head << "  FAILED: " << e.error << "\n" << std::flush;
            return;
        }
        const BandFigures& f = e.figures;
        const Verdict v = Judge(f, g);
        if (!v.All())
            ++failures;
        if (std::fabs(f.gainMean - g) > std::fabs(worstOff))
            worstOff = f.gainMean - g;
        if (f.swrMax > worstSwr) {
            worstSwr = f.swrMax;
            char at[96];
            std::snprintf(
                at, sizeof at, " (block %d, gain %.2f, band %.1f, Rвх %.0f)", kBlockKeys[s.block], g, s.ratio, s.rin);
            worstSwrAt = at;
        }
        worstShare = std::min(worstShare, f.swrShare);
        worstFb = std::min(worstFb, f.fbMedian);
        worstPowLo = std::min(worstPowLo, f.powerMin);
        worstPowHi = std::max(worstPowHi, f.powerMax);
        if (!f.notches.empty())
            ++notched;
        char line[320];
        std::snprintf(line, sizeof line,
            "%s  %.5f %3zu  %4d  %8.2f  %+6.2f  %7.2f  %3d%%  %7.1f  %.3f-%.3f  %5.1f s  %s\n", head, e.design.tauShown,
            e.design.dipoles.size(), e.deck.totalSegments, f.gainMean, f.gainMean - g, std::min(f.swrMax, 999.0),
            static_cast<int>(std::lround(f.swrShare * 100)), f.fbMedian, f.powerMin, f.powerMax, e.seconds,
            v.All() ? "pass" : ("FAIL: " + v.Failures()).c_str());
        out << line;
        if (!f.notches.empty())
            out << "       SWR above " << f.swrLimit << ": " << FormatNotches(f.notches) << "\n";
        out << std::flush;
    });
    char worst[400];
    std::snprintf(worst, sizeof worst,
        "worst of %zu designs at %d frequencies: gain off %+.2f dB, SWR <= %g on %.0f %% of the band, SWR "
        "max %.2f%s, median F/B %.1f dB, power %.3f..%.3f; SWR above %g somewhere in %d of them\n",
        samples.size(), o.settings.frequencies, worstOff, kPromise.swrLimit, worstShare * 100, worstSwr,
        worstSwrAt.c_str(), worstFb, worstPowLo, worstPowHi, kPromise.swrLimit, notched);
    out << worst;
    out << (failures ? std::to_string(failures) + " of " + std::to_string(samples.size()) + " designs fail"
                     : "all " + std::to_string(samples.size()) + " designs meet the criteria")
        << "\n";
    return failures ? 2 : 0;
}

}  // namespace kvnec
