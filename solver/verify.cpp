/*
 * Builds a list of sample designs, runs the program on each with a given design table and judges
 * the solver's figures against the promised criteria. RunVerify drives it: the gain range of each
 * block is read from the table first, because a sample stores only a place within that range and
 * becomes a gain in dB there. Inputs, asked gains and samples are parallel lists, and the callback
 * of EvaluateAll walks them with one running index while it prints a line per design and keeps the
 * worst figures. The summary and the exit status come from those running values once the sweep is
 * over.
 */
#include "solver/verify.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <stdexcept>

#include "calc/design_table.h"
#include "calc/number_text.h"
#include "calc/numbers.h"
#include "command/exit_status.h"
#include "output/files.h"
#include "solver/calibrate.h"
#include "solver/table.h"
#include "solver/table_dir.h"

namespace kvnec {

// The short form gives 4 blocks x 6 = 24 designs, the full form 4 x 3 x 3 x 2 x 3 = 216. Both are
// grouped by block, and the report follows that order.
std::vector<VerifySample> VerifySamples(bool full)
{
    const PromiseDomain& d = kPromiseDomain;
    // Slenderness is arm length over radius, so the low end of the promise means thick dipoles and
    // the high end thin ones.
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

// A count of zero or less gives an empty list. The generator's sequence is fixed by the C++
// standard but the distributions are not, so another standard library may turn the same seed into
// other designs.
std::vector<VerifySample> RandomSamples(int count, unsigned seed)
{
    const PromiseDomain& d = kPromiseDomain;
    std::mt19937 rng(seed);
    // The generator is captured by reference, so each draw advances the one shared sequence.
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    std::vector<VerifySample> s;
    for (int i = 0; i < count; ++i) {
        VerifySample v;
        // Both bounds are inclusive here, giving blocks 0 to 3. The order of the five draws is
        // part of what a seed means: swapping two of them changes the designs it yields.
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
    // Checked before any line is picked out, so a short file ends in a message that names it.
    if (static_cast<std::int64_t>(lines.size()) < layout::kLines)
        throw std::runtime_error(tableFile + " has fewer than 144 lines");
    // Table numbers are read with a decimal comma, whatever separator the report is printed with.
    auto num = [&](std::int64_t line) { return static_cast<double>(kv::ParseNumber(lines.Line(line), ',')); };
    std::array<std::array<double, 2>, 4> g{};
    for (int b = 0; b < layout::kBlocks; ++b)
        g[b] = {num(kv::BreakpointLine(kv::BlockStart(b), 0)), num(kv::LastBreakpointLine(kv::BlockStart(b)))};
    return g;
}

int RunVerify(const VerifyOptions& o, std::ostream& out, char separator)
{
    // Must outlive the EvaluateAll call, which works in this folder: the destructor removes a
    // scratch copy. A missing table throws here, before anything is printed.
    TableDir table(o.table);
    const auto ranges = TableGainRanges(table.File());
    const std::vector<VerifySample> samples = o.random > 0 ? RandomSamples(o.random, o.seed) : VerifySamples(o.full);
    std::vector<Inputs> inputs;
    std::vector<double> asked;
    for (const auto& s : samples) {
        // With a range of 9.03 to 14.28 dB, a place of 0.25 gives 9.03 + 0.25 * 5.25 = 10.3425,
        // typed as 10.34. The ends skip this rounding, since an end with more than two decimals
        // could be rounded out of the block's range.
        const double g0 = ranges[s.block][0], g7 = ranges[s.block][1];
        // The ends typed exactly as the table has them, the middle to 0.01 dB.
        const std::string gain = s.where == 0.0 ? kv::FixedText(g0, 4, {.kept = 0})
            : s.where == 1.0                    ? kv::FixedText(g7, 4, {.kept = 0})
                             : kv::FixedText(std::round((g0 + s.where * (g7 - g0)) * 100) / 100, 2, {.kept = 0});
        inputs.push_back(SampleInputs(kBlockKeys[s.block], s.slenderness, s.ratio, s.rin, gain));
        // Read back from the typed text, so that the gain is judged against what the program was
        // given and not against the unrounded value.
        asked.push_back(kv::ReadDecimal(gain));
    }
    const char sep = separator;
    const auto fixed = [sep](double v, int decimals) { return kv::FixedText(v, decimals, {.separator = sep}); };
    const auto cell = [&](double v, int decimals, int width) { return kv::RightAligned(fixed(v, decimals), width); };
    const auto general = [sep](double v) { return kv::GeneralText(v, 6, sep); };
    const kv::FixedStyle signedStyle{.separator = sep, .sign = kv::SignStyle::Plus};
    out << "table: " << o.table << "\n";
    out << "criteria: " << DescribeCriteria(kPromise, sep) << "; " << o.settings.frequencies << " frequencies\n";
    out << "block  gain   band   Rвх  slend     a mm  tau      N  segs  mean dBi  off dB  SWR max  <="
        << general(kPromise.swrLimit) << "  F/B med  power        time  verdict\n";
    std::size_t i = 0;
    int failures = 0, notched = 0;
    // Each start value gives way to real figures: minima start high, maxima at zero, and the share
    // at 1, which is the whole band.
    double worstOff = 0, worstSwr = 0, worstShare = 1, worstFb = 1e9, worstPowLo = 10, worstPowHi = 0;
    std::string worstSwrAt;
    // The callback gets no index, so it relies on being called once per input, in input order and
    // one call at a time; otherwise figures would be matched with the wrong sample and the shared
    // totals would be off.
    EvaluateAll(inputs, table.dir, o.settings, o.run, [&](const Evaluation& e) {
        const VerifySample& s = samples[i];
        const double g = asked[i];
        ++i;
        // Built before the error check, so that a failed run is also listed with its design point.
        const std::string head = kv::RightAligned(std::to_string(kBlockKeys[s.block]), 5) + "  " + cell(g, 2, 5) +
            "  " + cell(s.ratio, 2, 4) + "  " + cell(s.rin, 1, 4) + "  " + cell(s.slenderness, 2, 5) + "  " +
            cell(kv::ReadDecimal(e.inputs.radius), 4, 7);
        // A run with an error counts as one failure and returns early, so the worst figures cover
        // only the runs that gave results.
        if (!e.error.empty()) {
            ++failures;
            out << head << "  FAILED: " << e.error << "\n" << std::flush;
            return;
        }
        const BandFigures& f = e.figures;
        const Verdict v = Judge(f, g);
        if (!v.All())
            ++failures;
        // Compared by size but stored with its sign: after +0.20, a deviation of -0.31 takes over
        // and is reported as -0.31.
        if (std::fabs(f.gainMean - g) > std::fabs(worstOff))
            worstOff = f.gainMean - g;
        if (f.swrMax > worstSwr) {
            worstSwr = f.swrMax;
            worstSwrAt = " (block " + std::to_string(kBlockKeys[s.block]) + ", gain " + fixed(g, 2) + ", band " +
                fixed(s.ratio, 1) + ", Rвх " + fixed(s.rin, 0) + ")";
        }
        worstShare = std::min(worstShare, f.swrShare);
        worstFb = std::min(worstFb, f.fbMedian);
        worstPowLo = std::min(worstPowLo, f.powerMin);
        worstPowHi = std::max(worstPowHi, f.powerMax);
        // Notches are counted apart from failures; the verdict comes from Judge alone.
        if (!f.notches.empty())
            ++notched;
        // The SWR is capped at 999 to hold the column width, while the summary prints the worst
        // value uncapped. The share is rounded for display only: 0.896 shows as 90%, but the
        // verdict was taken from the unrounded figure.
        out << head << "  " << fixed(e.design.tauShown, 5) << " "
            << kv::RightAligned(std::to_string(e.design.dipoles.size()), 3) << "  "
            << kv::RightAligned(std::to_string(e.deck.totalSegments), 4) << "  " << cell(f.gainMean, 2, 8) << "  "
            << kv::RightAligned(kv::FixedText(f.gainMean - g, 2, signedStyle), 6) << "  "
            << cell(std::min(f.swrMax, 999.0), 2, 7) << "  "
            << kv::RightAligned(std::to_string(std::lround(f.swrShare * 100)), 3) << "%  " << cell(f.fbMedian, 1, 7)
            << "  " << fixed(f.powerMin, 3) << "-" << fixed(f.powerMax, 3) << "  " << cell(e.seconds, 1, 5) << " s  "
            << (v.All() ? "pass" : "FAIL: " + v.Failures()) << "\n";
        if (!f.notches.empty())
            out << "       SWR above " << general(f.swrLimit) << ": " << FormatNotches(f.notches, sep) << "\n";
        // Flushed after each design, so that a long check shows its progress.
        out << std::flush;
    });
    out << "worst of " << samples.size() << " designs at " << o.settings.frequencies << " frequencies: gain off "
        << kv::FixedText(worstOff, 2, signedStyle) << " dB, SWR <= " << general(kPromise.swrLimit) << " on "
        << fixed(worstShare * 100, 0) << " % of the band, SWR max " << fixed(worstSwr, 2) << worstSwrAt
        << ", median F/B " << fixed(worstFb, 1) << " dB, power " << fixed(worstPowLo, 3) << ".." << fixed(worstPowHi, 3)
        << "; SWR above " << general(kPromise.swrLimit) << " somewhere in " << notched << " of them\n";
    // A design adds at most one to the failures, however many criteria it misses, so the count can
    // be set against the number of samples.
    out << (failures ? std::to_string(failures) + " of " + std::to_string(samples.size()) + " designs fail"
                     : "all " + std::to_string(samples.size()) + " designs meet the criteria")
        << "\n";
    return failures ? kv::kExitNotMet : kv::kExitDone;
}

}  // namespace kvnec
