#include "nec/criteria.h"

#include <algorithm>
#include <cmath>

#include "calc/number_text.h"
#include "calc/tau_choice.h"
#include "nec/export.h"
#include "nec/table.h"

namespace kvnec {

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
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
    return g >= 1 ? 1e9 : (1 + g) / (1 - g);
}

BandFigures Summarise(const std::vector<FrequencyResult>& results, double rin, const Criteria& c)
{
    BandFigures f;
    f.count = static_cast<int>(results.size());
    f.swrLimit = c.swrLimit;
    if (results.empty())
        return f;
    std::vector<double> fb;
    double sum = 0;
    int within = 0;
    f.gainMin = f.gainMax = results[0].forwardDbi;
    f.powerMin = f.powerMax = results[0].averageGain;
    bool inNotch = false;
    for (const auto& r : results) {
        sum += r.forwardDbi;
        f.gainMin = std::min(f.gainMin, r.forwardDbi);
        f.gainMax = std::max(f.gainMax, r.forwardDbi);
        fb.push_back(r.forwardDbi - r.backwardDbi);
        const double s = Swr(r.zin, rin);
        if (s > f.swrMax) {
            f.swrMax = s;
            f.swrMaxMhz = r.mhz;
        }
        if (s <= c.swrLimit) {
            ++within;
            inNotch = false;
        } else {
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
    f.gainMean = sum / f.count;
    f.swrShare = static_cast<double>(within) / f.count;
    f.fbMedian = Median(fb);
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

std::vector<std::string> OutsidePromiseRu(
    double rin, double lambdaMin, double lambdaMax, double radiusMm, const PromiseDomain& d)
{
    auto text = [](double v) { return kv::GeneralText(v, 4, ','); };
    std::vector<std::string> out;
    if (!(rin >= d.rinLow && rin <= d.rinHigh))
        out.push_back("Rвх " + text(rin) + " Ом: вне " + text(d.rinLow) + "–" + text(d.rinHigh) + " Ом");
    const double ratio = lambdaMax / lambdaMin;
    if (!(ratio >= d.ratioLow && ratio <= d.ratioHigh)) {
        out.push_back("полоса max/min lambda " + text(ratio) + ": вне " + text(d.ratioLow) + "–" + text(d.ratioHigh));
    }
    const double slenderness = std::sqrt(lambdaMin * static_cast<double>(kv::kSlendernessScale) * lambdaMax) / radiusMm;
    const double low = kBlockKeys.front() * d.slendernessLow, high = kBlockKeys.back() * d.slendernessHigh;
    if (!(slenderness >= low && slenderness <= high)) {
        out.push_back("тонкость вибраторов " + text(slenderness) + ": вне " + text(low) + "–" + text(high));
    }
    return out;
}

std::string FormatNotches(const std::vector<Notch>& notches, char separator)
{
    const auto mhz = [separator](double v) { return kv::FixedText(v, 3, {.separator = separator}); };
    const auto swr = [separator](double v) { return kv::FixedText(std::min(v, 999.99), 2, {.separator = separator}); };
    if (notches.empty())
        return "none";
    std::string s;
    for (const Notch& n : notches) {
        if (!s.empty())
            s += ", ";
        if (n.fromMhz == n.toMhz) {
            s += mhz(n.peakMhz) + " MHz (SWR " + swr(n.swr) + ")";
        } else {
            s += mhz(n.fromMhz) + "-" + mhz(n.toMhz) + " MHz (peak " + swr(n.swr) + " at " + mhz(n.peakMhz) + ")";
        }
    }
    return s;
}

}  // namespace kvnec
