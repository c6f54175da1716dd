#include "table/calibrate.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "calc/design_table.h"
#include "calc/number_text.h"
#include "nec/text_file.h"
#include "nec2c/table_dir.h"

namespace kvnec {

std::string SweepHeader()
{
    return "# key tau ratio rin slenderness spw freqs gain_mean swr_max swr_limit swr_share fb_median power_min "
           "power_max dipoles segments ok";
}

std::string SweepLine(const SweepPoint& p, char separator)
{
    const BandFigures& f = p.figures;
    const auto fixed = [separator](
                           double v, int decimals) { return kv::FixedText(v, decimals, {.separator = separator}); };
    return std::to_string(p.key) + " " + fixed(p.tau, 5) + " " + fixed(p.ratio, 3) + " " + fixed(p.rin, 1) + " " +
        fixed(p.slenderness, 3) + " " + std::to_string(p.spw) + " " + std::to_string(f.count) + " " +
        fixed(f.gainMean, 4) + " " + fixed(f.swrMax, 4) + " " + fixed(f.swrLimit, 2) + " " + fixed(f.swrShare, 4) +
        " " + fixed(f.fbMedian, 3) + " " + fixed(f.powerMin, 5) + " " + fixed(f.powerMax, 5) + " " +
        std::to_string(p.dipoles) + " " + std::to_string(p.segments) + " " + (p.ok ? "1" : "0");
}

bool ParseSweepLine(const std::string& line, SweepPoint& p)
{
    if (line.empty() || line[0] == '#')
        return false;
    std::istringstream in(line);
    int ok = 0;
    BandFigures& f = p.figures;
    in >> p.key >> p.tau >> p.ratio >> p.rin >> p.slenderness >> p.spw >> f.count >> f.gainMean >> f.swrMax >>
        f.swrLimit >> f.swrShare >> f.fbMedian >> f.powerMin >> f.powerMax >> p.dipoles >> p.segments >> ok;
    p.ok = ok != 0;
    return static_cast<bool>(in);
}

bool MeetsShapeCriteria(const SweepPoint& p, const Criteria& c)
{
    return p.ok && Judge(p.figures, std::nullopt, c).All();
}

Inputs SampleInputs(int key, double slenderness, double ratio, double rin, const std::string& gain)
{
    // Scale does not matter to the solver; lambda_min = 1 m. The radius puts
    // the program's slenderness estimate at key * slenderness, rounded to
    // 0.1 micrometre toward the key: at a block's edge the estimate must stay
    // inside the block (an estimate half-way between two keys goes to the
    // smaller key), because the key also sets the line impedance. The tubes
    // are three times the dipole diameter (d only sets D for the line
    // impedance).
    const double lmin = 1.0, lmax = ratio;
    const double exact = RadiusForSlenderness(key * slenderness, lmin, lmax) * 1e4;
    const double a = (slenderness < 1 ? std::floor(exact) : std::ceil(exact)) / 1e4;
    const std::string aText = kv::FixedText(a, 4, {.kept = 0});
    const double aRead = kv::ReadDecimal(aText);
    return Inputs{aText, kv::FixedText(rin, 1, {.kept = 0}), gain, kv::FixedText(lmin, 4, {.kept = 0}),
        kv::FixedText(lmax, 4, {.kept = 0}), kv::FixedText(std::ceil(6 * aRead * 100) / 100, 2, {.kept = 0})};
}

namespace {

// The fit is the table's own form: G piecewise linear in u = (tau -
// tau_low) / (tau_high - tau_low) between knots u_j = j / segments, held as
// the gains g_j at the knots.
double Eval(const std::vector<double>& g, double u)
{
    const int segments = static_cast<int>(g.size()) - 1;
    const int j = std::clamp(static_cast<int>(std::floor(u * segments)), 0, segments - 1);
    const double f = u * segments - j;
    return g[j] + f * (g[j + 1] - g[j]);
}

// Weighted least squares on the knots' hat functions (normal equations,
// Gauss-Jordan with partial pivoting: at most eight unknowns). Throws when a
// knot's hat holds no weight.
std::vector<double> Fit(const std::vector<std::pair<double, double>>& xy, const std::vector<double>& w, int segments)
{
    const int n = segments + 1;
    std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
    for (std::size_t k = 0; k < xy.size(); ++k) {
        const double u = xy[k].first * segments;
        const int j = std::clamp(static_cast<int>(std::floor(u)), 0, segments - 1);
        const double f = u - j;
        const int idx[2] = {j, j + 1};
        const double phi[2] = {1 - f, f};
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < 2; ++c)
                a[idx[r]][idx[c]] += w[k] * phi[r] * phi[c];
            a[idx[r]][n] += w[k] * phi[r] * xy[k].second;
        }
    }
    double scale = 0;
    for (int i = 0; i < n; ++i)
        scale = std::max(scale, a[i][i]);
    for (int i = 0; i < n; ++i) {
        int pivot = i;
        for (int r = i + 1; r < n; ++r) {
            if (std::fabs(a[r][i]) > std::fabs(a[pivot][i]))
                pivot = r;
        }
        std::swap(a[i], a[pivot]);
        const double p = a[i][i];
        if (!(std::fabs(p) > 1e-12 * scale))
            throw std::runtime_error("singular fit");
        for (int j = i; j <= n; ++j)
            a[i][j] /= p;
        for (int r = 0; r < n; ++r) {
            if (r == i)
                continue;
            const double f = a[r][i];
            for (int j = i; j <= n; ++j)
                a[r][j] -= f * a[i][j];
        }
    }
    std::vector<double> g(n);
    for (int i = 0; i < n; ++i)
        g[i] = a[i][n];
    return g;
}

