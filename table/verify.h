// The verify command's work: designs made with a design table, at the ends
// and the middle of every block, judged against the table's criteria. It
// answers values; kvarnis-nec's verify prints them.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "nec/criteria.h"
#include "nec/deck.h"
#include "nec2c/evaluate.h"
#include "nec2c/table_dir.h"

namespace kvnec {

// One design of the check: a block, a place in its gain range (0 = G_0,
// 1 = G_7, linear in the gain between), the band lambda_max / lambda_min,
// Rвх and the slenderness estimate over the block key.
struct VerifySample {
    int block = 0;
    double where = 0;
    double ratio = 0;
    double rin = 0;
    double slenderness = 1;
};

// The short form (the solver test): both ends and the middle of every block,
// each end with the corner of the promise that is hardest on it; the full
// form: every block's ends and middle with bands 1.5, 2.5 and 4, Rвх 50 and
// 75 and both edges and the middle of the block's slenderness.
std::vector<VerifySample> VerifySamples(bool full);

// `count` designs drawn evenly from the promise: block, place in its range,
// band, Rвх and slenderness each uniform (the same seed draws the same).
std::vector<VerifySample> RandomSamples(int count, unsigned seed);

// G_0 and G_7 of every block, as the program reads them.
std::array<std::array<double, 2>, 4> TableGainRanges(const std::string& tableFile);

struct VerifyOptions {
    std::string table;
    SolverSettings settings;
    RunOptions run;
    bool full = false;
    int random = 0;  // when above 0: this many random designs instead
    unsigned seed = 1;
};

// The designs of one check, made ready before any runs: the table in a
// folder the calculate command reads (nec2c/table_dir.h), the samples and,
// for each, the window inputs and the gain asked. The ends of a block are
// typed exactly as the table has them ("9.0312"), the middle to 0.01 dB
// ("11.66"). Throws when the table cannot be read.
struct VerifyPlan {
    TableDir table;
    std::vector<VerifySample> samples;
    std::vector<Inputs> inputs;
    std::vector<double> gainsAsked;
};
VerifyPlan PlanVerify(const VerifyOptions& options);

// One design of the check as it finished: its verdict is void (all false)
// when evaluation.error says the design or the solver failed.
struct VerifiedDesign {
    const VerifySample& sample;
    double gainAsked = 0;
    const Evaluation& evaluation;
    Verdict verdict;
};

// The worst figure against each criterion over the designs that ran, and
// how many failed (a failed run counts) or had SWR above the limit
// somewhere (`notched`). For example, two designs with gains off by -0.12
// and +0.31 dB give gainOff +0.31.
struct VerifyWorst {
    struct Where {
        VerifySample sample;
        double gainAsked = 0;
    };
    int designs = 0, failures = 0, notched = 0;
    double gainOff = 0;             // band-mean gain - gain asked, dB, largest in size
    double swrMax = 0;              // over every band
    std::optional<Where> swrMaxAt;  // the design of swrMax
    double swrShare = 1;            // smallest share within kPromise.swrLimit
    double fbMedian = 1e9;          // smallest median F/B, dB
    double powerLow = 10, powerHigh = 0;
    bool AllMet() const { return failures == 0; }
};

// Runs the plan's designs as EvaluateAll does (options.settings,
// options.run) and judges each against the criteria; `done` is called on
// the calling thread as each finishes, in the plan's order.
VerifyWorst RunVerify(
    const VerifyPlan& plan, const VerifyOptions& options, const std::function<void(const VerifiedDesign&)>& done = {});

}  // namespace kvnec
