/*
 * Reduces a solver sweep to band figures, judges them against limits and words the outcome.
 * Summarise takes each point's SWR from Swr and its share of the band from BandWeights, which
 * needs rising frequencies, and uses those shares for the mean gain, the SWR share and the median
 * F/B. Judge sees only the resulting figures, so they must carry the limit their share was counted
 * at. OutsidePromiseRu needs no sweep: it checks the design's inputs alone.
 */
#include "nec/criteria.h"

#include <algorithm>
#include <cmath>

#include "calc/number_text.h"
#include "calc/tau_choice.h"
#include "nec/export.h"
#include "nec/table.h"

namespace kvnec {

namespace {

// The value below which half the weight lies; where a value's weight ends
// exactly at the half, the middle of it and the next (so that equal weights
// give the ordinary median).
double WeightedMedian(const std::vector<double>& v, const std::vector<double>& w)
{
    // Sorts indices rather than values so that each weight stays with its value. The weights must
    // sum to 1, since the half is taken as 0.5, and v must not be empty.
    std::vector<std::size_t> order(v.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return v[a] < v[b]; });
    double below = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        below += w[order[k]];
        // The tolerance catches sums that miss 0.5 by rounding. Values 10 and 20 with weights 0.5
        // each reach the half at 10 and give 15.
        if (std::fabs(below - 0.5) < 1e-9 && k + 1 < order.size())
            return 0.5 * (v[order[k]] + v[order[k + 1]]);
        if (below > 0.5)
            return v[order[k]];
    }
    return v[order.back()];
}

// "2.5", "0.98", "15": the shortest text of a limit.
std::string Limit(double v, char separator = '.')
{
    return kv::GeneralText(v, 6, separator);
}

}  // namespace

double Swr(std::complex<double> z, double r0)
{
    const double g = std::abs(Reflection(z, r0));
    // At a reflection of 1 or more the formula would divide by zero or turn negative, so a large
    // finite value stands in and still compares as worst. A reflection of 0.5 gives SWR 3.
    return g >= 1 ? 1e9 : (1 + g) / (1 - g);
}

std::vector<double> BandWeights(const std::vector<FrequencyResult>& sweep)
{
    const std::size_t n = sweep.size();
    if (n < 2)
        return std::vector<double>(n, 1.0);
    std::vector<double> u(n);
    for (std::size_t i = 0; i < n; ++i)
        u[i] = std::log(sweep[i].mhz);
    std::vector<double> w(n);
    w[0] = u[1] - u[0];
    w[n - 1] = u[n - 1] - u[n - 2];
    for (std::size_t i = 1; i + 1 < n; ++i)
        w[i] = 0.5 * (u[i + 1] - u[i - 1]);
    double total = 0;
    for (double x : w)
        total += x;
    // The total is zero when all frequencies are equal; equal shares then avoid a division by
    // zero.
    for (double& x : w)
        x = total > 0 ? x / total : 1.0 / static_cast<double>(n);
    return w;
}

BandFigures Summarise(const std::vector<FrequencyResult>& results, double rin, const Criteria& c)
{
    BandFigures f;
    f.count = static_cast<int>(results.size());
    f.swrLimit = c.swrLimit;
    // A count of 0 makes Judge fail SWR, F/B and power; going on would read results[0] of an empty
    // sweep.
    if (results.empty())
        return f;
    const std::vector<double> weight = BandWeights(results);
    std::vector<double> fb;
    double sum = 0, within = 0;
    // The extremes start from the first point because the zero defaults would distort them: gains
    // of 6 to 9 dBi would report a minimum of 0.
    f.gainMin = f.gainMax = results[0].forwardDbi;
    f.powerMin = f.powerMax = results[0].averageGain;
    bool inNotch = false;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const FrequencyResult& r = results[i];
        sum += weight[i] * r.forwardDbi;
        f.gainMin = std::min(f.gainMin, r.forwardDbi);
        f.gainMax = std::max(f.gainMax, r.forwardDbi);
        fb.push_back(r.forwardDbi - r.backwardDbi);
        const double s = Swr(r.zin, rin);
        if (s > f.swrMax) {
            f.swrMax = s;
            f.swrMaxMhz = r.mhz;
        }
        if (s <= c.swrLimit) {
            within += weight[i];
            inNotch = false;
        } else {
            // Only the first point above the limit after one within it opens a notch; the
            // following ones extend it. With limit 2.5, SWR 2, 3, 4, 2 gives one notch over the
            // second and third points, peaking at the third.
            if (!inNotch)
                f.notches.push_back({r.mhz, r.mhz, r.mhz, s});
            inNotch = true;
            Notch& n = f.notches.back();
            n.toMhz = r.mhz;
            if (s > n.swr) {
                n.swr = s;
                n.peakMhz = r.mhz;
            }
        }
        f.powerMin = std::min(f.powerMin, r.averageGain);
        f.powerMax = std::max(f.powerMax, r.averageGain);
        f.worstSquintDb = std::max(f.worstSquintDb, r.peakDbi - r.forwardDbi);
    }
    // The weights sum to 1, so the sum is already the mean.
    f.gainMean = sum;
    f.swrShare = within;
    f.fbMedian = WeightedMedian(fb, weight);
    f.fbMin = *std::min_element(fb.begin(), fb.end());
    return f;
}

