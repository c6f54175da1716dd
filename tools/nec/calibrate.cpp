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
    std::vector<double> taus;
    std::vector<bool> clean;
    for (const auto& [t, runs] : byTau) {
        taus.push_back(t);
        clean.push_back(std::all_of(runs.begin(), runs.end(), MeetsShapeCriteria));
    }
    // Try every contiguous run of clean taus, widest first; keep the first
    // whose fit is rising and close to every run.
    KeyFit best;
    bool found = false;
    const int n = static_cast<int>(taus.size());
    for (int width = n; width >= options.minPoints && !found; --width) {
        for (int lo = 0; lo + width <= n && !found; ++lo) {
            const int hi = lo + width - 1;
            if (!std::all_of(clean.begin() + lo, clean.begin() + hi + 1, [](bool b) { return b; })) continue;
            // The curve follows the middle of the spread at each tau (the
            // runs differ in band and Rвх, which the table cannot see), so
            // that the largest miss either way is as small as it can be.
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
            const int deg = width >= 4 ? 2 : 1;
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
    for (int i = 0; i < 8; ++i) {
        const double t = best.tauLow + (best.tauHigh - best.tauLow) * i / 7.0;
        best.block.tau[i] = t;
        best.block.gain[i] = Eval(best.poly, t - best.tauLow);
    }
    char buf[256];
    std::snprintf(buf, sizeof buf, "key %d: tau %.3f..%.3f, gain %.2f..%.2f dBi, worst residual %.3f dB", key,
                  best.tauLow, best.tauHigh, best.block.gain[0], best.block.gain[7], best.worstResidual);
    best.summary = buf;
    return best;
}

}  // namespace kvnec
