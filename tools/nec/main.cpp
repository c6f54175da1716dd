// kvarnis-nec: checks the program's designs with the NEC-2 solver nec2c and
// calibrates the design table "datebase.txt" from such runs.
//
//   kvarnis-nec check a Rвх gain lambda_min lambda_max d [options]
//   kvarnis-nec calibrate [options]
//   kvarnis-nec verify [options]
//   kvarnis-nec range a lambda_min lambda_max [options]
//
// See README.md, section "Checking designs with a solver".

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/numbers.h"
#include "tools/nec/calibrate.h"
#include "tools/nec/deck.h"
#include "tools/nec/design.h"
#include "tools/nec/evaluate.h"
#include "tools/nec/range.h"
#include "tools/nec/report.h"
#include "tools/nec/solver.h"
#include "tools/nec/table.h"
#include "tools/nec/table_dir.h"
#include "tools/nec/verify.h"

#ifndef KVNEC_DEFAULT_TABLE
#define KVNEC_DEFAULT_TABLE "data/datebase.txt"
#endif

using namespace kvnec;

namespace {

const char* kUsage =
    "usage:\n"
    "  kvarnis-nec check A RIN GAIN LAMBDA_MIN LAMBDA_MAX D [--table FILE] [--spw N] [--freqs N] [--jobs N]\n"
    "                    [--time-limit S] [--keep] [--tau]\n"
    "      makes the design for the six window inputs (a mm, Rвх ohm, gain dB, lambda m, lambda m, d mm)\n"
    "      with the design table FILE, runs nec2c and prints gain, F/B, impedance, SWR and the power check;\n"
    "      --tau: GAIN is the tau wanted (no table; the gain criterion is then void)\n"
    "  kvarnis-nec range A LAMBDA_MIN LAMBDA_MAX [--table FILE]\n"
    "      the gains the program accepts for this dipole radius and band, and the table's promise\n"
    "  kvarnis-nec calibrate [--out FILE] [--raw FILE] [--taus LIST] [--ratios LIST] [--rins LIST]\n"
    "                        [--slenderness LIST] [--keys LIST] [--spw N] [--freqs N] [--jobs N]\n"
    "                        [--time-limit S] [--residual DB]\n"
    "      sweeps tau for each block key (--keys: only these; 0: none, refit the runs of --raw),\n"
    "      fits the table and writes it (Windows-1251, CR LF)\n"
    "  kvarnis-nec verify [--table FILE] [--spw N] [--freqs N] [--jobs N] [--time-limit S] [--full]\n"
    "                     [--random N [--seed S]]\n"
    "      checks designs of the table against the criteria (--random: N designs drawn from the\n"
    "      promise); exit status 2 when one fails\n"
    "options: --spw segments per half-wave at the highest frequency (10), --freqs frequencies (101),\n"
    "         --jobs nec2c runs at once (the number of processors), --time-limit seconds a nec2c run may\n"
    "         take (900); the default table is " KVNEC_DEFAULT_TABLE "\n";

struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    std::set<std::string> flags;
};

Args ParseArgs(int argc, char** argv, int first, const std::set<std::string>& valued,
               const std::set<std::string>& flagNames)
{
    Args a;
    for (int i = first; i < argc; ++i) {
        std::string s = argv[i];
        if (s.rfind("--", 0) == 0 && s.size() > 2 && !std::isdigit(static_cast<unsigned char>(s[2]))) {
            if (valued.count(s)) {
                if (i + 1 >= argc) throw std::runtime_error(s + " needs a value");
                a.options[s] = argv[++i];
            } else if (flagNames.count(s)) {
                a.flags.insert(s);
            } else {
                throw std::runtime_error("unknown option " + s);
            }
        } else {
            a.positional.push_back(s);
        }
    }
    return a;
}

int IntOption(const Args& a, const std::string& name, int def)
{
    auto it = a.options.find(name);
    return it == a.options.end() ? def : std::stoi(it->second);
}

std::vector<double> ListOption(const Args& a, const std::string& name, std::vector<double> def)
{
    auto it = a.options.find(name);
    if (it == a.options.end()) return def;
    std::vector<double> v;
    std::stringstream s(it->second);
    std::string item;
    while (std::getline(s, item, ',')) v.push_back(std::stod(item));
    return v;
}

SolverSettings Settings(const Args& a)
{
    SolverSettings s;
    s.segmentsPerHalfWave = IntOption(a, "--spw", s.segmentsPerHalfWave);
    s.frequencies = IntOption(a, "--freqs", s.frequencies);
    if (s.frequencies < 21) throw std::runtime_error("use 21 frequencies or more");
    return s;
}

