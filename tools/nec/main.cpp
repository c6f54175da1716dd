// kvarnis-nec: checks the program's designs with the NEC-2 solver nec2c,
// draws and exports what it finds, simulates saved .maa models, and
// calibrates the design table "datebase.txt" from such runs.
//
//   kvarnis-nec check A RIN GAIN LAMBDA_MIN LAMBDA_MAX D [options]
//   kvarnis-nec maa FILE [options]
//   kvarnis-nec range A LAMBDA_MIN LAMBDA_MAX [options]
//   kvarnis-nec calibrate [options]
//   kvarnis-nec verify [options]
//
// Exit status: 0 the criteria are met (maa: the model can be trusted),
// 2 they are not, 1 an error or bad usage. See README.md, section "Checking
// designs with a solver", and the man page kvarnis-nec(1).

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/numbers.h"
#include "solver/calibrate.h"
#include "solver/criteria.h"
#include "solver/deck.h"
#include "solver/design.h"
#include "solver/evaluate.h"
#include "solver/export.h"
#include "solver/maa.h"
#include "solver/pattern.h"
#include "plots/plots.h"
#include "solver/range.h"
#include "solver/report.h"
#include "solver/solver.h"
#include "solver/table.h"
#include "solver/table_dir.h"
#include "solver/verify.h"

#ifndef KVNEC_SOURCE_TABLE
#define KVNEC_SOURCE_TABLE "data/datebase.txt"
#endif
#ifndef KVNEC_TABLE_FROM_BIN
#define KVNEC_TABLE_FROM_BIN "../lib/kvarnis/datebase.txt"
#endif
#ifndef KVNEC_VERSION
#define KVNEC_VERSION ""
#endif

namespace fs = std::filesystem;
using namespace kvnec;

namespace {

constexpr int kMet = 0;
constexpr int kError = 1;  // also bad usage
constexpr int kNotMet = 2;

// A value the user typed that cannot be used: reported with the command's
// --help hint, exit status 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The table an installed copy finds beside the program's own installation
// (<prefix>/bin/kvarnis-nec -> <prefix>/lib/kvarnis/datebase.txt, where the
// program installs it); a copy in the build tree uses the source tree's.
std::string DefaultTable()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path installed = (exe.parent_path() / KVNEC_TABLE_FROM_BIN).lexically_normal();
        if (fs::exists(installed, ec)) return installed.string();
    }
    return KVNEC_SOURCE_TABLE;
}

// The options given on the command line, by their long names.
struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    std::set<std::string> flags;
};

