// kvarnis-nec: checks the program's designs with the NEC-2 solver nec2c and
// calibrates the design table "datebase.txt" from such runs.
//
//   kvarnis-nec check a Rвх gain lambda_min lambda_max d [options]
//   kvarnis-nec calibrate [options]
//   kvarnis-nec verify [options]
//
// See README.md, section "Checking designs with a solver".

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/design_table.h"
#include "output/files.h"
#include "calc/numbers.h"
#include "tools/nec/calibrate.h"
#include "tools/nec/deck.h"
#include "tools/nec/design.h"
#include "tools/nec/evaluate.h"
#include "tools/nec/report.h"
#include "tools/nec/solver.h"
#include "tools/nec/table.h"

#ifndef KVNEC_DEFAULT_TABLE
#define KVNEC_DEFAULT_TABLE "data/datebase.txt"
#endif

namespace fs = std::filesystem;
using namespace kvnec;

namespace {

const char* kUsage =
    "usage:\n"
    "  kvarnis-nec check A RIN GAIN LAMBDA_MIN LAMBDA_MAX D [--table FILE] [--spw N] [--freqs N] [--keep] [--tau]\n"
    "      makes the design for the six window inputs (a mm, Rвх ohm, gain dB, lambda m, lambda m, d mm)\n"
    "      with the design table FILE, runs nec2c and prints gain, F/B, impedance, SWR and the power check;\n"
    "      --tau: GAIN is the tau wanted (no table; the gain criterion is then void)\n"
    "  kvarnis-nec calibrate [--out FILE] [--raw FILE] [--taus LIST] [--ratios LIST] [--spw N] [--freqs N]\n"
    "                        [--keys LIST] [--jobs N] [--residual DB]\n"
    "      sweeps tau for each block key (--keys: only these; 0: none, refit the runs of --raw),\n"
    "      fits the table and writes it (Windows-1251, CR LF)\n"
    "  kvarnis-nec verify [--table FILE] [--spw N] [--freqs N] [--jobs N] [--full]\n"
    "      checks designs of the table against the criteria; exit status 1 when one fails\n"
    "options: --spw segments per half-wave at the highest frequency (10), --freqs frequencies (21),\n"
    "         --jobs solver runs at once (1); the default table is " KVNEC_DEFAULT_TABLE "\n";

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

// The program reads "datebase.txt" from its own folder: give it a folder
// that holds the table under that name.
struct TableDir {
    std::string dir;
    std::string scratch;  // removed on exit
    explicit TableDir(const std::string& file)
    {
        if (!fs::exists(file)) throw std::runtime_error("no design table at " + file);
        const fs::path p = fs::absolute(file);
        if (p.filename() == "datebase.txt") {
            dir = p.parent_path().string();
            return;
        }
        MakeScratch();
        fs::copy_file(p, fs::path(dir) / "datebase.txt");
    }
    TableDir() = default;
    void MakeScratch()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kvarnis-table-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) throw std::runtime_error("cannot make a scratch folder");
        dir = scratch = buf.data();
    }
    ~TableDir()
    {
        if (!scratch.empty()) {
            std::error_code ec;
            fs::remove_all(scratch, ec);
        }
    }
};