// The knot gains closest to every point in the largest deviation (minimax),
// by Lawson's iteratively reweighted least squares (C. L. Lawson, thesis,
// UCLA 1961; see Rice and Usow, Math. Comp. 22, 1968): the weights grow where
// the residual is large until the largest residuals level out.
std::vector<double> MinimaxFit(const std::vector<std::pair<double, double>>& xy, int segments)
{
    std::vector<double> w(xy.size(), 1.0 / xy.size());
    std::vector<double> best = Fit(xy, w, segments);
    double bestWorst = 1e300;
    for (int it = 0; it < 300; ++it) {
        std::vector<double> g;
        try {
            g = Fit(xy, w, segments);
        } catch (const std::runtime_error&) {
            break;  // the weight has gathered away from a knot
        }
        double worst = 0, sum = 0;
        for (std::size_t k = 0; k < xy.size(); ++k) {
            const double r = std::fabs(xy[k].second - Eval(g, xy[k].first));
            worst = std::max(worst, r);
            w[k] *= r + 1e-9;
            sum += w[k];
        }
        if (worst < bestWorst) {
            bestWorst = worst;
            best = g;
        }
        for (double& v : w)
            v /= sum;
    }
    return best;
}

// The largest |run - fit|, each run's own allowance added.
double WorstResidual(const std::vector<double>& g, const std::vector<std::pair<double, double>>& xy,
    const std::vector<double>& allowance)
{
    double worst = 0;
    for (std::size_t k = 0; k < xy.size(); ++k) {
        worst = std::max(worst, std::fabs(xy[k].second - Eval(g, xy[k].first)) + allowance[k]);
    }
    return worst;
}

bool Rises(const std::vector<double>& g)
{
    for (std::size_t j = 1; j < g.size(); ++j) {
        if (!(g[j] > g[j - 1]))
            return false;
    }
    return true;
}

}  // namespace

namespace {
// The fit's pieces: the table's segments but the last, which only repeats
// the one before it.
constexpr int kFittedSegments = kv::layout::kSegments - 1;
}  // namespace

double CoarseAllowance(int frequencies, const FitOptions& options)
{
    const double dense = kPromise.denseFrequencies - 1;
    if (frequencies - 1 >= dense)
        return 0;
    // The step over the dense step, minus one: 4 at 21 frequencies.
    const double excess = dense / std::max(frequencies - 1, 1) - 1;
    return options.coarseAllowance * excess / (dense / 20 - 1);
}

