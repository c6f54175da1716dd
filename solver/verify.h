// The verify command: designs made with a design table, at the ends and the
// middle of every block, judged against the table's criteria.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "solver/criteria.h"
#include "solver/deck.h"
#include "solver/evaluate.h"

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

// Prints a line per design and the worst figure against each criterion;
// returns kv::kExitDone when every design meets the criteria, kv::kExitNotMet
// when one does not (command/exit_status.h). Every
// number printed with `separator`.
int RunVerify(const VerifyOptions& options, std::ostream& out, char separator);

}  // namespace kvnec
