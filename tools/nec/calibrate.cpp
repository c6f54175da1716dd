#include "tools/nec/calibrate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "tools/nec/table_dir.h"

namespace kvnec {

std::string SweepHeader()
{
    return "# key tau ratio rin slenderness spw freqs gain_mean swr_max swr_limit swr_share fb_median power_min "
           "power_max dipoles segments ok";
}

std::string SweepLine(const SweepPoint& p)
{
    char buf[320];
    const BandFigures& f = p.figures;
    std::snprintf(buf, sizeof buf, "%d %.5f %.3f %.1f %.3f %d %d %.4f %.4f %.2f %.4f %.3f %.5f %.5f %d %d %d", p.key,
                  p.tau, p.ratio, p.rin, p.slenderness, p.spw, f.count, f.gainMean, f.swrMax, f.swrLimit, f.swrShare,
                  f.fbMedian, f.powerMin, f.powerMax, p.dipoles, p.segments, p.ok ? 1 : 0);
    return buf;
}

bool ParseSweepLine(const std::string& line, SweepPoint& p)
{
    if (line.empty() || line[0] == '#') return false;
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
    // the program's slenderness estimate at key * slenderness; the tubes are
    // three times the dipole diameter (d only sets D for the line impedance).
    const double lmin = 1.0, lmax = ratio;
    const std::string aText = InputText(RadiusForSlenderness(key * slenderness, lmin, lmax), 4);
    const double aRead = std::stod(aText);
    return Inputs{aText, InputText(rin, 1), gain, InputText(lmin), InputText(lmax, 4),
                  InputText(std::ceil(6 * aRead * 100) / 100, 2)};
}

namespace {

constexpr int kMaxDegree = 3;
using Poly = std::array<double, kMaxDegree + 1>;

double Eval(const Poly& c, double t)
{
    double v = 0;
    for (int i = kMaxDegree; i >= 0; --i) v = v * t + c[i];
    return v;
}

// Weighted least-squares polynomial of degree `deg` in x (normal equations,
// Gauss-Jordan with partial pivoting: a handful of unknowns).
Poly Fit(const std::vector<std::pair<double, double>>& xy, const std::vector<double>& w, int deg)
{
    const int n = deg + 1;
    double a[kMaxDegree + 1][kMaxDegree + 2] = {};
    for (std::size_t k = 0; k < xy.size(); ++k) {
        double px[2 * kMaxDegree + 1];
        px[0] = 1;
        for (int i = 1; i <= 2 * kMaxDegree; ++i) px[i] = px[i - 1] * xy[k].first;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) a[i][j] += w[k] * px[i + j];
            a[i][n] += w[k] * px[i] * xy[k].second;
        }
    }
    for (int i = 0; i < n; ++i) {
        int pivot = i;
        for (int r = i + 1; r < n; ++r) {
            if (std::fabs(a[r][i]) > std::fabs(a[pivot][i])) pivot = r;
        }
        std::swap(a[i], a[pivot]);
        const double p = a[i][i];
        if (std::fabs(p) < 1e-300) throw std::runtime_error("singular fit");
        for (int j = i; j <= n; ++j) a[i][j] /= p;
        for (int r = 0; r < n; ++r) {
            if (r == i) continue;
            const double f = a[r][i];
            for (int j = i; j <= n; ++j) a[r][j] -= f * a[i][j];
        }
    }
    Poly c{};
    for (int i = 0; i < n; ++i) c[i] = a[i][n];
    return c;
}

// The polynomial closest to every point in the largest deviation (minimax),
// by Lawson's iteratively reweighted least squares (C. L. Lawson, thesis,
// UCLA 1961; see Rice and Usow, Math. Comp. 22, 1968): the weights grow where
// the residual is large until the largest residuals level out.
Poly MinimaxFit(const std::vector<std::pair<double, double>>& xy, int deg)
{
    std::vector<double> w(xy.size(), 1.0 / xy.size());
    Poly best = Fit(xy, w, deg);
    double bestWorst = 1e300;
    for (int it = 0; it < 200; ++it) {
        Poly c;
        try {
            c = Fit(xy, w, deg);
        } catch (const std::runtime_error&) {
            break;  // the weight has gathered on fewer points than unknowns
        }
        double worst = 0, sum = 0;
        for (std::size_t k = 0; k < xy.size(); ++k) {
            const double r = std::fabs(xy[k].second - Eval(c, xy[k].first));
            worst = std::max(worst, r);
            w[k] *= r + 1e-9;
            sum += w[k];
        }
        if (worst < bestWorst) {
            bestWorst = worst;
            best = c;
        }
        for (double& v : w) v /= sum;
    }
    return best;
}

double WorstResidual(const Poly& c, const std::vector<std::pair<double, double>>& xy)
{
    double worst = 0;
    for (const auto& [x, y] : xy) worst = std::max(worst, std::fabs(y - Eval(c, x)));
    return worst;
}