KeyFit FitKey(int key, const std::vector<SweepPoint>& points, const FitOptions& options)
{
    // Runs by tau, of the designs the promise is made for. Every tau takes
    // part whose runs bound the promise: both ends of Rвх and of the band,
    // whatever else it was run with; a tau is clean when every one of its
    // runs meets the shape criteria.
    const PromiseDomain& d = kPromiseDomain;
    constexpr double eps = 1e-6;
    std::map<double, std::vector<SweepPoint>> byTau;
    for (const auto& p : points) {
        // A run that failed tells nothing about the design (and is run again
        // when asked).
        if (p.ok && p.key == key && p.rin >= d.rinLow - eps && p.rin <= d.rinHigh + eps &&
            p.ratio >= d.ratioLow - eps && p.ratio <= d.ratioHigh + eps && p.slenderness >= d.slendernessLow - eps &&
            p.slenderness <= d.slendernessHigh + eps) {
            byTau[std::round(p.tau * 1e5) / 1e5].push_back(p);
        }
    }
    auto bounds = [&](const std::vector<SweepPoint>& runs) {
        auto has = [&](auto pred) { return std::any_of(runs.begin(), runs.end(), pred); };
        return has([&](const SweepPoint& p) { return std::fabs(p.rin - d.rinLow) < eps; }) &&
            has([&](const SweepPoint& p) { return std::fabs(p.rin - d.rinHigh) < eps; }) &&
            has([&](const SweepPoint& p) { return std::fabs(p.ratio - d.ratioLow) < eps; }) &&
            has([&](const SweepPoint& p) { return std::fabs(p.ratio - d.ratioHigh) < eps; });
    };
    Criteria strict = kPromise;
    strict.swrShare += options.swrShareMargin;
    std::vector<double> taus;
    std::vector<bool> clean;
    for (const auto& [t, runs] : byTau) {
        if (!bounds(runs))
            continue;
        taus.push_back(t);
        // A share counted at a stricter SWR limit is already short of the
        // share at the promise's limit: the margin is only added to shares
        // counted at that limit.
        clean.push_back(std::all_of(runs.begin(), runs.end(), [&](const SweepPoint& p) {
            return MeetsShapeCriteria(p, p.figures.swrLimit < kPromise.swrLimit - 1e-9 ? kPromise : strict);
        }));
    }
    // Every contiguous run of clean taus, the widest in tau first (then the
    // one with more taus); the first whose fit rises and lies close to every
    // run wins.
    const int n = static_cast<int>(taus.size());
    std::vector<std::pair<int, int>> candidates;
    for (int lo = 0; lo < n; ++lo) {
        for (int hi = lo; hi < n && clean[hi]; ++hi) {
            if (hi - lo + 1 >= options.minPoints)
                candidates.push_back({lo, hi});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
        const double wa = taus[a.second] - taus[a.first], wb = taus[b.second] - taus[b.first];
        if (std::fabs(wa - wb) > 1e-9)
            return wa > wb;
        return a.second - a.first > b.second - b.first;
    });
    KeyFit best;
    bool found = false;
    for (const auto& [lo, hi] : candidates) {
        // In u = (tau - tau_low) / (tau_high - tau_low), 0 to 1, for a
        // well-conditioned fit.
        const double span = taus[hi] - taus[lo];
        std::vector<std::pair<double, double>> xy;
        std::vector<double> allowance;
        for (int i = lo; i <= hi; ++i) {
            for (const auto& p : byTau[taus[i]]) {
                xy.push_back({(p.tau - taus[lo]) / span, p.figures.gainMean});
                allowance.push_back(CoarseAllowance(p.figures.count, options));
            }
        }
        // Seven segments, as the table has, where every one holds runs;
        // else a straight line.
        std::vector<double> g;
        for (int segments : {kFittedSegments, 1}) {
            try {
                g = MinimaxFit(xy, segments);
                break;
            } catch (const std::runtime_error&) { }
        }
        if (g.empty() || !Rises(g))
            continue;
        const double worst = WorstResidual(g, xy, allowance);
        if (worst > options.residualLimit)
            continue;
        found = true;
        best.tauLow = taus[lo];
        best.tauHigh = taus[hi];
        best.worstResidual = worst;
        best.runs = static_cast<int>(xy.size());
        best.knots = g;
        break;
    }
    if (!found)
        throw std::runtime_error("block " + std::to_string(key) + ": no tau range meets the criteria");
    best.block.key = key;
    // The breakpoints are the knots, the ends moved inward along their
    // segments to whole hundredths of a dB (the program shows them in its
    // gain message), so that the table's own interpolation is the fit.
    const std::vector<double>& g = best.knots;
    const int segments = static_cast<int>(g.size()) - 1;
    const double span = best.tauHigh - best.tauLow;
    const double g0 = std::ceil(g.front() * 100 - 1e-9) / 100;
    const double g7 = std::floor(g.back() * 100 + 1e-9) / 100;
    if (!(g7 > g0) || g0 >= g[1] || g7 <= g[segments - 1]) {
        throw std::runtime_error("block " + std::to_string(key) + ": the range is too narrow");
    }
    auto tauAt = [&](double u) { return best.tauLow + span * u; };
    // Where the fit reaches G on segment j.
    auto uFor = [&](double gain, int j) { return (j + (gain - g[j]) / (g[j + 1] - g[j])) / segments; };
    for (int i = 0; i < 8; ++i) {
        if (segments == kFittedSegments) {
            best.block.gain[i] = i == 0 ? g0 : i == 7 ? g7 : g[i];
            best.block.tau[i] = tauAt(i == 0 ? uFor(g0, 0) : i == 7 ? uFor(g7, segments - 1) : double(i) / segments);
        } else {  // a straight line: eight points along it
            const double gain = g0 + (g7 - g0) * i / 7.0;
            best.block.gain[i] = gain;
            best.block.tau[i] = tauAt(uFor(gain, 0));
        }
    }
    return best;
}

