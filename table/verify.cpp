#include "table/verify.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

#include "calc/design_table.h"
#include "calc/number_text.h"
#include "calc/numbers.h"
#include "nec/table.h"
#include "nec2c/table_dir.h"
#include "output/files.h"
#include "table/calibrate.h"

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

VerifyPlan PlanVerify(const VerifyOptions& o)
{
    VerifyPlan plan{TableDir(o.table), {}, {}, {}};
    const auto ranges = TableGainRanges(plan.table.File());
    plan.samples = o.random > 0 ? RandomSamples(o.random, o.seed) : VerifySamples(o.full);
    for (const auto& s : plan.samples) {
        const double g0 = ranges[s.block][0], g7 = ranges[s.block][1];
        // The ends typed exactly as the table has them, the middle to 0.01 dB.
        const std::string gain = s.where == 0.0 ? kv::FixedText(g0, 4, {.kept = 0})
            : s.where == 1.0                    ? kv::FixedText(g7, 4, {.kept = 0})
                             : kv::FixedText(std::round((g0 + s.where * (g7 - g0)) * 100) / 100, 2, {.kept = 0});
        plan.inputs.push_back(SampleInputs(kBlockKeys[s.block], s.slenderness, s.ratio, s.rin, gain));
        plan.gainsAsked.push_back(kv::ReadDecimal(gain));
    }
    return plan;
}

VerifyWorst RunVerify(
    const VerifyPlan& plan, const VerifyOptions& o, const std::function<void(const VerifiedDesign&)>& done)
{
    VerifyWorst w;
    w.designs = static_cast<int>(plan.samples.size());
    std::size_t i = 0;
    EvaluateAll(plan.inputs, plan.table.dir, o.settings, o.run, [&](const Evaluation& e) {
        const VerifySample& s = plan.samples[i];
        const double g = plan.gainsAsked[i];
        ++i;
        if (!e.error.empty()) {
            ++w.failures;
            if (done)
                done({s, g, e, {}});
            return;
        }
        const BandFigures& f = e.figures;
        const Verdict v = Judge(f, g);
        if (!v.All())
            ++w.failures;
        if (std::fabs(f.gainMean - g) > std::fabs(w.gainOff))
            w.gainOff = f.gainMean - g;
        if (f.swrMax > w.swrMax) {
            w.swrMax = f.swrMax;
            w.swrMaxAt = VerifyWorst::Where{s, g};
        }
        w.swrShare = std::min(w.swrShare, f.swrShare);
        w.fbMedian = std::min(w.fbMedian, f.fbMedian);
        w.powerLow = std::min(w.powerLow, f.powerMin);
        w.powerHigh = std::max(w.powerHigh, f.powerMax);
        if (!f.notches.empty())
            ++w.notched;
        if (done)
            done({s, g, e, v});
    });
    return w;
}

}  // namespace kvnec
