#include "tools/nec/calibrate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>

namespace kvnec {

std::string SweepHeader()
{
    return "# key tau ratio rin gain_mean swr_max swr_share fb_median power_min power_max dipoles segments ok";
}

std::string SweepLine(const SweepPoint& p)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, "%d %.5f %.3f %.1f %.4f %.4f %.4f %.3f %.5f %.5f %d %d %d", p.key, p.tau, p.ratio,
                  p.rin, p.gainMean, p.swrMax, p.swrShare, p.fbMedian, p.powerMin, p.powerMax, p.dipoles, p.segments,
                  p.ok ? 1 : 0);
    return buf;
}

bool ParseSweepLine(const std::string& line, SweepPoint& p)
{
    if (line.empty() || line[0] == '#') return false;
    std::istringstream in(line);
    int ok = 0;
    in >> p.key >> p.tau >> p.ratio >> p.rin >> p.gainMean >> p.swrMax >> p.swrShare >> p.fbMedian >> p.powerMin >>
        p.powerMax >> p.dipoles >> p.segments >> ok;
    p.ok = ok != 0;
    return static_cast<bool>(in);
}

bool MeetsShapeCriteria(const SweepPoint& p)
{
    return p.ok && p.swrShare >= 0.9 - 1e-9 && p.swrMax <= 3.0 && p.fbMedian >= 15.0 && p.powerMin >= 0.98 &&
           p.powerMax <= 1.02;
}

namespace {

// Least-squares polynomial of degree `deg` (0..2) in t = tau - t0.
std::array<double, 3> Fit(const std::vector<std::pair<double, double>>& xy, int deg)
{
    const int n = deg + 1;
    double a[3][4] = {};
    for (const auto& [x, y] : xy) {
        double px[5] = {1, x, x * x, x * x * x, x * x * x * x};
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) a[i][j] += px[i + j];
            a[i][n] += px[i] * y;
        }
    }
    for (int i = 0; i < n; ++i) {  // Gauss-Jordan, no pivoting needed for these small, well-posed systems
        const double p = a[i][i];
        if (std::fabs(p) < 1e-300) throw std::runtime_error("singular fit");
        for (int j = i; j <= n; ++j) a[i][j] /= p;
        for (int r = 0; r < n; ++r) {
            if (r == i) continue;
            const double f = a[r][i];
            for (int j = i; j <= n; ++j) a[r][j] -= f * a[i][j];
        }
    }
    std::array<double, 3> c{};
    for (int i = 0; i < n; ++i) c[i] = a[i][n];
    return c;
}

double Eval(const std::array<double, 3>& c, double t) { return c[0] + t * (c[1] + t * c[2]); }

}  // namespace

KeyFit FitKey(int key, const std::vector<SweepPoint>& points, const FitOptions& options)
{
    // Runs by tau.
    std::map<double, std::vector<SweepPoint>> byTau;
    for (const auto& p : points) {
        if (p.key == key) byTau[std::round(p.tau * 1e5) / 1e5].push_back(p);
    }
    // Only taus run with every band and Rвх the block was swept with take
    // part, so that a range is never judged on fewer designs than the rest.
    std::size_t full = 0;
    for (const auto& [t, runs] : byTau) full = std::max(full, runs.size());
    std::vector<double> taus;
    std::vector<bool> clean;
    for (const auto& [t, runs] : byTau) {
        if (runs.size() < full) continue;
        taus.push_back(t);
        clean.push_back(std::all_of(runs.begin(), runs.end(), MeetsShapeCriteria));
    }
    // Try every contiguous run of clean taus, the widest in tau first (then
    // the one with more runs); keep the first whose fit is rising and close
    // to every run.
    KeyFit best;
    bool found = false;
    const int n = static_cast<int>(taus.size());
    std::vector<std::pair<int, int>> candidates;
    for (int lo = 0; lo < n; ++lo) {
        for (int hi = lo + options.minPoints - 1; hi < n; ++hi) {
            if (!std::all_of(clean.begin() + lo, clean.begin() + hi + 1, [](bool b) { return b; })) break;
            candidates.push_back({lo, hi});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
        const double wa = taus[a.second] - taus[a.first], wb = taus[b.second] - taus[b.first];
        if (std::fabs(wa - wb) > 1e-9) return wa > wb;
        return a.second - a.first > b.second - b.first;
    });
    for (const auto& [lo, hi] : candidates) {
        if (found) break;
        const int width = hi - lo + 1;
        {
            std::vector<std::pair<double, double>> xy, mid;
            for (int i = lo; i <= hi; ++i) {
                double gmin = 1e300, gmax = -1e300;
                for (const auto& p : byTau[taus[i]]) {
                    xy.push_back({p.tau - taus[lo], p.gainMean});
                    gmin = std::min(gmin, p.gainMean);
                    gmax = std::max(gmax, p.gainMean);
                }
                mid.push_back({taus[i] - taus[lo], 0.5 * (gmin + gmax)});
            }
            const int deg = width >= 4 ? 2 : 1;  // a straight line through two or three
            std::array<double, 3> c = Fit(mid, deg);
            const double span = taus[hi] - taus[lo];
            // Rising over the range: the derivative at both ends is positive.
            if (!(c[1] > 0 && c[1] + 2 * c[2] * span > 0)) continue;
            double worst = 0;
            for (const auto& [x, y] : xy) worst = std::max(worst, std::fabs(y - Eval(c, x)));
            if (worst > options.residualLimit) continue;
            found = true;
            best.tauLow = taus[lo];
            best.tauHigh = taus[hi];
            best.worstResidual = worst;
            best.poly = c;
        }
    }
    if (!found) throw std::runtime_error("block " + std::to_string(key) + ": no tau range meets the criteria");
    best.block.key = key;
    // The ends are whole hundredths of a dB inside the range (the program
    // shows them in its gain message); tau at each end solves fit = G.
    const double span = best.tauHigh - best.tauLow;
    const double g0 = std::ceil(Eval(best.poly, 0) * 100 - 1e-9) / 100;
    const double g7 = std::floor(Eval(best.poly, span) * 100 + 1e-9) / 100;
    if (!(g7 > g0)) throw std::runtime_error("block " + std::to_string(key) + ": the range is under 0.01 dB wide");
    auto tauFor = [&](double g) {
        double lo = 0, hi = span;  // the fit rises over the range
        for (int it = 0; it < 100; ++it) {
            const double mid = 0.5 * (lo + hi);
            (Eval(best.poly, mid) < g ? lo : hi) = mid;
        }
        return best.tauLow + 0.5 * (lo + hi);
    };
    const double t0 = tauFor(g0), t7 = tauFor(g7);
    for (int i = 0; i < 8; ++i) {
        const double t = t0 + (t7 - t0) * i / 7.0;
        best.block.tau[i] = t;
        best.block.gain[i] = i == 0 ? g0 : i == 7 ? g7 : Eval(best.poly, t - best.tauLow);
    }
    char buf[256];
    std::snprintf(buf, sizeof buf, "key %d: tau %.3f..%.3f, gain %.2f..%.2f dBi, worst residual %.3f dB", key,
                  best.tauLow, best.tauHigh, best.block.gain[0], best.block.gain[7], best.worstResidual);
    best.summary = buf;
    return best;
}

}  // namespace kvnec
