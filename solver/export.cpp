#include "solver/export.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace kvnec {

namespace {

std::string Row(const char* format, const SweepRow& r)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, format, r.mhz, r.gainDbi, r.fbDb, r.zin.real(), r.zin.imag(), r.swr, r.power);
    return buf;
}

}  // namespace

std::vector<SweepRow> SweepRows(const Deck& deck, const std::vector<FrequencyResult>& results, double referenceOhm)
{
    std::vector<SweepRow> rows;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const FrequencyResult& r = results[i];
        SweepRow row;
        row.mhz = deck.frequenciesMHz.size() == results.size() ? deck.frequenciesMHz[i] : r.mhz;
        row.gainDbi = r.forwardDbi;
        row.fbDb = r.forwardDbi - r.backwardDbi;
        row.zin = r.zin;
        row.swr = Swr(r.zin, referenceOhm);
        row.power = r.averageGain;
        rows.push_back(row);
    }
    return rows;
}

std::string SweepCsv(const std::vector<SweepRow>& rows)
{
    std::string s = "f_MHz,gain_dBi,FB_dB,R_ohm,X_ohm,SWR,power\n";
    for (const SweepRow& r : rows)
        s += Row("%.6f,%.3f,%.3f,%.3f,%.3f,%.4f,%.4f\n", r);
    return s;
}

std::string SweepJson(const Design& d, const std::vector<SweepRow>& rows, const BandFigures& f, const Verdict& v)
{
    using nlohmann::json;
    json design = {{"a_mm", d.radiusMm}, {"Rin_ohm", d.rin}, {"lambda_min_m", d.lambdaMin},
        {"lambda_max_m", d.lambdaMax}, {"d_mm", d.tubeMm}, {"D_mm", d.spacingMm}, {"tau", d.tauShown},
        {"N", d.dipoles.size()}, {"L_m", d.lengthM}, {"W_ohm", d.wShown}, {"line_Z0_ohm", d.lineZ}};
    json sweep = json::array();
    for (const SweepRow& r : rows) {
        sweep.push_back({{"f_MHz", r.mhz}, {"gain_dBi", r.gainDbi}, {"FB_dB", r.fbDb}, {"R_ohm", r.zin.real()},
            {"X_ohm", r.zin.imag()}, {"SWR", r.swr}, {"power", r.power}});
    }
    json band = {{"gain_mean_dBi", f.gainMean}, {"gain_min_dBi", f.gainMin}, {"gain_max_dBi", f.gainMax},
        {"FB_median_dB", f.fbMedian}, {"FB_min_dB", f.fbMin}, {"SWR_max", f.swrMax}, {"power_min", f.powerMin},
        {"power_max", f.powerMax}};
    json notches = json::array();
    for (const Notch& n : f.notches) {
        notches.push_back({{"from_MHz", n.fromMhz}, {"to_MHz", n.toMhz}, {"peak_MHz", n.peakMhz}, {"SWR", n.swr}});
    }
    json failures = json::array();
    if (!v.gain)
        failures.push_back("gain");
    if (!v.swr)
        failures.push_back("SWR");
    if (!v.fb)
        failures.push_back("F/B");
    if (!v.power)
        failures.push_back("power");
    json all = {{"design", design}, {"reference_ohm", d.rin}, {"sweep", sweep}, {"band", band}, {"notches", notches},
        {"criteria", DescribeCriteria()}, {"criteria_met", v.All()}, {"failures", failures}};
    return all.dump(2) + "\n";
}

std::string TouchstoneS1p(const std::vector<SweepRow>& rows, double referenceOhm, const std::string& comment)
{
    char buf[160];
    std::string s = "! " + comment + "\n";
    s += "! S11 of the antenna's input against R = the design's input resistance\n";
    std::snprintf(buf, sizeof buf, "# MHz S RI R %.10g\n", referenceOhm);
    s += buf;
    for (const SweepRow& r : rows) {
        const std::complex<double> g = (r.zin - referenceOhm) / (r.zin + referenceOhm);
        std::snprintf(buf, sizeof buf, "%.6f %.9f %.9f\n", r.mhz, g.real(), g.imag());
        s += buf;
    }
    return s;
}

}  // namespace kvnec