int Check(const Args& a)
{
    if (a.positional.size() != 6) throw std::runtime_error("check needs the six inputs: a Rвх gain lambda_min lambda_max d");
    const SolverSettings settings = Settings(a);
    std::string tableFile = a.options.count("--table") ? a.options.at("--table") : KVNEC_DEFAULT_TABLE;
    std::unique_ptr<TableDir> tableOwner;
    if (a.flags.count("--tau")) {
        // The gain field carries tau: every block of this table gives tau = G.
        tableOwner = std::make_unique<TableDir>();
        tableOwner->MakeScratch();
        WriteTableFile(tableOwner->dir + "/datebase.txt", SweepTableLines());
        tableFile = "(tau given as the gain)";
    } else {
        tableOwner = std::make_unique<TableDir>(tableFile);
    }
    const TableDir& table = *tableOwner;
    Inputs in{a.positional[0], a.positional[1], a.positional[2], a.positional[3], a.positional[4], a.positional[5]};
    const Design design = MakeDesign(in, table.dir);
    const Deck deck = WriteDeck(design, settings,
                                "Kvarnis LPDA a=" + in.a + " Rin=" + in.rin + " G=" + in.gain + " lambda=" +
                                    in.lambdaMin + ".." + in.lambdaMax + " d=" + in.d);
    std::cout << "table: " << tableFile << "\n";
    std::cout << "inputs: a " << in.a << " mm, Rвх " << in.rin << " ohm, gain " << in.gain << " dB, lambda "
              << in.lambdaMin << " .. " << in.lambdaMax << " m, d " << in.d << " mm\n";
    std::cout.flush();
    std::string kept;
    const auto results = RunNec(deck.text, "", a.flags.count("--keep") ? &kept : nullptr);
    const BandFigures f = Summarise(results, design.rin);
    const double asked =
        a.flags.count("--tau") ? f.gainMean
                               : static_cast<double>(kv::ParseNumber(kv::ReplaceAll(in.gain, ",", "."), '.'));
    const Verdict v = Judge(f, asked);
    std::cout << FormatReport(design, deck, results, f, asked, v);
    if (!kept.empty()) std::cout << "deck and nec2c output kept in " << kept << "\n";
    return v.All() ? 0 : 2;
}

// ---- calibrate ----

std::string PointKey(int key, double tau, double ratio, double rin)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d/%.5f/%.3f/%.1f", key, tau, ratio, rin);
    return buf;
}

Inputs SampleInputs(int key, double slendernessFactor, double ratio, double rin, const std::string& gain)
{
    // Scale does not matter to the solver; lambda_min = 1 m. The radius puts
    // the program's slenderness estimate at key * factor; the tubes are three
    // times the dipole diameter (d only sets D for the line impedance).
    const double lmin = 1.0, lmax = ratio;
    const double a = RadiusForSlenderness(key * slendernessFactor, lmin, lmax);
    const std::string aText = InputText(a, 4);
    const double aRead = std::stod(aText);
    return Inputs{aText, InputText(rin, 1), gain, InputText(lmin), InputText(lmax, 4), InputText(std::ceil(6 * aRead * 100) / 100, 2)};
}

