// One design from inputs to band figures, and a small pool that runs several
// solver jobs at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/nec/deck.h"
#include "tools/nec/design.h"
#include "tools/nec/report.h"
#include "tools/nec/solver.h"

namespace kvnec {

struct Evaluation {
    Inputs inputs;
    Design design;
    Deck deck;
    std::vector<FrequencyResult> results;
    BandFigures figures;
    std::string error;  // set when the design or the solver failed
    double seconds = 0;
};

// Makes the designs (serially: the calculate command runs on this thread
// only), then runs nec2c for them on up to `jobs` threads. `done` is called
// on the calling thread as each finishes, in the order of `inputs`.
std::vector<Evaluation> EvaluateAll(const std::vector<Inputs>& inputs, const std::string& programDir,
                                    const SolverSettings& settings, int jobs,
                                    const std::function<void(const Evaluation&)>& done = {});

// Formats a number for an input field ("1.5", "3.873").
std::string InputText(double v, int decimals = 4);

}  // namespace kvnec
