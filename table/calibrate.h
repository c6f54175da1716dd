// Fitting the design table to solver runs of the program's own designs.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "nec/criteria.h"
#include "nec/design.h"
#include "nec/table.h"
#include "nec2c/evaluate.h"

namespace kvnec {

// One solver run of the sweep, as kept in the raw results file: the design
// point and its band figures.
struct SweepPoint {
    int key = 0;  // the block key the radius was chosen for
    double tau = 0;
    double ratio = 0;  // lambda_max / lambda_min
    double rin = 0;
    double slenderness = 1;  // the slenderness estimate over the key
    int spw = 0;             // segments per half-wave
    BandFigures figures;     // kept: count (frequencies), gainMean, swrMax,
                             // swrLimit, swrShare, fbMedian, powerMin, powerMax
    int dipoles = 0, segments = 0;
    bool ok = false;  // the run worked
};

std::string SweepHeader();
// A run's line in the runs file (with the point); the same columns with the
// user's separator where a person reads them.
std::string SweepLine(const SweepPoint& p, char separator = '.');
bool ParseSweepLine(const std::string& line, SweepPoint& p);

// Whether a run meets the criteria other than the gain (SWR, F/B, power).
bool MeetsShapeCriteria(const SweepPoint& p, const Criteria& c = kPromise);

// The six window inputs of a sample design: lambda_min = 1 m, lambda_max =
// ratio, a radius whose slenderness estimate is key * slenderness, tubes six
// times the radius, the gain field as given.
Inputs SampleInputs(int key, double slenderness, double ratio, double rin, const std::string& gain);

struct FitOptions {
    // dB: largest |run - fit| accepted inside the range; the 0.03 dB left of
    // the promise's 0.5 covers designs between the swept taus (the band-mean
    // gain of neighbouring taus 0.005 apart bends by up to 0.03 dB).
    double residualLimit = 0.47;
    // dB taken off the limit for a run sampled at 21 frequencies, whose band
    // mean can be off by this much (against 101: -0.08 to +0.03 dB measured
    // on bands 1.5 and 4; 41 frequencies -0.03 dB); a run sampled at n
    // frequencies gets it in proportion to how much its step exceeds the
    // dense one, none at 101 or more.
    double coarseAllowance = 0.1;
    // Added to the SWR share a run counted at the promise's SWR limit must
    // reach, so that designs between the runs (other bands, radii, Rвх) near
    // the band-bottom mismatch still keep the promise's share.
    double swrShareMargin = 0.01;
    int minPoints = 2;  // tau values a range needs at least
};

// The fit of one block: the tau range whose runs all meet the shape
// criteria and lie within residualLimit of a rising G(tau) in the table's
// own form, linear between eight breakpoints evenly spread in tau. Only runs inside the promise's
// domain count, and every tau takes part whose runs include both ends of
// its Rвх and of its band. Throws when no such range exists.
struct KeyFit {
    BlockFit block;
    double tauLow = 0, tauHigh = 0;
    double worstResidual = 0;  // dB, over the runs inside the range (coarse ones plus their allowance)
    int runs = 0;              // runs inside the range
    // The fitted gains at evenly spaced taus from tauLow to tauHigh (eight,
    // or two for a straight line); G is linear in tau between them.
    std::vector<double> knots;
};

KeyFit FitKey(int key, const std::vector<SweepPoint>& points, const FitOptions& options);

// "key 100: tau 0.8900..0.9750, gain 9.03..14.28 dBi (5.25 dB), 157 runs,
// worst residual 0.460 dB", numbers with `separator`.
std::string FitSummary(const KeyFit& fit, char separator);

// The allowance of a run sampled at `frequencies`.
double CoarseAllowance(int frequencies, const FitOptions& options);

// The largest raw file read: a line of about 150 bytes a run, room for
// hundreds of thousands of runs.
inline constexpr std::size_t kLargestRawBytes = 64u << 20;

// The taus swept when none are listed: kFirstTau, kFirstTau + kTauStep, ...,
// kLastTau.
inline constexpr double kFirstTau = 0.86, kTauStep = 0.005, kLastTau = 0.975;
std::vector<double> DefaultTaus();

// The calibrate command: sweeps the asked design points that the raw file
// does not already hold (with at least as many frequencies), appends them to
// it, fits every block from all runs and writes the table.
struct CalibrateOptions {
    std::string out;           // the table written
    std::string raw;           // runs kept and reused; empty: none
    std::vector<double> taus;  // empty: DefaultTaus()
    std::vector<double> ratios{1.5, 2.5, 4};
    std::vector<double> rins{50, 75};
    std::vector<double> slenderness{1.0};
    std::vector<int> keys{kBlockKeys.begin(), kBlockKeys.end()};
    SolverSettings settings;
    RunOptions run;
    FitOptions fit;
};

// What a calibration tells as it goes, for the command to print: the runs
// the raw file held and those still to sweep; each run as it finishes (kept
// in the raw file already; run.ok false when evaluation.error says why it
// failed); each block as fitted, before the next is.
struct CalibrationSteps {
    std::function<void(std::size_t known, std::size_t todo)> planned;
    std::function<void(const SweepPoint& run, const Evaluation& evaluation)> swept;
    std::function<void(const KeyFit& fit)> fitted;
};

// Throws std::runtime_error when the table cannot be written, a file
// cannot be read or a block finds no range; the table is written last.
void RunCalibration(const CalibrateOptions& options, const CalibrationSteps& steps = {});

}  // namespace kvnec