int Calibrate(const Args& a)
{
    const SolverSettings settings = Settings(a);
    const std::string out = a.options.count("--out") ? a.options.at("--out") : KVNEC_DEFAULT_TABLE;
    const std::string raw = a.options.count("--raw") ? a.options.at("--raw") : "";
    const int jobs = IntOption(a, "--jobs", 1);
    std::vector<double> taus = ListOption(a, "--taus", {});
    if (taus.empty()) {
        for (int i = 0; i <= 12; ++i) taus.push_back(0.9 + 0.005 * i);  // 0.900 .. 0.960
    }
    const std::vector<double> ratios = ListOption(a, "--ratios", {1.5, 2.5, 4});
    const std::vector<double> rins = {50, 75};
    FitOptions fitOptions;
    if (a.options.count("--residual")) fitOptions.residualLimit = std::stod(a.options.at("--residual"));

    // Earlier runs with the same settings are kept in the raw file and reused;
    // the fit takes every run of the file, not only those asked for now.
    std::map<std::string, SweepPoint> known;
    const std::string settingsTag =
        "# spw " + std::to_string(settings.segmentsPerHalfWave) + " freqs " + std::to_string(settings.frequencies);
    if (!raw.empty() && fs::exists(raw)) {
        std::ifstream f(raw);
        std::string line;
        bool same = false;
        while (std::getline(f, line)) {
            if (line.rfind("# spw", 0) == 0) same = line == settingsTag;
            SweepPoint p;
            if (same && ParseSweepLine(line, p)) known[PointKey(p.key, p.tau, p.ratio, p.rin)] = p;
        }
    }

    TableDir sweep;
    sweep.MakeScratch();
    WriteTableFile(sweep.dir + "/datebase.txt", SweepTableLines());

    std::vector<SweepPoint> points;
    std::vector<Inputs> todo;
    std::vector<SweepPoint> todoMeta;
    const std::vector<double> sweepKeys =
        ListOption(a, "--keys", std::vector<double>(kBlockKeys.begin(), kBlockKeys.end()));
    for (int key : kBlockKeys) {
        if (std::find(sweepKeys.begin(), sweepKeys.end(), key) == sweepKeys.end()) continue;
        for (double tau : taus) {
            for (double ratio : ratios) {
                for (double rin : rins) {
                    auto it = known.find(PointKey(key, tau, ratio, rin));
                    if (it != known.end()) continue;
                    todo.push_back(SampleInputs(key, 1.0, ratio, rin, InputText(tau, 5)));
                    SweepPoint m;
                    m.key = key;
                    m.tau = tau;
                    m.ratio = ratio;
                    m.rin = rin;
                    todoMeta.push_back(m);
                }
            }
        }
    }
    for (const auto& [k, p] : known) points.push_back(p);
    std::ofstream rawOut;
    if (!raw.empty() && !todo.empty()) {
        rawOut.open(raw, std::ios::app);
        rawOut << settingsTag << "\n" << SweepHeader() << "\n";
    }
    std::cerr << "calibrate: " << points.size() << " runs from " << (raw.empty() ? "-" : raw) << ", " << todo.size()
              << " to do\n";
    std::size_t index = 0;
    EvaluateAll(todo, sweep.dir, settings, jobs, [&](const Evaluation& e) {
        SweepPoint p = todoMeta[index++];
        if (e.error.empty()) {
            p.ok = true;
            p.gainMean = e.figures.gainMean;
            p.swrMax = e.figures.swrMax;
            p.swrShare = static_cast<double>(e.figures.swrAtMost2) / e.figures.count;
            p.fbMedian = e.figures.fbMedian;
            p.powerMin = e.figures.powerMin;
            p.powerMax = e.figures.powerMax;
            p.dipoles = static_cast<int>(e.design.dipoles.size());
            p.segments = e.deck.totalSegments;
        } else {
            std::cerr << "  run failed: " << e.error << "\n";
        }
        points.push_back(p);
        if (rawOut.is_open()) {
            rawOut << SweepLine(p) << "\n";
            rawOut.flush();
        }
        char buf[64];
        std::snprintf(buf, sizeof buf, " %5.1f s %s", e.seconds, MeetsShapeCriteria(p) ? "" : " (fails)");
        std::cerr << "  " << SweepLine(p) << buf << "\n";
    });

    std::array<BlockFit, 4> blocks;
    for (std::size_t b = 0; b < kBlockKeys.size(); ++b) {
        const int key = kBlockKeys[b];
        KeyFit fit = FitKey(key, points, fitOptions);
        std::cerr << fit.summary << "\n";
        auto comma = [](std::string t) {
            for (char& ch : t) {
                if (ch == '.') ch = ',';
            }
            return t;
        };
        char range[128];
        std::snprintf(range, sizeof range, "tau %.4f - %.4f", fit.tauLow, fit.tauHigh);
        std::string ratioText;
        for (double r : ratios) ratioText += (ratioText.empty() ? "" : " / ") + comma(InputText(r, 2));
        fit.block.notes = {
            "Ключ " + std::to_string(key) + ": стройность вибраторов (длина плеча / радиус)",
            "КУ: средний по полосе КУ вперёд, дБи, свободное пространство",
            "tau = (КУ + c_i) / m_i для КУ_i <= КУ < КУ_(i+1); отрезок 7 = отрезок 6",
            "Подогнано по расчётам nec2c (NEC-2) проектов самой программы:",
            "прямые вибраторы с питанием в центре, линия - перекрещенные карты TL,",
            "Z линии 120 acosh(D/d), замыкание у вибратора 1, источник у вибратора N;",
            std::to_string(settings.segmentsPerHalfWave) + " сегм. на полуволну при lambda_min, частот " +
                std::to_string(settings.frequencies) + " (лог. шаг), диаграмма через 5 град.",
            "полосы lambda_max/lambda_min " + ratioText + "; Rвх 50 и 75 Ом; " + comma(range),
            "Критерии: КУ +-0,3 дБ, КСВ <= 2 на 90 % частот и <= 3, КЗД >= 15 дБ",
        };
        blocks[b] = fit.block;
    }
    WriteTableFile(out, TableLines(blocks));
    std::cerr << "calibrate: wrote " << out << "\n";
    return 0;
}

