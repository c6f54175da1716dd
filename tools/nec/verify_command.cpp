// kvarnis-nec verify: designs of the table against the criteria.

#include <algorithm>
#include <cmath>
#include <iostream>

#include "calc/number_text.h"
#include "calc/numbers.h"
#include "nec/criteria.h"
#include "nec/report.h"
#include "nec/table.h"
#include "table/verify.h"
#include "tools/nec/options.h"

namespace kvnec::cli {

namespace {

// A line per design as it finishes, then the worst figure against each
// criterion; 0 when every design meets the criteria, 2 when one does not.
// Every number printed with `separator`.
int PrintVerify(const VerifyOptions& o, std::ostream& out, char separator)
{
    // Planned before the first output, so an exception from planning leaves no half-printed table.
    const VerifyPlan plan = PlanVerify(o);
    const char sep = separator;
    const auto fixed = [sep](double v, int decimals) { return kv::FixedText(v, decimals, {.separator = sep}); };
    // Numbers in columns go through cell, which pads the text of fixed to a width; running text
    // uses fixed or general directly. All three carry the separator asked for.
    const auto cell = [&](double v, int decimals, int width) { return kv::RightAligned(fixed(v, decimals), width); };
    const auto general = [sep](double v) { return kv::GeneralText(v, 6, sep); };
    // Gain offsets print with an explicit plus, so that too much and too little gain are told
    // apart at a glance.
    const kv::FixedStyle signedStyle{.separator = sep, .sign = kv::SignStyle::Plus};
    out << "table: " << o.table << "\n";
    out << "criteria: " << DescribeCriteria(kPromise, sep) << "; " << o.settings.frequencies << " frequencies\n";
    // The headings are spaced by hand to the widths used in the callback below, such as 5 for the
    // block key; change a width in both places.
    out << "block  gain   band   Rвх  slend     a mm  tau      N  segs  pts  mean dBi  off dB  SWR max  <="
        << general(kPromise.swrLimit) << "  F/B med  F/B min  power        time  verdict\n";
    // The callback prints each design as RunVerify hands it over, while the worst figures over the
    // run come back in w for the summary.
    const VerifyWorst w = RunVerify(plan, o, [&](const VerifiedDesign& d) {
        const VerifySample& s = d.sample;
        const Evaluation& e = d.evaluation;
        const double g = d.gainAsked;
        // Built from what was asked, not from what was computed, so a design that failed to
        // evaluate can still be identified by the same leading columns. s.block is an index into
        // kBlockKeys, not the key itself.
        const std::string head = kv::RightAligned(std::to_string(kBlockKeys[s.block]), 5) + "  " + cell(g, 2, 5) +
            "  " + cell(s.ratio, 2, 4) + "  " + cell(s.rin, 1, 4) + "  " + cell(s.slenderness, 2, 5) + "  " +
            cell(kv::ReadDecimal(e.inputs.radius), 4, 7);
        // An evaluation with an error gets this one line; returning here keeps its design, figures
        // and verdict from being printed as if they were results.
        if (!e.error.empty()) {
            out << head << "  FAILED: " << e.error << "\n" << std::flush;
            return;
        }
        const BandFigures& f = e.figures;
        const Verdict& v = d.verdict;
        // The SWR is capped at 999 to stay within its seven columns. swrShare is a fraction,
        // printed as a whole per cent: 0.904 becomes 90%.
        out << head << "  " << fixed(e.design.tauShown, 5) << " "
            << kv::RightAligned(std::to_string(e.design.dipoles.size()), 3) << "  "
            << kv::RightAligned(std::to_string(e.deck.totalSegments), 4) << "  "
            << kv::RightAligned(std::to_string(f.count), 3) << "  " << cell(f.gainMean, 2, 8) << "  "
            << kv::RightAligned(kv::FixedText(f.gainMean - g, 2, signedStyle), 6) << "  "
            << cell(std::min(f.swrMax, 999.0), 2, 7) << "  "
            << kv::RightAligned(std::to_string(std::lround(f.swrShare * 100)), 3) << "%  " << cell(f.fbMedian, 1, 7)
            << "  " << cell(f.fbMin, 1, 7) << "  " << fixed(f.powerMin, 3) << "-" << fixed(f.powerMax, 3) << "  "
            << cell(e.seconds, 1, 5) << " s  " << (v.All() ? "pass" : "FAIL: " + v.Failures()) << "\n";
        // A second, indented line belongs to the design above and appears only when its figures
        // hold notches.
        if (!f.notches.empty())
            out << "       SWR above " << general(f.swrLimit) << ": " << FormatNotches(f.notches, sep) << "\n";
        // Flushed per design, so that progress shows during a long run even when the output goes
        // to a pipe or a file.
        out << std::flush;
    });
    std::string worstSwrAt;
    // swrMaxAt can be unset; the place is then left empty and the summary sentence reads on
    // without it.
    if (w.swrMaxAt) {
        const VerifySample& s = w.swrMaxAt->sample;
        worstSwrAt = " (block " + std::to_string(kBlockKeys[s.block]) + ", gain " + fixed(w.swrMaxAt->gainAsked, 2) +
            ", band " + fixed(s.ratio, 1) + ", Rвх " + fixed(s.rin, 0) + ")";
    }
    out << "worst of " << w.designs << " designs at " << o.settings.frequencies << " frequencies: gain off "
        << kv::FixedText(w.gainOff, 2, signedStyle) << " dB, SWR <= " << general(kPromise.swrLimit) << " on "
        << fixed(w.swrShare * 100, 0) << " % of the band, SWR max " << fixed(w.swrMax, 2) << worstSwrAt
        << ", median F/B " << fixed(w.fbMedian, 1) << " dB, power " << fixed(w.powerLow, 3) << ".."
        << fixed(w.powerHigh, 3) << "; SWR above " << general(kPromise.swrLimit) << " somewhere in " << w.notched
        << " of them\n";
    // Zero failures select the second wording: 2 of 30 gives "2 of 30 designs fail", 0 of 30 gives
    // "all 30 designs meet the criteria".
    out << (w.failures ? std::to_string(w.failures) + " of " + std::to_string(w.designs) + " designs fail"
                       : "all " + std::to_string(w.designs) + " designs meet the criteria")
        << "\n";
    return w.AllMet() ? kMet : kNotMet;
}

}  // namespace

// Only declares the command; the work happens when the returned action is called. That action and
// the options hold o by reference, so o must outlive both the parse and the action.
Command AddVerify(CLI::App& tool, VerifyOptions& o)
{
    CLI::App* c = tool.add_subcommand("verify",
        "Checks designs of the table against the criteria; exit status 3 when "
        "one fails.");
    AddTableOption(*c, o.table);
    c->add_flag("--full", o.full, "every block's ends and middle with three bands, both Rвх and three slendernesses");
    // Named once because the help of --seed quotes it too.
    const std::string random = "--random";
    c->add_option(random, o.random, "N designs drawn evenly from the table's promise instead")
        ->type_name("N")
        ->transform(WholeNumber(1));
    // The help shows o.seed as it is at declaration, so its default must be set before. Zero is
    // accepted as a seed, whereas --random needs at least 1.
    c->add_option("--seed", o.seed,
         "the seed of " + random + " (default " + std::to_string(o.seed) + "; the same seed draws the same designs)")
        ->type_name("S")
        ->transform(WholeNumber(0));
    AddSolverOptions(*c, o.settings, o.run, true);
    // PrintedSeparator is asked when the action runs, not while the options are being declared.
    return {c, [&o] { return PrintVerify(o, std::cout, PrintedSeparator()); }};
}

}  // namespace kvnec::cli