std::string FitSummary(const KeyFit& fit, char separator)
{
    const auto fixed = [separator](
                           double v, int decimals) { return kv::FixedText(v, decimals, {.separator = separator}); };
    const BlockFit& b = fit.block;
    return "key " + std::to_string(b.key) + ": tau " + fixed(fit.tauLow, 4) + ".." + fixed(fit.tauHigh, 4) + ", gain " +
        fixed(b.gain[0], 2) + ".." + fixed(b.gain[7], 2) + " dBi (" + fixed(b.gain[7] - b.gain[0], 2) + " dB), " +
        std::to_string(fit.runs) + " runs, worst residual " + fixed(fit.worstResidual, 3) + " dB";
}

namespace {

// A design point of the runs: the figures of its line up to the segments per
// half-wave, as the runs file writes them.
std::string PointKey(const SweepPoint& p)
{
    return std::to_string(p.key) + "/" + kv::FixedText(p.tau, 5) + "/" + kv::FixedText(p.ratio, 3) + "/" +
        kv::FixedText(p.rin, 1) + "/" + kv::FixedText(p.slenderness, 3) + "/" + std::to_string(p.spw);
}

// The free lines 1 to 9 of a block (Russian, as the program's users read
// the file): what the gain means, the promise and how the table was made.
std::vector<std::string> BlockNotes(const KeyFit& fit, const SolverSettings& settings)
{
    const PromiseDomain& d = kPromiseDomain;
    constexpr kv::FixedStyle comma{.separator = ','};
    constexpr kv::FixedStyle commaTrimmed{.separator = ',', .kept = 0};
    return {
        "Ключ " + std::to_string(fit.block.key) + ": стройность вибраторов (длина плеча / радиус)",
        "КУ: средний по полосе КУ вперёд (к малым вибраторам), дБи, свободное пространство",
        "Обещание: " + DescribeCriteriaRu() + ",",
        "при Rвх " + kv::FixedText(d.rinLow, 4, commaTrimmed) + " - " + kv::FixedText(d.rinHigh, 4, commaTrimmed) +
            " Ом, полосе lambda_max/lambda_min " + kv::FixedText(d.ratioLow, 4, commaTrimmed) + " - " +
            kv::FixedText(d.ratioHigh, 4, commaTrimmed) + ", оценке стройности " +
            kv::FixedText(d.slendernessLow, 4, commaTrimmed) + " - " +
            kv::FixedText(d.slendernessHigh, 4, commaTrimmed) + " ключа",
        "Возможны узкие провалы согласования: КСВ до 9 на 1 - 3 % полосы, чаще у малых КУ блока;",
        "у широких полос они лежат в нижней части полосы",
        "tau = (КУ + c_i) / m_i для КУ_i <= КУ < КУ_(i+1); отрезок 7 = отрезок 6",
        "Подогнано по nec2c (NEC-2): прямые вибраторы, перекрещенные линии TL, Z = 120 acosh(D/d), " +
            std::to_string(settings.segmentsPerHalfWave) + " сегм. на полуволну",
        "tau " + kv::FixedText(fit.tauLow, 4, comma) + " - " + kv::FixedText(fit.tauHigh, 4, comma) +
            ", наибольшее отклонение расчёта от подгонки " + kv::FixedText(fit.worstResidual, 2, comma) + " дБ",
    };
}

}  // namespace