// ---- verify ----

struct Gains {
    double g0 = 0, g7 = 0;
};

// The first and last breakpoint of every block, read with the program's own
// loader and number reading.
std::array<Gains, 4> TableRanges(const std::string& file)
{
    const auto lines = kv::ReadDesignTableFile(file);
    if (lines.size() < 144) throw std::runtime_error(file + " has fewer than 144 lines");
    std::array<Gains, 4> g;
    for (int b = 0; b < 4; ++b) {
        g[b].g0 = static_cast<double>(kv::ParseNumber(kv::ReplaceAll(lines[36 * b + 10], ",", "."), '.'));
        g[b].g7 = static_cast<double>(kv::ParseNumber(kv::ReplaceAll(lines[36 * b + 17], ",", "."), '.'));
    }
    return g;
}

struct SampleSpec {
    int block;
    double where;  // 0 = G_0, 1 = G_7, between: linear in the gain
    double ratio;
    double rin;
    double slenderness;  // factor on the key
};

int Verify(const Args& a)
{
    const SolverSettings settings = Settings(a);
    const std::string tableFile = a.options.count("--table") ? a.options.at("--table") : KVNEC_DEFAULT_TABLE;
    const int jobs = IntOption(a, "--jobs", 1);
    TableDir table(tableFile);
    const auto ranges = TableRanges(table.dir + "/datebase.txt");

    std::vector<SampleSpec> specs;
    if (a.flags.count("--full")) {
        for (int b = 0; b < 4; ++b)
            for (double w : {0.0, 0.5, 1.0})
                for (double r : {1.5, 2.0, 3.0, 4.0})
                    for (double rin : {50.0, 75.0}) specs.push_back({b, w, r, rin, 1.0});
    } else {
        // Both ends of every block, with the bands from 1.5 to 4 and both
        // Rвх spread over them; the radius puts the slenderness estimate on
        // the block key. High tau on wide bands makes long arrays, so the
        // widest bands go with the low ends: the solver time stays under a
        // minute on one core.
        specs = {
            {0, 0.0, 4.0, 50, 1.0}, {0, 1.0, 1.5, 75, 1.0},
            {1, 0.0, 3.0, 75, 1.0}, {1, 1.0, 2.0, 50, 1.0},
            {2, 0.0, 1.5, 50, 1.0}, {2, 1.0, 3.0, 75, 1.0},
            {3, 0.0, 2.0, 75, 1.0}, {3, 1.0, 2.5, 50, 1.0},
            // and the middle of every block, on the band and Rвх that lie
            // farthest from the fitted curve there
            {0, 0.5, 3.0, 50, 1.0}, {1, 0.5, 1.5, 75, 1.0},
            {2, 0.5, 4.0, 50, 1.0}, {3, 0.5, 1.5, 75, 1.0},
        };
    }
    std::vector<Inputs> inputs;
    std::vector<double> asked;
    for (const auto& s : specs) {
        const double g = ranges[s.block].g0 + s.where * (ranges[s.block].g7 - ranges[s.block].g0);
        const std::string gText = InputText(std::round(g * 100) / 100, 2);
        // Ends are typed exactly as the table has them.
        inputs.push_back(SampleInputs(kBlockKeys[s.block], s.slenderness, s.ratio, s.rin,
                                      s.where == 0.0   ? InputText(ranges[s.block].g0, 4)
                                      : s.where == 1.0 ? InputText(ranges[s.block].g7, 4)
                                                       : gText));
        asked.push_back(std::stod(inputs.back().gain));
    }
    std::cout << "table: " << tableFile << "\n";
    std::cout << "block  gain   band  Rвх     a mm  tau      N  segs  mean dBi  off dB  SWR max  <=2   F/B med  power       "
                 "time  verdict\n";
    std::size_t i = 0;
    int failures = 0;
    double worstOff = 0, worstSwr = 0, worstShare = 1, worstFb = 1e9, worstPowLo = 10, worstPowHi = 0;
    EvaluateAll(inputs, table.dir, settings, jobs, [&](const Evaluation& e) {
        const SampleSpec& s = specs[i];
        const double g = asked[i];
        ++i;
        char head[96];
        std::snprintf(head, sizeof head, "%5d  %5.2f  %4.1f  %3.0f  %7.4f", kBlockKeys[s.block], g, s.ratio, s.rin,
                      std::stod(e.inputs.a));
        if (!e.error.empty()) {
            ++failures;
            std::cout << head << "  FAILED: " << e.error << "\n";
            return;
        }
        const BandFigures& f = e.figures;
        const Verdict v = Judge(f, g);
        if (!v.All()) ++failures;
        const double share = static_cast<double>(f.swrAtMost2) / f.count;
        if (std::fabs(f.gainMean - g) > std::fabs(worstOff)) worstOff = f.gainMean - g;
        worstSwr = std::max(worstSwr, f.swrMax);
        worstShare = std::min(worstShare, share);
        worstFb = std::min(worstFb, f.fbMedian);
        worstPowLo = std::min(worstPowLo, f.powerMin);
        worstPowHi = std::max(worstPowHi, f.powerMax);
        char line[256];
        std::snprintf(line, sizeof line,
                      "%s  %.5f %3zu  %4d  %8.2f  %+6.2f  %7.2f  %3d%%  %7.1f  %.3f-%.3f  %5.1f s  %s\n", head,
                      e.design.tauShown, e.design.dipoles.size(), e.deck.totalSegments, f.gainMean, f.gainMean - g,
                      std::min(f.swrMax, 999.0), static_cast<int>(std::lround(share * 100)), f.fbMedian, f.powerMin,
                      f.powerMax, e.seconds, v.All() ? "pass" : ("FAIL: " + v.Failures()).c_str());
        std::cout << line << std::flush;
    });
    char worst[256];
    std::snprintf(worst, sizeof worst,
                  "worst: gain off %+.2f dB, SWR max %.2f, SWR <= 2 on %.0f %%, median F/B %.1f dB, power %.3f..%.3f\n",
                  worstOff, worstSwr, worstShare * 100, worstFb, worstPowLo, worstPowHi);
    std::cout << worst;
    std::cout << (failures ? std::to_string(failures) + " of " + std::to_string(specs.size()) + " designs fail"
                           : "all " + std::to_string(specs.size()) + " designs meet the criteria")
              << "\n";
    return failures ? 1 : 0;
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
            return Check(ParseArgs(argc, argv, 2, {"--table", "--spw", "--freqs"}, {"--keep", "--tau"}));
        }
        if (command == "calibrate") {
            return Calibrate(ParseArgs(argc, argv, 2,
                                       {"--out", "--raw", "--taus", "--ratios", "--keys", "--spw", "--freqs", "--jobs",
                                        "--residual"},
                                       {}));
        }
        if (command == "verify") {
            return Verify(ParseArgs(argc, argv, 2, {"--table", "--spw", "--freqs", "--jobs"}, {"--full"}));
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