// Rising over 0 <= u <= 1.
bool RisesOver(const Poly& c)
{
    for (int i = 0; i <= 100; ++i) {
        const double t = i / 100.0;
        const double slope = c[1] + t * (2 * c[2] + t * 3 * c[3]);
        if (!(slope > 0)) return false;
    }
    return true;
}

}  // namespace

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
        if (p.key == key && p.rin >= d.rinLow - eps && p.rin <= d.rinHigh + eps && p.ratio >= d.ratioLow - eps &&
            p.ratio <= d.ratioHigh + eps && p.slenderness >= d.slendernessLow - eps &&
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
    std::vector<double> taus;
    std::vector<bool> clean;
    for (const auto& [t, runs] : byTau) {
        if (!bounds(runs)) continue;
        taus.push_back(t);
        clean.push_back(std::all_of(runs.begin(), runs.end(), [](const SweepPoint& p) { return MeetsShapeCriteria(p); }));
    }
    // Every contiguous run of clean taus, the widest in tau first (then the
    // one with more taus); the first whose fit rises and lies close to every
    // run wins.
    const int n = static_cast<int>(taus.size());
    std::vector<std::pair<int, int>> candidates;
    for (int lo = 0; lo < n; ++lo) {
        for (int hi = lo; hi < n && clean[hi]; ++hi) {
            if (hi - lo + 1 >= options.minPoints) candidates.push_back({lo, hi});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
        const double wa = taus[a.second] - taus[a.first], wb = taus[b.second] - taus[b.first];
        if (std::fabs(wa - wb) > 1e-9) return wa > wb;
        return a.second - a.first > b.second - b.first;
    });
    KeyFit best;
    bool found = false;
    for (const auto& [lo, hi] : candidates) {
        // In u = (tau - tau_low) / (tau_high - tau_low), 0 to 1, for a
        // well-conditioned fit.
        const double span = taus[hi] - taus[lo];
        std::vector<std::pair<double, double>> xy;
        for (int i = lo; i <= hi; ++i) {
            for (const auto& p : byTau[taus[i]]) xy.push_back({(p.tau - taus[lo]) / span, p.figures.gainMean});
        }
        const int width = hi - lo + 1;
        // A straight line through two or three taus, a quadratic from four
        // and a cubic from six: the gain bends upward toward high tau.
        const int deg = width >= 6 ? 3 : width >= 4 ? 2 : 1;
        const Poly c = MinimaxFit(xy, deg);
        if (!RisesOver(c)) continue;
        const double worst = WorstResidual(c, xy);
        if (worst > options.residualLimit) continue;
        found = true;
        best.tauLow = taus[lo];
        best.tauHigh = taus[hi];
        best.worstResidual = worst;
        best.runs = static_cast<int>(xy.size());
        best.poly = c;
        break;
    }
    if (!found) throw std::runtime_error("block " + std::to_string(key) + ": no tau range meets the criteria");
    best.block.key = key;
    // The ends are whole hundredths of a dB inside the range (the program
    // shows them in its gain message); tau at each end solves fit = G.
    const double span = best.tauHigh - best.tauLow;
    const double g0 = std::ceil(Eval(best.poly, 0) * 100 - 1e-9) / 100;
    const double g7 = std::floor(Eval(best.poly, 1) * 100 + 1e-9) / 100;
    if (!(g7 > g0)) throw std::runtime_error("block " + std::to_string(key) + ": the range is under 0.01 dB wide");
    auto tauFor = [&](double g) {
        double lo = 0, hi = 1;  // the fit rises over the range
        for (int it = 0; it < 100; ++it) {
            const double mid = 0.5 * (lo + hi);
            (Eval(best.poly, mid) < g ? lo : hi) = mid;
        }
        return best.tauLow + span * 0.5 * (lo + hi);
    };
    const double t0 = tauFor(g0), t7 = tauFor(g7);
    for (int i = 0; i < 8; ++i) {
        const double t = t0 + (t7 - t0) * i / 7.0;
        best.block.tau[i] = t;
        best.block.gain[i] = i == 0 ? g0 : i == 7 ? g7 : Eval(best.poly, (t - best.tauLow) / span);
    }
    char buf[256];
    std::snprintf(buf, sizeof buf, "key %d: tau %.4f..%.4f, gain %.2f..%.2f dBi (%.2f dB), %d runs, worst residual %.3f dB",
                  key, best.tauLow, best.tauHigh, best.block.gain[0], best.block.gain[7],
                  best.block.gain[7] - best.block.gain[0], best.runs, best.worstResidual);
    best.summary = buf;
    return best;
}

namespace {

std::string PointKey(const SweepPoint& p)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "%d/%.5f/%.3f/%.1f/%.3f/%d", p.key, p.tau, p.ratio, p.rin, p.slenderness, p.spw);
    return buf;
}

std::string Comma(std::string t)
{
    std::replace(t.begin(), t.end(), '.', ',');
    return t;
}