std::string Verdict::Failures() const
{
    std::string s;
    auto add = [&](bool ok, const char* name) {
        if (!ok)
            s += (s.empty() ? "" : ", ") + std::string(name);
    };
    add(gain, "gain");
    add(swr, "SWR");
    add(fb, "F/B");
    add(power, "power");
    return s;
}

Verdict Judge(const BandFigures& f, std::optional<double> gainAsked, const Criteria& c)
{
    // Lets a value that sits exactly on a limit pass despite rounding, as a share added up from
    // many weights may fall just short of 0.9.
    constexpr double eps = 1e-9;
    Verdict v;
    v.gain = !gainAsked || std::fabs(f.gainMean - *gainAsked) <= c.gainTolerance + eps;
    v.swr =
        f.count > 0 && (f.swrMax <= c.swrLimit || (f.swrLimit <= c.swrLimit + eps && f.swrShare >= c.swrShare - eps));
    v.fb = f.count > 0 && f.fbMedian >= c.fbMedianMin;
    v.power = f.count > 0 && f.powerMin >= c.powerLow && f.powerMax <= c.powerHigh;
    return v;
}

std::string DescribeCriteria(const Criteria& c, char separator)
{
    const auto limit = [separator](double v) { return Limit(v, separator); };
    return "gain within ±" + limit(c.gainTolerance) + " dB, SWR <= " + limit(c.swrLimit) + " on " +
        limit(c.swrShare * 100) + " % of the band, median F/B >= " + limit(c.fbMedianMin) + " dB, power " +
        limit(c.powerLow) + ".." + limit(c.powerHigh);
}

std::string DescribeCriteriaRu(const Criteria& c)
{
    const auto limit = [](double v) { return Limit(v, ','); };
    return "КУ ±" + limit(c.gainTolerance) + " дБ, КСВ <= " + limit(c.swrLimit) + " на " + limit(c.swrShare * 100) +
        " % полосы, КЗД >= " + limit(c.fbMedianMin) + " дБ";
}

std::string DescribeModelRu()
{
    return "Модель: проводники без потерь, свободное пространство; алюминиевые вибраторы теряют 0,01–0,06 дБ "
           "усиления (самые тонкие вибраторы таблицы, 200–300 МГц).";
}

std::vector<std::string> OutsidePromiseRu(
    double rin, double lambdaMin, double lambdaMax, double radiusMm, const PromiseDomain& d)
{
    auto text = [](double v) { return kv::GeneralText(v, 4, ','); };
    std::vector<std::string> out;
    // The range tests are negated so that NaN counts as outside and yields a reason.
    if (!(rin >= d.rinLow && rin <= d.rinHigh))
        out.push_back("Rвх " + text(rin) + " Ом: вне " + text(d.rinLow) + "–" + text(d.rinHigh) + " Ом");
    const double ratio = lambdaMax / lambdaMin;
    if (!(ratio >= d.ratioLow && ratio <= d.ratioHigh)) {
        out.push_back("полоса max/min lambda " + text(ratio) + ": вне " + text(d.ratioLow) + "–" + text(d.ratioHigh));
    }
    const double slenderness = std::sqrt(lambdaMin * static_cast<double>(kv::kSlendernessScale) * lambdaMax) / radiusMm;
    // Relies on kBlockKeys running from smallest to largest; keys from 50 to 400 give the default
    // range 37.5 to 600.
    const double low = kBlockKeys.front() * d.slendernessLow, high = kBlockKeys.back() * d.slendernessHigh;
    if (!(slenderness >= low && slenderness <= high)) {
        out.push_back("тонкость вибраторов " + text(slenderness) + ": вне " + text(low) + "–" + text(high));
    }
    return out;
}

std::string FormatNotches(const std::vector<Notch>& notches, char separator)
{
    const auto mhz = [separator](double v) { return kv::FixedText(v, 3, {.separator = separator}); };
    // Swr can return 1e9, so the text is capped at 999.99.
    const auto swr = [separator](double v) { return kv::FixedText(std::min(v, 999.99), 2, {.separator = separator}); };
    if (notches.empty())
        return "none";
    std::string s;
    for (const Notch& n : notches) {
        if (!s.empty())
            s += ", ";
        // Exact equality is sound here: Summarise copies both ends from the same frequency when a
        // notch has a single point.
        if (n.fromMhz == n.toMhz) {
            s += mhz(n.peakMhz) + " MHz (SWR " + swr(n.swr) + ")";
        } else {
            s += mhz(n.fromMhz) + "-" + mhz(n.toMhz) + " MHz (peak " + swr(n.swr) + " at " + mhz(n.peakMhz) + ")";
        }
    }
    return s;
}

}  // namespace kvnec