std::vector<double> DefaultTaus()
{
    std::vector<double> taus;
    const int steps = static_cast<int>(std::lround((kLastTau - kFirstTau) / kTauStep));
    for (int i = 0; i <= steps; ++i)
        taus.push_back(kFirstTau + kTauStep * i);
    return taus;
}

void RunCalibration(const CalibrateOptions& o, const CalibrationSteps& steps)
{
    namespace fs = std::filesystem;
    const std::vector<double> taus = o.taus.empty() ? DefaultTaus() : o.taus;
    // Earlier runs are kept in the raw file and reused; of runs of the same
    // design the densest sweep counts. The fit takes every run of the file,
    // not only those asked for now.
    std::map<std::string, SweepPoint> known;
    CheckWritableName(o.out);
    if (!o.raw.empty()) {
        std::istringstream f(ReadTextFileIfAny(o.raw, kLargestRawBytes, "the runs file"));
        std::string line;
        while (std::getline(f, line)) {
            SweepPoint p;
            if (!ParseSweepLine(line, p))
                continue;
            auto [it, fresh] = known.emplace(PointKey(p), p);
            if (!fresh && p.figures.count > it->second.figures.count)
                it->second = p;
        }
    }

    TableDir sweep = TableDir::WithLines(SweepTableLines());
    std::vector<Inputs> todo;
    std::vector<SweepPoint> todoMeta;
    for (int key : o.keys) {
        for (double tau : taus)
            for (double ratio : o.ratios)
                for (double rin : o.rins)
                    for (double s : o.slenderness) {
                        SweepPoint m;
                        m.key = key;
                        m.tau = std::round(tau * 1e5) / 1e5;
                        m.ratio = ratio;
                        m.rin = rin;
                        m.slenderness = s;
                        m.spw = o.settings.segmentsPerHalfWave;
                        auto it = known.find(PointKey(m));
                        if (it != known.end() && it->second.figures.count >= o.settings.frequencies)
                            continue;
                        todo.push_back(SampleInputs(key, s, ratio, rin, kv::FixedText(m.tau, 5, {.kept = 0})));
                        todoMeta.push_back(m);
                    }
    }
    std::ofstream rawOut;
    if (!o.raw.empty() && !todo.empty()) {
        const bool fresh = !fs::exists(o.raw) || fs::file_size(o.raw) == 0;
        rawOut.open(o.raw, std::ios::app);
        if (fresh)
            rawOut << SweepHeader() << "\n";
    }
    if (steps.planned)
        steps.planned(known.size(), todo.size());
    std::size_t index = 0;
    EvaluateAll(todo, sweep.dir, o.settings, o.run, [&](const Evaluation& e) {
        SweepPoint p = todoMeta[index++];
        if (e.error.empty()) {
            p.ok = true;
            p.figures = e.figures;
            p.dipoles = static_cast<int>(e.design.dipoles.size());
            p.segments = e.deck.totalSegments;
        }
        known[PointKey(p)] = p;
        if (rawOut.is_open()) {
            rawOut << SweepLine(p) << "\n";
            rawOut.flush();
        }
        if (steps.swept)
            steps.swept(p, e);
    });

    std::vector<SweepPoint> points;
    for (const auto& [k, p] : known)
        points.push_back(p);
    std::array<BlockFit, 4> blocks;
    for (std::size_t b = 0; b < kBlockKeys.size(); ++b) {
        KeyFit fit = FitKey(kBlockKeys[b], points, o.fit);
        if (steps.fitted)
            steps.fitted(fit);
        fit.block.notes = BlockNotes(fit, o.settings);
        blocks[b] = fit.block;
    }
    WriteTableFile(o.out, FittedTableLines(blocks));
}

}  // namespace kvnec
