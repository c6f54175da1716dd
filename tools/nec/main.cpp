// kvarnis-nec: checks the program's designs with the NEC-2 solver nec2c,
// draws and exports what it finds, simulates saved .maa models, and
// calibrates the design table "datebase.txt" from such runs.
//
//   kvarnis-nec check A RIN GAIN LAMBDA_MIN LAMBDA_MAX D [options]
//   kvarnis-nec maa FILE [options]
//   kvarnis-nec calibrate [options]
//   kvarnis-nec verify [options]
//
// Exit status: 0 the criteria are met (maa: the model can be trusted),
// 2 they are not, 1 an error or bad usage. See README.md, section "Checking
// designs with a solver", and the man page kvarnis-nec(1).

#include <unistd.h>

#include <CLI/CLI.hpp>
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
#include "calc/numbers.h"
#include "tools/nec/calibrate.h"
#include "tools/nec/deck.h"
#include "tools/nec/design.h"
#include "tools/nec/evaluate.h"
#include "tools/nec/export.h"
#include "tools/nec/maa.h"
#include "tools/nec/pattern.h"
#include "tools/nec/plots.h"
#include "tools/nec/report.h"
#include "tools/nec/solver.h"
#include "tools/nec/table.h"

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

int IntOption(const Args& a, const std::string& name, int def, int min = 1)
{
    auto it = a.options.find(name);
    if (it == a.options.end()) return def;
    const std::string& t = it->second;
    std::size_t used = 0;
    long v = 0;
    try {
        v = std::stol(t, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (t.empty() || used != t.size() || v > 1000000) throw UsageError(name + ": '" + t + "' is not a whole number");
    if (v < min) throw UsageError(name + ": " + t + " is less than " + std::to_string(min));
    return static_cast<int>(v);
}

double Real(const std::string& name, const std::string& t)
{
    std::size_t used = 0;
    double v = 0;
    try {
        v = std::stod(t, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (t.empty() || used != t.size() || !std::isfinite(v)) throw UsageError(name + ": '" + t + "' is not a number");
    return v;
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

std::string Fixed(const char* format, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// The criteria as the plots draw them.
PlotLimits Limits(const Criteria& c, bool hasGain, double gainAsked)
{
    PlotLimits l;
    l.swrLimit = c.swrLimit;
    l.swrCeiling = c.swrCeiling;
    l.hasGain = hasGain;
    l.gainAsked = gainAsked;
    l.gainTolerance = c.gainTolerance;
    l.fbMin = c.fbMedianMin;
    return l;
}

// --csv, --json, --s1p and --plot of a finished sweep.
void WriteOutputs(const Args& a, const Design& design, const std::vector<SweepRow>& rows, const BandFigures& f,
                  const Verdict& v, const std::string& deckTitle, const std::string& title, const PlotLimits& limits)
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
        in.limits = limits;
        const SolverSettings settings = Settings(a);
        in.patterns = RunPatterns(design, settings, PatternFrequencies(design));
        for (const auto* cuts : {&in.patterns.ePlane, &in.patterns.hPlane}) {
            for (const PatternCut& c : *cuts) {
                std::cout << (cuts == &in.patterns.ePlane ? "E" : "H") << "-plane beamwidth at "
                          << Fixed("%.3f", c.mhz) << " MHz: "
                          << (c.beamwidthDeg > 0 ? Fixed("%.0f deg", c.beamwidthDeg) : std::string("no -3 dB lobe"))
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
    std::string tableFile = a.options.count("--table") ? a.options.at("--table") : DefaultTable();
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
    const std::string title = "Kvarnis LPDA a=" + in.a + " Rin=" + in.rin + " G=" + in.gain + " lambda=" +
                              in.lambdaMin + ".." + in.lambdaMax + " d=" + in.d;
    const Deck deck = WriteDeck(design, settings, title);
    if (a.options.count("--deck")) {
        WriteTextFile(a.options.at("--deck"), WriteDeck(design, settings, title, DeckUse::Viewer).text);
    }
    std::cout << "table: " << tableFile << "\n";
    std::cout << "inputs: a " << in.a << " mm, Rвх " << in.rin << " ohm, " << (a.flags.count("--tau") ? "tau " : "gain ")
              << in.gain << (a.flags.count("--tau") ? "" : " dB") << ", lambda " << in.lambdaMin << " .. "
              << in.lambdaMax << " m, d " << in.d << " mm\n";
    std::cout.flush();
    std::string kept;
    const auto results = RunNec(deck.text, "", a.flags.count("--keep") ? &kept : nullptr);
    const BandFigures f = Summarise(results, design.rin);
    const bool hasGain = !a.flags.count("--tau");
    const double asked =
        hasGain ? static_cast<double>(kv::ParseNumber(kv::ReplaceAll(in.gain, ",", "."), '.')) : f.gainMean;
    const Verdict v = Judge(f, asked);
    std::cout << FormatReport(design, deck, results, f, asked, v);
    if (!kept.empty()) std::cout << "deck and nec2c output kept in " << kept << "\n";
    if (a.options.count("--deck")) std::cout << "deck written to " << a.options.at("--deck") << "\n";
    const std::string plotTitle = "a " + in.a + " mm, Rвх " + in.rin + " ohm, " +
                                  (hasGain ? "gain " + in.gain + " dB" : "tau " + in.gain) + ", λ " + in.lambdaMin +
                                  "…" + in.lambdaMax + " m, d " + in.d + " mm: " +
                                  (hasGain ? "tau " + Fixed("%.5g", design.tauShown) + ", " : std::string()) + "N " +
                                  std::to_string(design.dipoles.size());
    WriteOutputs(a, design, SweepRows(deck, results, design.rin), f, v, title, plotTitle, Limits(Criteria{}, hasGain, asked));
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
    std::cout << "model: " << file << ": " << model.wires.size() << " wires, " << Fixed("%.6g", model.mhz)
              << " MHz, source on wire " << model.sourceWire << ", reference " << Fixed("%.6g", model.referenceOhm)
              << " ohm\n";
    std::cout << "read as: " << design.dipoles.size() << " dipoles of radius " << Fixed("%.6g", design.radiusMm)
              << " mm, tau " << Fixed("%.5f", design.tauShown) << ", lambda " << Fixed("%.6g", design.lambdaMin)
              << " .. " << Fixed("%.6g", design.lambdaMax) << " m, line of tubes d " << Fixed("%.6g", design.tubeMm)
              << " mm at D " << Fixed("%.6g", design.spacingMm) << " mm (D/d " << Fixed("%.2f", design.spacingMm / design.tubeMm)
              << ")\n";
    std::cout << "simulated as it stands (thin wires, free space, " << deck.totalSegments << " segments, "
              << settings.frequencies << " frequencies over the band)\n";
    std::cout.flush();
    std::string kept;
    const auto results = RunNec(deck.text, "", a.flags.count("--keep") ? &kept : nullptr);
    const BandFigures f = Summarise(results, design.rin);
    const Verdict v = Judge(f, f.gainMean);
    std::cout << FormatReport(design, deck, results, f, f.gainMean, v);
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
              << "  kvarnis-nec check " << Fixed("%.6g", design.radiusMm) << " " << Fixed("%.6g", design.rin) << " "
              << Fixed("%.5f", design.tauShown) << " " << Fixed("%.6g", design.lambdaMin) << " "
              << Fixed("%.6g", design.lambdaMax) << " " << Fixed("%.6g", design.tubeMm) << " --tau\n";
    return kNotMet;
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
    const std::string out = a.options.count("--out") ? a.options.at("--out") : DefaultTable();
    const std::string raw = a.options.count("--raw") ? a.options.at("--raw") : "";
    const int jobs = IntOption(a, "--jobs", 1);
    std::vector<double> taus = ListOption(a, "--taus", {});
    if (taus.empty()) {
        for (int i = 0; i <= 12; ++i) taus.push_back(0.9 + 0.005 * i);  // 0.900 .. 0.960
    }
    const std::vector<double> ratios = ListOption(a, "--ratios", {1.5, 2.5, 4});
    const std::vector<double> rins = {50, 75};
    FitOptions fitOptions;
    if (a.options.count("--residual")) fitOptions.residualLimit = RealOption(a, "--residual");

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
    const std::string tableFile = a.options.count("--table") ? a.options.at("--table") : DefaultTable();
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
    return failures ? kNotMet : kMet;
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
        Value("--freqs", "N", "frequencies over the band, log-spaced (at least and by default 21)");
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
    calibrate.Value("--taus", "LIST", "tau values, comma-separated (default 0.900, 0.905, ..., 0.960)");
    calibrate.Value("--ratios", "LIST", "bands lambda_max/lambda_min (default 1.5,2.5,4)");
    calibrate.Value("--keys", "LIST", "block keys to sweep (default all; 0: none, refit the runs of --raw)");
    calibrate.Value("--residual", "DB", "largest distance of a run from the fitted curve (default 0.28)");
    calibrate.SolverOptions();
    calibrate.Value("--jobs", "N", "solver runs at once (default 1)");

    Command verify;
    verify.app = app.add_subcommand("verify", "Checks designs of the table against the criteria; exit status 2 when "
                                              "one fails.");
    verify.Value("--table", "FILE", "design table (default: the installed one, else data/datebase.txt of the sources)");
    verify.Switch("--full", "both ends and the middle of every block, four bands, both Rвх (96 designs)");
    verify.SolverOptions();
    verify.Value("--jobs", "N", "solver runs at once (default 1)");

    Command* const commands[] = {&check, &maa, &calibrate, &verify};
    const bool known = argc < 2 || argv[1][0] == '-' ||
                       std::any_of(std::begin(commands), std::end(commands),
                                   [&](const Command* c) { return c->app->get_name() == argv[1]; });
    if (!known) {
        std::cerr << "kvarnis-nec: unknown command '" << argv[1] << "' (commands: check, maa, calibrate, verify)\n"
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