RunOptions Run(const Args& a)
{
    RunOptions r;
    r.jobs = IntOption(a, "--jobs", DefaultJobs());
    if (r.jobs < 1) throw std::runtime_error("--jobs: use 1 or more");
    if (a.options.count("--time-limit")) r.timeLimitSeconds = std::stod(a.options.at("--time-limit"));
    if (!(r.timeLimitSeconds > 0)) throw std::runtime_error("--time-limit: use a positive number of seconds");
    return r;
}

std::string TableOption(const Args& a)
{
    return a.options.count("--table") ? a.options.at("--table") : KVNEC_DEFAULT_TABLE;
}

int Check(const Args& a)
{
    if (a.positional.size() != 6) throw std::runtime_error("check needs the six inputs: a Rвх gain lambda_min lambda_max d");
    const SolverSettings settings = Settings(a);
    const bool byTau = a.flags.count("--tau") != 0;
    // With --tau the gain field carries tau: every block of this table gives tau = G.
    const TableDir table = byTau ? TableDir::WithLines(SweepTableLines()) : TableDir(TableOption(a));
    const std::string tableFile = byTau ? "(tau given as the gain)" : TableOption(a);
    Inputs in{a.positional[0], a.positional[1], a.positional[2], a.positional[3], a.positional[4], a.positional[5]};
    const Design design = MakeDesign(in, table.dir);
    const Deck deck = WriteDeck(design, settings,
                                "Kvarnis LPDA a=" + in.a + " Rin=" + in.rin + " G=" + in.gain + " lambda=" +
                                    in.lambdaMin + ".." + in.lambdaMax + " d=" + in.d);
    std::cout << "table: " << tableFile << "\n";
    std::cout << "inputs: a " << in.a << " mm, Rвх " << in.rin << " ohm, gain " << in.gain << " dB, lambda "
              << in.lambdaMin << " .. " << in.lambdaMax << " m, d " << in.d << " mm\n";
    std::cout.flush();
    // --keep runs the sweep as one nec2c run, so that one folder holds it.
    std::string kept;
    const RunOptions run = Run(a);
    const auto results = a.flags.count("--keep") ? RunNec(deck.text, "", &kept, run.timeLimitSeconds)
                                                 : RunSweep(deck, run);
    const BandFigures f = Summarise(results, design.rin);
    std::optional<double> asked;
    if (!byTau) asked = static_cast<double>(kv::ParseNumber(kv::ReplaceAll(in.gain, ",", "."), '.'));
    const Verdict v = Judge(f, asked);
    std::cout << FormatReport(design, deck, results, f, asked, v);
    if (!kept.empty()) std::cout << "deck and nec2c output kept in " << kept << "\n";
    return v.All() ? 0 : 2;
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
    o.out = a.options.count("--out") ? a.options.at("--out") : KVNEC_DEFAULT_TABLE;
    o.raw = a.options.count("--raw") ? a.options.at("--raw") : "";
    o.taus = ListOption(a, "--taus", {});
    o.ratios = ListOption(a, "--ratios", o.ratios);
    o.rins = ListOption(a, "--rins", o.rins);
    o.slenderness = ListOption(a, "--slenderness", o.slenderness);
    o.keys = Keys(ListOption(a, "--keys", std::vector<double>(kBlockKeys.begin(), kBlockKeys.end())));
    if (a.options.count("--residual")) o.fit.residualLimit = std::stod(a.options.at("--residual"));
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
    o.seed = static_cast<unsigned>(IntOption(a, "--seed", 1));
    return RunVerify(o, std::cout);
}

int Range(const Args& a)
{
    if (a.positional.size() != 3) throw std::runtime_error("range needs three inputs: a lambda_min lambda_max");
    return RunRange(a.positional[0], a.positional[1], a.positional[2], TableOption(a), std::cout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << kUsage;
        return 64;
    }
    const std::string command = argv[1];
    try {
        if (command == "check") {
            return Check(ParseArgs(argc, argv, 2, {"--table", "--spw", "--freqs", "--jobs", "--time-limit"},
                                   {"--keep", "--tau"}));
        }
        if (command == "calibrate") {
            return Calibrate(ParseArgs(argc, argv, 2,
                                       {"--out", "--raw", "--taus", "--ratios", "--rins", "--slenderness", "--keys",
                                        "--spw", "--freqs", "--jobs", "--time-limit", "--residual"},
                                       {}));
        }
        if (command == "verify") {
            return Verify(
                ParseArgs(argc, argv, 2, {"--table", "--spw", "--freqs", "--jobs", "--time-limit", "--random", "--seed"},
                          {"--full"}));
        }
        if (command == "range") {
            return Range(ParseArgs(argc, argv, 2, {"--table"}, {}));
        }
        if (command == "-h" || command == "--help" || command == "help") {
            std::cout << kUsage;
            return 0;
        }
        std::cerr << "unknown command " << command << "\n" << kUsage;
        return 64;
    } catch (const std::exception& e) {
        std::cerr << "kvarnis-nec: " << e.what() << "\n";
        return 1;
    }
}
