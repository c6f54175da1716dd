// kvarnis-nec's command line: each command's options as typed fields that
// CLI11 fills, the options several commands share, and the commands.
//
// Each option is declared beside the command that reads it; the options
// several commands share with one meaning are declared once, in
// AddSolverOptions (the nec2c runs), AddOpenEmsOptions (the openEMS runs),
// AddTableOption, and in shared_options.h (the six window inputs, the tubes'
// --gap-cells). Two names mean different things to different commands, each
// declared with its own check: --time-limit bounds a nec2c run
// (AddSolverOptions) or an openEMS run (AddOpenEmsOptions), and --gap-cells
// counts the cells across the tubes' gap (AddGapCellsOption) or along
// fdtd-dipole's feed gap (fdtd_dipole_command.cpp). CLI11 converts and checks
// every value, so a command starts with options ready to use.
#pragma once

#include <CLI/CLI.hpp>
#include <complex>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "command/exit_status.h"
#include "fullwave/fdtd.h"
#include "nec/deck.h"
#include "nec2c/evaluate.h"
#include "nec2c/table_dir.h"
#include "table/calibrate.h"
#include "table/verify.h"

namespace kvnec::cli {

// The exit statuses (command/exit_status.h): the criteria are met (maa: the
// model can be trusted), an error, bad usage, the criteria are not met.
inline constexpr int kMet = kv::kExitDone;
inline constexpr int kError = kv::kExitError;
inline constexpr int kUsage = kv::kExitUsage;
inline constexpr int kNotMet = kv::kExitNotMet;

// check A RIN GAIN LAMBDA_MIN LAMBDA_MAX D
struct CheckOptions {
    std::vector<std::string> inputs;  // the six window inputs as typed, "," or "."
    std::string table;
    SolverSettings settings;
    RunOptions run;
    bool tau = false;  // GAIN is the tau wanted
    bool keep = false;
    std::filesystem::path plot;  // empty: no plots
    bool png = false;
    std::optional<std::filesystem::path> deck;
    std::filesystem::path csv, json, s1p;  // empty: not written
};

// range A LAMBDA_MIN LAMBDA_MAX
struct RangeOptions {
    std::vector<std::string> inputs;  // as typed, "," or "."
    std::string table;
};

// maa FILE
struct MaaOptions {
    std::filesystem::path file;
    SolverSettings settings;
    RunOptions run;
    bool keep = false;
};

// calibrate: the fit's own options, and the block keys as listed (those not
// in the table are left out).
struct CalibrateCommandOptions {
    CalibrateOptions fit;
    std::vector<double> keys{kBlockKeys.begin(), kBlockKeys.end()};
};

// fdtd-line: a tube pair measured with openEMS, at one or more D/d.
struct FdtdLineOptions {
    double tubeMm = 20;
    std::vector<double> ratios{1.1, 1.2, 1.4};
    double lengthMm = 250;
    double portOhm = 50;
    double loadOhm = 50;
    fdtd::MeshRule mesh;
    fdtd::OpenSpace space;
    double tolerancePercent = 5;
    int threads = 2;
    bool endAtDecay = false;
    double timeLimitSeconds = 1800;
    std::filesystem::path writeOnly;  // empty: run openEMS
    bool keep = false;
};

// fdtd-dipole: one wire dipole, openEMS against nec2c.
struct FdtdDipoleOptions {
    fdtd::WireDipole dipole;
    fdtd::OpenSpace space;
    double resonanceTolerancePercent = 2;
    double resistanceTolerancePercent = 5;
    double gainToleranceDb = 0.1;
    int threads = 2;
    bool endAtDecay = false;
    double timeLimitSeconds = 1800;
    std::filesystem::path writeOnly;  // empty: run both solvers
    bool keep = false;
};

// fdtd A RIN GAIN LAMBDA_MIN LAMBDA_MAX D: a design through openEMS and
// nec2c.
struct FdtdOptions {
    std::vector<std::string> inputs;  // as typed, "," or "."
    std::string table;
    fdtd::MeshRule mesh;
    fdtd::OpenSpace space;
    int farFieldEvery = 4;  // the far field at every so many of the sweep's frequencies
    int roundTrips = fdtd::kRadiatorRoundTrips;
    int threads = 2;
    bool endAtDecay = false;
    double timeLimitSeconds = 5400;
    std::filesystem::path results;    // appended to when the run ends; empty: none
    std::filesystem::path writeOnly;  // empty: run both solvers
    bool keep = false;
};

// A command of the tool: its CLI11 subcommand, and what it does once its
// options are read, returning the exit status.
struct Command {
    CLI::App* app = nullptr;
    std::function<int()> run;
};

// Each command adds itself to the tool with its options bound to `o`, which
// must outlive the returned command.
Command AddCheck(CLI::App& tool, CheckOptions& o);
Command AddRange(CLI::App& tool, RangeOptions& o);
Command AddMaa(CLI::App& tool, MaaOptions& o);
Command AddCalibrate(CLI::App& tool, CalibrateCommandOptions& o);
Command AddVerify(CLI::App& tool, VerifyOptions& o);
Command AddFdtdLine(CLI::App& tool, FdtdLineOptions& o);
Command AddFdtd(CLI::App& tool, FdtdOptions& o);
Command AddFdtdDipole(CLI::App& tool, FdtdDipoleOptions& o);

// --gap-cells: the mesh cells across the gap between the tubes (fdtd,

// --threads, --time-limit and --end-at-decay: how openEMS runs (fdtd-line,
// fdtd-dipole, fdtd).
void AddOpenEmsOptions(CLI::App& command, int& threads, double& timeLimitSeconds, bool& endAtDecay);

// openEMS's step as it reports it, shown on a terminal only (a log file
// gets the result lines alone): empty when standard error is no terminal.
// ClearProgress wipes the line it leaves.
std::function<void(long long step, long long total)> TerminalProgress();
void ClearProgress(const std::function<void(long long, long long)>& progress);

// An input impedance as the fdtd commands print it, R and X to 0.1 ohm in
// columns of 7 and 6: "   71.8 - j   2.7".
std::string ImpedanceColumns(std::complex<double> z, char separator);

// --spw, --freqs, --jobs and --time-limit: how the solver runs; where
// `refines`, sweeps get frequencies added where neighbours differ
// (nec/refine.h), and --even turns that off.
void AddSolverOptions(CLI::App& command, SolverSettings& settings, RunOptions& run, bool refines = false);

// --table, the design table read: by default the installed one.
void AddTableOption(CLI::App& command, std::string& table);

// A whole number from `min` up to a million (more is a typing error), read
// as any number of the tool ("1e3", "21,0"); added with ->transform(), as
// Number().
CLI::Validator WholeNumber(int min);

// A number above zero, read as Number().
CLI::Validator Positive();

// A finite number, "," or "." as its decimal separator; added with
// ->transform(), since it hands CLI11 the number with the point.
CLI::Validator Number();

}  // namespace kvnec::cli