// The whole text of `t` read by `read` (std::stol, std::stod), or nothing.
template <typename T, typename Read>
std::optional<T> ReadAll(const std::string& t, Read read)
{
    std::size_t used = 0;
    try {
        const T v = read(t, &used);
        if (!t.empty() && used == t.size()) return v;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

int IntOption(const Args& a, const std::string& name, int def, int min = 1)
{
    auto it = a.options.find(name);
    if (it == a.options.end()) return def;
    const std::string& t = it->second;
    const auto v = ReadAll<long>(t, [](const std::string& s, std::size_t* n) { return std::stol(s, n); });
    if (!v || *v > 1000000) throw UsageError(name + ": '" + t + "' is not a whole number");
    if (*v < min) throw UsageError(name + ": " + t + " is less than " + std::to_string(min));
    return static_cast<int>(*v);
}

double Real(const std::string& name, const std::string& t)
{
    const auto v = ReadAll<double>(t, [](const std::string& s, std::size_t* n) { return std::stod(s, n); });
    if (!v || !std::isfinite(*v)) throw UsageError(name + ": '" + t + "' is not a number");
    return *v;
}

double RealOption(const Args& a, const std::string& name) { return Real(name, a.options.at(name)); }

std::vector<double> ListOption(const Args& a, const std::string& name, std::vector<double> def)
{
    auto it = a.options.find(name);
    if (it == a.options.end()) return def;
    std::vector<double> v;
    std::stringstream s(it->second);
    std::string item;
    while (std::getline(s, item, ',')) v.push_back(Real(name, item));
    if (v.empty()) throw UsageError(name + ": the list is empty");
    return v;
}

SolverSettings Settings(const Args& a)
{
    SolverSettings s;
    s.segmentsPerHalfWave = IntOption(a, "--spw", s.segmentsPerHalfWave);
    s.frequencies = IntOption(a, "--freqs", s.frequencies, 21);
    return s;
}

RunOptions Run(const Args& a)
{
    RunOptions r;
    r.jobs = IntOption(a, "--jobs", DefaultJobs());
    if (a.options.count("--time-limit")) r.timeLimitSeconds = RealOption(a, "--time-limit");
    if (!(r.timeLimitSeconds > 0)) throw UsageError("--time-limit: use a positive number of seconds");
    return r;
}

std::string TableOption(const Args& a) { return a.options.count("--table") ? a.options.at("--table") : DefaultTable(); }


// --csv, --json, --s1p and --plot of a finished sweep.
void WriteOutputs(const Args& a, const Design& design, const std::vector<SweepRow>& rows, const BandFigures& f,
                  const Verdict& v, const std::string& deckTitle, const std::string& title,
                  std::optional<double> gainAsked)
{
    auto given = [&](const char* name) { return a.options.count(name) ? a.options.at(name) : std::string(); };
    if (!given("--csv").empty()) {
        WriteTextFile(given("--csv"), SweepCsv(rows));
        std::cout << "sweep written to " << given("--csv") << "\n";
    }
    if (!given("--json").empty()) {
        WriteTextFile(given("--json"), SweepJson(design, rows, f, v));
        std::cout << "sweep written to " << given("--json") << "\n";
    }
    if (!given("--s1p").empty()) {
        WriteTextFile(given("--s1p"), TouchstoneS1p(rows, design.rin, deckTitle));
        std::cout << "input reflection written to " << given("--s1p") << "\n";
    }
    if (!given("--plot").empty()) {
        PlotInput in;
        in.title = title;
        in.referenceOhm = design.rin;
        in.rows = rows;
        in.gainAsked = gainAsked;
        in.notches = f.notches;
        const SolverSettings settings = Settings(a);
        in.patterns = RunPatterns(design, settings, PatternFrequencies(design), Run(a).timeLimitSeconds);
        for (const auto* cuts : {&in.patterns.ePlane, &in.patterns.hPlane}) {
            for (const PatternCut& c : *cuts) {
                std::cout << (cuts == &in.patterns.ePlane ? "E" : "H") << "-plane beamwidth at "
                          << FormatValue("%.3f", c.mhz) << " MHz: "
                          << (c.beamwidthDeg > 0 ? FormatValue("%.0f deg", c.beamwidthDeg) : std::string("no -3 dB lobe"))
                          << "\n";
            }
        }
        std::cout.flush();
        const auto files = WritePlots(in, given("--plot"), a.flags.count("--png") ? PlotFormat::Png : PlotFormat::Svg);
        for (const auto& file : files) std::cout << "plot written to " << file << "\n";
    }
}

int Check(const Args& a)
{
    const SolverSettings settings = Settings(a);
    const RunOptions run = Run(a);
    const bool byTau = a.flags.count("--tau") != 0;
    // With --tau the gain field carries tau: every block of this table gives tau = G.
    const TableDir table = byTau ? TableDir::WithLines(SweepTableLines()) : TableDir(TableOption(a));
    const std::string tableFile = byTau ? "(tau given as the gain)" : TableOption(a);
    Inputs in{a.positional[0], a.positional[1], a.positional[2], a.positional[3], a.positional[4], a.positional[5]};
    const Design design = MakeDesign(in, table.dir);
    const std::string title = "Kvarnis LPDA a=" + in.radius + " Rin=" + in.inputResistance + " G=" + in.gain + " lambda=" +
                              in.lambdaMin + ".." + in.lambdaMax + " d=" + in.tubeDiameter;
    const Deck deck = WriteDeck(design, settings, title);
    if (a.options.count("--deck")) {
        WriteTextFile(a.options.at("--deck"), WriteDeck(design, settings, title, DeckUse::Viewer).text);
    }
    std::cout << "table: " << tableFile << "\n";
    std::cout << "inputs: a " << in.radius << " mm, Rвх " << in.inputResistance << " ohm, " << (byTau ? "tau " : "gain ") << in.gain
              << (byTau ? "" : " dB") << ", lambda " << in.lambdaMin << " .. " << in.lambdaMax << " m, d " << in.tubeDiameter
              << " mm\n";
    std::cout.flush();
    // --keep runs the sweep as one nec2c run, so that one folder holds it.
    std::string kept;
    const auto results = a.flags.count("--keep") ? RunNec(deck.text, "", &kept, run.timeLimitSeconds)
                                                 : RunSweep(deck, run);
    const BandFigures f = Summarise(results, design.rin);
    std::optional<double> asked;
    if (!byTau) asked = static_cast<double>(kv::ParseNumber(kv::ReplaceAll(in.gain, ",", "."), '.'));
    const Verdict v = Judge(f, asked);
    std::cout << FormatReport(design, deck, results, f, asked, v);
    if (!kept.empty()) std::cout << "deck and nec2c output kept in " << kept << "\n";
    if (a.options.count("--deck")) std::cout << "deck written to " << a.options.at("--deck") << "\n";
    const std::string plotTitle = "a " + in.radius + " mm, Rвх " + in.inputResistance + " ohm, " +
                                  (byTau ? "tau " + in.gain : "gain " + in.gain + " dB") + ", λ " + in.lambdaMin +
                                  "…" + in.lambdaMax + " m, d " + in.tubeDiameter + " mm: " +
                                  (byTau ? std::string() : "tau " + FormatValue("%.5g", design.tauShown) + ", ") +
                                  "N " + std::to_string(design.dipoles.size());
    WriteOutputs(a, design, SweepRows(deck, results, design.rin), f, v, title, plotTitle, asked);
    return v.All() ? kMet : kNotMet;
}

// ---- maa ----

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot open " + path);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

int Maa(const Args& a)
{
    const SolverSettings settings = Settings(a);
    const std::string& file = a.positional.at(0);
    const MaaModel model = ParseMaa(ReadFileBytes(file));
    const Design design = DesignOfSavedModel(model);
    const Deck deck = WriteMaaDeck(model, design, settings);
    std::cout << "model: " << file << ": " << model.wires.size() << " wires, " << FormatValue("%.6g", model.mhz)
              << " MHz, source on wire " << model.sourceWire << ", reference " << FormatValue("%.6g", model.referenceOhm)
              << " ohm\n";
    std::cout << "read as: " << design.dipoles.size() << " dipoles of radius " << FormatValue("%.6g", design.radiusMm)
              << " mm, tau " << FormatValue("%.5f", design.tauShown) << ", lambda " << FormatValue("%.6g", design.lambdaMin)
              << " .. " << FormatValue("%.6g", design.lambdaMax) << " m, line of tubes d " << FormatValue("%.6g", design.tubeMm)
              << " mm at D " << FormatValue("%.6g", design.spacingMm) << " mm (D/d " << FormatValue("%.2f", design.spacingMm / design.tubeMm)
              << ")\n";
    std::cout << "simulated as it stands (thin wires, free space, " << deck.totalSegments << " segments, "
              << settings.frequencies << " frequencies over the band)\n";
    std::cout.flush();
    std::string kept;
    const RunOptions run = Run(a);
    const auto results = a.flags.count("--keep") ? RunNec(deck.text, "", &kept, run.timeLimitSeconds)
                                                 : RunSweep(deck, run);
    const BandFigures f = Summarise(results, design.rin);
    const Verdict v = Judge(f, std::nullopt);
    std::cout << FormatReport(design, deck, results, f, std::nullopt, v);
    if (!kept.empty()) std::cout << "deck and nec2c output kept in " << kept << "\n";
    const auto doubts = ThinWireDoubts(model, deck, results);
    if (doubts.empty()) {
        std::cout << "the model lies within what a thin-wire solver can trust\n";
        return kMet;
    }
    std::cout << "\nWARNING: this model is outside what a thin-wire solver can trust; its figures above are not "
                 "the antenna's:\n";
    for (const auto& d : doubts) std::cout << "  - " << d << "\n";
    std::cout << "The same design, with the line modelled as the transmission line it is:\n"
              << "  kvarnis-nec check " << FormatValue("%.6g", design.radiusMm) << " " << FormatValue("%.6g", design.rin) << " "
              << FormatValue("%.5f", design.tauShown) << " " << FormatValue("%.6g", design.lambdaMin) << " "
              << FormatValue("%.6g", design.lambdaMax) << " " << FormatValue("%.6g", design.tubeMm) << " --tau\n";
    return kNotMet;
}

std::vector<int> Keys(const std::vector<double>& list)
{
    std::vector<int> keys;
    for (int key : kBlockKeys) {
        if (std::find(list.begin(), list.end(), key) != list.end()) keys.push_back(key);
    }
    return keys;
}

int Calibrate(const Args& a)
{
    CalibrateOptions o;
    o.settings = Settings(a);
    o.run = Run(a);
    o.out = a.options.count("--out") ? a.options.at("--out") : DefaultTable();
    o.raw = a.options.count("--raw") ? a.options.at("--raw") : "";
    o.taus = ListOption(a, "--taus", {});
    o.ratios = ListOption(a, "--ratios", o.ratios);
    o.rins = ListOption(a, "--rins", o.rins);
    o.slenderness = ListOption(a, "--slenderness", o.slenderness);
    o.keys = Keys(ListOption(a, "--keys", std::vector<double>(kBlockKeys.begin(), kBlockKeys.end())));
    if (a.options.count("--residual")) o.fit.residualLimit = RealOption(a, "--residual");
    return RunCalibration(o);
}

int Verify(const Args& a)
{
    VerifyOptions o;
    o.table = TableOption(a);
    o.settings = Settings(a);
    o.run = Run(a);
    o.full = a.flags.count("--full") != 0;
    o.random = IntOption(a, "--random", 0);
    o.seed = static_cast<unsigned>(IntOption(a, "--seed", 1, 0));
    return RunVerify(o, std::cout);
}

int Range(const Args& a)
{
    return RunRange(a.positional[0], a.positional[1], a.positional[2], TableOption(a), std::cout);
}

}  // namespace

namespace {

// CLI11 binds each option to a text; the command functions read them by name
// and check their values themselves, with the messages above.
struct Command {
    CLI::App* app = nullptr;
    Args args;
    std::map<std::string, std::string> values;
    std::map<std::string, bool> switches;
    std::vector<std::string> positional;

    void Value(const std::string& name, const std::string& type, const std::string& help)
    {
        app->add_option(name, values[name], help)->type_name(type);
    }
    void Switch(const std::string& name, const std::string& help) { app->add_flag(name, switches[name], help); }
    void SolverOptions()
    {
        Value("--spw", "N", "segments per half-wave at the highest frequency (default 10)");
        Value("--freqs", "N",
              "frequencies over the band, log-spaced (at least 21; default " +
                  std::to_string(kPromise.denseFrequencies) + ", no gap wider than 1 % of the band)");
        Value("--jobs", "N", "nec2c runs at once (default: the number of processors, here " +
                                 std::to_string(DefaultJobs()) + ")");
        Value("--time-limit", "S", "seconds a nec2c run may take before it is stopped as hung (default " +
                                       FormatValue("%.0f", kDefaultTimeLimitSeconds) + ")");
    }
    Args Collect()
    {
        args.positional = positional;
        for (const auto& [name, value] : values) {
            if (app->count(name) > 0) args.options[name] = value;
        }
        for (const auto& [name, on] : switches) {
            if (on) args.flags.insert(name);
        }
        return args;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"kvarnis-nec " KVNEC_VERSION ": checks the designs of Кварнис with the NEC-2 solver nec2c.\n"
                 "Exit status: 0 the criteria are met, 2 they are not, 1 an error or bad usage.",
                 "kvarnis-nec"};
    app.require_subcommand(1);
    app.set_version_flag("--version", KVNEC_VERSION);
    app.footer("Run 'kvarnis-nec COMMAND --help' for a command's options; see also kvarnis-nec(1).");

    Command check;
    check.app = app.add_subcommand("check", "Makes the design for the six inputs of the window, simulates it with "
                                            "nec2c and reports gain, F/B, input impedance, SWR and the power check "
                                            "against the criteria; plots and exports on request.");
    check.app->add_option("inputs", check.positional,
                          "the six window inputs: A (dipole radius, mm), RIN (Rвх, ohm), GAIN (dB; with --tau the "
                          "tau wanted), LAMBDA_MIN and LAMBDA_MAX (m), D (tube diameter, mm); \",\" or \".\"")
        ->expected(6)
        ->required()
        ->type_name("VALUE");
    check.Value("--table", "FILE", "design table (default: the installed one, else data/datebase.txt of the sources)");
    check.SolverOptions();
    check.Switch("--tau", "take GAIN as the tau wanted (no table; the gain criterion is then void)");
    check.Switch("--keep", "keep the solver's deck lpda.nec and nec2c's output in a folder under /tmp");
    check.Value("--plot", "DIR", "draw SWR and impedance, gain and F/B, and the E- and H-plane patterns into DIR (SVG)");
    check.Switch("--png", "draw the plots as PNG instead of SVG");
    check.Value("--deck", "FILE", "write the model as an NEC-2 deck that nec2c and xnec2c open as it is");
    check.Value("--csv", "FILE", "write the sweep as CSV: f_MHz,gain_dBi,FB_dB,R_ohm,X_ohm,SWR,power");
    check.Value("--json", "FILE", "write the design, the sweep and the verdict as JSON");
    check.Value("--s1p", "FILE", "write the input reflection as a Touchstone file against Rвх");

    Command range;
    range.app = app.add_subcommand("range", "The gains the program accepts for this dipole radius and band, and "
                                            "whether the table's promise covers them.");
    range.app->add_option("inputs", range.positional, "A (dipole radius, mm), LAMBDA_MIN and LAMBDA_MAX (m)")
        ->expected(3)
        ->required()
        ->type_name("VALUE");
    range.Value("--table", "FILE", "design table (default: the installed one, else data/datebase.txt of the sources)");

    Command maa;
    maa.app = app.add_subcommand("maa", "Reads a saved MMANA model (.maa) as it stands, simulates it as a thin-wire "
                                        "model and reports its figures and power check; exit status 2 when the model "
                                        "is outside what a thin-wire solver can trust.");
    maa.app->add_option("file", maa.positional, "the .maa file")->expected(1)->required()->type_name("FILE");
    maa.SolverOptions();
    maa.Switch("--keep", "keep the deck and nec2c's output in a folder under /tmp");

    Command calibrate;
    calibrate.app = app.add_subcommand("calibrate", "Sweeps tau for each block key, fits the design table and writes "
                                                    "it (Windows-1251, CR LF).");
    calibrate.Value("--out", "FILE", "the table to write (default: the default table)");
    calibrate.Value("--raw", "FILE", "keep every run in FILE and reuse the runs it holds");
    calibrate.Value("--taus", "LIST", "tau values, comma-separated (default 0.860, 0.865, ..., 0.975)");
    calibrate.Value("--ratios", "LIST", "bands lambda_max/lambda_min (default 1.5,2.5,4)");
    calibrate.Value("--rins", "LIST", "input resistances, ohm (default 50,75)");
    calibrate.Value("--slenderness", "LIST", "slenderness estimates as factors on the block key (default 1)");
    calibrate.Value("--keys", "LIST", "block keys to sweep (default all; 0: none, refit the runs of --raw)");
    calibrate.Value("--residual", "DB", "largest distance of a run from the fitted curve (default 0.28)");
    calibrate.SolverOptions();

    Command verify;
    verify.app = app.add_subcommand("verify", "Checks designs of the table against the criteria; exit status 2 when "
                                              "one fails.");
    verify.Value("--table", "FILE", "design table (default: the installed one, else data/datebase.txt of the sources)");
    verify.Switch("--full", "every block's ends and middle with three bands, both Rвх and three slendernesses");
    verify.Value("--random", "N", "N designs drawn evenly from the table's promise instead");
    verify.Value("--seed", "S", "the seed of --random (default 1; the same seed draws the same designs)");
    verify.SolverOptions();

    Command* const commands[] = {&check, &range, &maa, &calibrate, &verify};
    const bool known = argc < 2 || argv[1][0] == '-' ||
                       std::any_of(std::begin(commands), std::end(commands),
                                   [&](const Command* c) { return c->app->get_name() == argv[1]; });
    if (!known) {
        std::cerr << "kvarnis-nec: unknown command '" << argv[1] << "' (commands: check, range, maa, calibrate, verify)\n"
                  << "Run 'kvarnis-nec --help' for usage.\n";
        return kError;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "kvarnis-nec: " << e.what() << "\n";
        const CLI::App* sub = nullptr;
        for (const Command* c : commands) {
            if (c->app->parsed()) sub = c->app;
        }
        std::cerr << "Run 'kvarnis-nec " << (sub ? sub->get_name() + " " : std::string()) << "--help' for usage.\n";
        return kError;
    }
    Command* chosen = nullptr;
    for (Command* c : commands) {
        if (c->app->parsed()) chosen = c;
    }
    try {
        const Args args = chosen->Collect();
        if (chosen == &check) return Check(args);
        if (chosen == &range) return Range(args);
        if (chosen == &maa) return Maa(args);
        if (chosen == &calibrate) return Calibrate(args);
        return Verify(args);
    } catch (const UsageError& e) {
        std::cerr << "kvarnis-nec: " << e.what() << "\nRun 'kvarnis-nec " << chosen->app->get_name()
                  << " --help' for usage.\n";
        return kError;
    } catch (const std::exception& e) {
        std::cerr << "kvarnis-nec: " << e.what() << "\n";
        return kError;
    }
}