// The free lines 1 to 9 of a block (Russian, as the program's users read
// the file): what the gain means, the promise and how the table was made.
std::vector<std::string> BlockNotes(const KeyFit& fit, const SolverSettings& settings)
{
    const PromiseDomain& d = kPromiseDomain;
    char range[160];
    std::snprintf(range, sizeof range, "tau %.4f - %.4f, наибольшее отклонение расчёта от подгонки %.2f дБ",
                  fit.tauLow, fit.tauHigh, fit.worstResidual);
    return {
        "Ключ " + std::to_string(fit.block.key) + ": стройность вибраторов (длина плеча / радиус)",
        "КУ: средний по полосе КУ вперёд (к малым вибраторам), дБи, свободное пространство",
        "Обещание: " + DescribeCriteriaRu() + ",",
        Comma("при Rвх " + InputText(d.rinLow) + " - " + InputText(d.rinHigh) + " Ом, полосе lambda_max/lambda_min " +
              InputText(d.ratioLow) + " - " + InputText(d.ratioHigh) + ", оценке стройности " +
              InputText(d.slendernessLow) + " - " + InputText(d.slendernessHigh) + " ключа"),
        "В нижней части полосы возможны узкие провалы согласования (КСВ 3 - 6 на ~1 % полосы)",
        "tau = (КУ + c_i) / m_i для КУ_i <= КУ < КУ_(i+1); отрезок 7 = отрезок 6",
        "Подогнано по nec2c (NEC-2): прямые вибраторы, линия - перекрещенные карты TL,",
        "Z линии 120 acosh(D/d), замыкание у вибратора 1; " + std::to_string(settings.segmentsPerHalfWave) +
            " сегм. на полуволну при lambda_min",
        Comma(range),
    };
}

}  // namespace

int RunCalibration(const CalibrateOptions& o)
{
    namespace fs = std::filesystem;
    std::vector<double> taus = o.taus;
    if (taus.empty()) {
        for (int i = 0; i <= 23; ++i) taus.push_back(0.86 + 0.005 * i);  // 0.860 .. 0.975
    }
    // Earlier runs are kept in the raw file and reused; of runs of the same
    // design the densest sweep counts. The fit takes every run of the file,
    // not only those asked for now.
    std::map<std::string, SweepPoint> known;
    if (!o.raw.empty() && fs::exists(o.raw)) {
        std::ifstream f(o.raw);
        std::string line;
        while (std::getline(f, line)) {
            SweepPoint p;
            if (!ParseSweepLine(line, p)) continue;
            auto [it, fresh] = known.emplace(PointKey(p), p);
            if (!fresh && p.figures.count > it->second.figures.count) it->second = p;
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
                        if (it != known.end() && it->second.figures.count >= o.settings.frequencies) continue;
                        todo.push_back(SampleInputs(key, s, ratio, rin, InputText(m.tau, 5)));
                        todoMeta.push_back(m);
                    }
    }
    std::ofstream rawOut;
    if (!o.raw.empty() && !todo.empty()) {
        const bool fresh = !fs::exists(o.raw) || fs::file_size(o.raw) == 0;
        rawOut.open(o.raw, std::ios::app);
        if (fresh) rawOut << SweepHeader() << "\n";
    }
    std::cerr << "calibrate: " << known.size() << " runs from " << (o.raw.empty() ? "-" : o.raw) << ", "
              << todo.size() << " to do\n";
    std::size_t index = 0;
    EvaluateAll(todo, sweep.dir, o.settings, o.run, [&](const Evaluation& e) {
        SweepPoint p = todoMeta[index++];
        if (e.error.empty()) {
            p.ok = true;
            p.figures = e.figures;
            p.dipoles = static_cast<int>(e.design.dipoles.size());
            p.segments = e.deck.totalSegments;
        } else {
            std::cerr << "  run failed: " << e.error << "\n";
        }
        known[PointKey(p)] = p;
        if (rawOut.is_open()) {
            rawOut << SweepLine(p) << "\n";
            rawOut.flush();
        }
        char buf[64];
        std::snprintf(buf, sizeof buf, " %6.1f s%s", e.seconds, MeetsShapeCriteria(p) ? "" : "  (fails)");
        std::cerr << "  " << SweepLine(p) << buf << "\n";
    });

    std::vector<SweepPoint> points;
    for (const auto& [k, p] : known) points.push_back(p);
    std::array<BlockFit, 4> blocks;
    for (std::size_t b = 0; b < kBlockKeys.size(); ++b) {
        KeyFit fit = FitKey(kBlockKeys[b], points, o.fit);
        std::cerr << fit.summary << "\n";
        fit.block.notes = BlockNotes(fit, o.settings);
        blocks[b] = fit.block;
    }
    WriteTableFile(o.out, TableLines(blocks));
    std::cerr << "calibrate: wrote " << o.out << "\n";
    return 0;
}

}  // namespace kvnec
