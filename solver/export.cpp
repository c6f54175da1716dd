/*
 * Turns the results of a finished sweep into text for other tools. SweepRows comes first: it pairs
 * the solver's results with the deck's frequencies and works out front-to-back and SWR, and the
 * CSV, JSON and Touchstone writers then take its rows. The rows keep full precision, so rounding
 * is left to the writer of each format. The writers return strings and touch no files.
 */
#include "solver/export.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "calc/number_text.h"

namespace kvnec {

namespace {

// The JSON's numbers as far as they mean something: a frequency to six
// digits, decibels and ohms to 0.01, an SWR to 0.001, the power check to
// 0.0001, tau to the five decimals the program shows.
double Mhz(double v)
{
    // Digits count from the first significant one, so the step grows with the frequency:
    // 144.123456 gives 144.123, and 1296.54321 gives 1296.54.
    return kv::RoundedSignificant(v, 6);
}
double Db(double v)
{
    return kv::Rounded(v, 2);
}
double Ohm(double v)
{
    return kv::Rounded(v, 2);
}
double SwrValue(double v)
{
    return kv::Rounded(v, 3);
}
double Power(double v)
{
    return kv::Rounded(v, 4);
}

}  // namespace

std::vector<SweepRow> SweepRows(const Deck& deck, const std::vector<FrequencyResult>& results, double referenceOhm)
{
    std::vector<SweepRow> rows;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const FrequencyResult& r = results[i];
        SweepRow row;
        // Deck and results are matched by position, so both must be in the same order. When the
        // counts differ, the index would pair wrong entries or run past the deck's list, and the
        // solver's own printed frequency is used instead.
        row.mhz = deck.frequenciesMHz.size() == results.size() ? deck.frequenciesMHz[i] : r.mhz;
        row.gainDbi = r.forwardDbi;
        // Both gains are in dBi, so the ratio is a difference: 8.5 forward and -12 backward give
        // 20.5 dB.
        row.fbDb = r.forwardDbi - r.backwardDbi;
        row.zin = r.zin;
        // The reference is fixed into the row here. The writers can't tell which one was used, so
        // they must be given rows made with the same resistance they state.
        row.swr = Swr(r.zin, referenceOhm);
        row.power = r.averageGain;
        rows.push_back(row);
    }
    return rows;
}

std::string SweepCsv(const std::vector<SweepRow>& rows)
{
    // The names must keep the order in which the loop below joins the values.
    std::string s = "f_MHz,gain_dBi,FB_dB,R_ohm,X_ohm,SWR,power\n";
    for (const SweepRow& r : rows) {
        s += kv::FixedText(r.mhz, 6) + "," + kv::FixedText(r.gainDbi, 3) + "," + kv::FixedText(r.fbDb, 3) + "," +
            kv::FixedText(r.zin.real(), 3) + "," + kv::FixedText(r.zin.imag(), 3) + "," + kv::FixedText(r.swr, 4) +
            "," + kv::FixedText(r.power, 4) + "\n";
    }
    return s;
}

std::string SweepJson(const Design& d, const Inputs& typed, std::optional<double> gainAsked,
    const std::vector<SweepRow>& rows, const BandFigures& f, const Verdict& v)
{
    using nlohmann::json;
    // The inputs and the design's figures are read from the texts the
    // program shows: the nearest doubles to them print as shown.
    const bool byTau = !gainAsked;
    // typed.gain holds tau when no gain was asked, so the same text is read either way and just
    // its key changes.
    json inputs = {{"a_mm", kv::ReadDecimal(typed.radius, "a")},
        {"Rin_ohm", kv::ReadDecimal(typed.inputResistance, "Rвх")},
        {byTau ? "tau" : "gain_dBi", kv::ReadDecimal(typed.gain, "gain")},
        {"lambda_min_m", kv::ReadDecimal(typed.lambdaMin, "lambda_min")},
        {"lambda_max_m", kv::ReadDecimal(typed.lambdaMax, "lambda_max")},
        {"d_mm", kv::ReadDecimal(typed.tubeDiameter, "d")}};
    json dipoles = json::array();
    for (std::size_t k = 0; k < d.dipoles.size(); ++k)
        dipoles.push_back({{"n", k + 1}, {"arm_m", d.dipoles[k].halfLength}, {"x_m", d.dipoles[k].x}});
    // These figures were parsed from shown texts and go out unrounded. The line's Z0 is the
    // exception: DesignFromState computes it with acosh, so it is rounded here.
    json design = {{"a_mm", d.radiusMm}, {"Rin_ohm", d.rin}, {"lambda_min_m", d.lambdaMin},
        {"lambda_max_m", d.lambdaMax}, {"d_mm", d.tubeMm}, {"D_mm", d.spacingMm}, {"tau", d.tauShown},
        {"N", d.dipoles.size()}, {"L_m", d.lengthM}, {"W_ohm", d.wShown}, {"line_Z0_ohm", Ohm(d.lineZ)},
        {"dipoles", dipoles}};
    json sweep = json::array();
    for (const SweepRow& r : rows) {
        sweep.push_back(
            {{"f_MHz", Mhz(r.mhz)}, {"gain_dBi", Db(r.gainDbi)}, {"FB_dB", Db(r.fbDb)}, {"R_ohm", Ohm(r.zin.real())},
                {"X_ohm", Ohm(r.zin.imag())}, {"SWR", SwrValue(r.swr)}, {"power", Power(r.power)}});
    }
    json band = {{"gain_mean_dBi", Db(f.gainMean)}, {"gain_min_dBi", Db(f.gainMin)}, {"gain_max_dBi", Db(f.gainMax)},
        {"FB_median_dB", Db(f.fbMedian)}, {"FB_min_dB", Db(f.fbMin)}, {"SWR_max", SwrValue(f.swrMax)},
        {"power_min", Power(f.powerMin)}, {"power_max", Power(f.powerMax)}};
    // Made as an array from the start, because a default json value would be written as null when
    // there are no notches.
    json notches = json::array();
    for (const Notch& n : f.notches) {
        notches.push_back({{"from_MHz", Mhz(n.fromMhz)}, {"to_MHz", Mhz(n.toMhz)}, {"peak_MHz", Mhz(n.peakMhz)},
            {"SWR", SwrValue(n.swr)}});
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
    // The reference stated is d.rin, so the rows' SWR must have been taken against it. Both arms
    // of the gain's choice are wrapped in json because a double and nullptr have no common type.
    json all = {{"inputs", inputs}, {"gain_asked_dBi", gainAsked ? json(*gainAsked) : json(nullptr)},
        {"design", design}, {"reference_ohm", d.rin}, {"sweep", sweep}, {"band", band}, {"notches", notches},
        {"criteria", DescribeCriteria()}, {"criteria_met", v.All()}, {"failures", failures}};
    // The library's default object sorts its keys, so the file's order is alphabetical, not the
    // order written above. A number that is not finite is written as null.
    return all.dump(2) + "\n";
}

std::string TouchstoneS1p(const std::vector<SweepRow>& rows, double referenceOhm, const std::string& comment)
{
    // The comment must be a single line: text after a line break in it would lack the "!" and be
    // read as data.
    std::string s = "! " + comment + "\n";
    s += "! S11 of the antenna's input against R = the design's input resistance\n";
    s += "# MHz S RI R " + kv::GeneralText(referenceOhm, 10) + "\n";
    for (const SweepRow& r : rows) {
        // For Z = 100 and R = 50 this is 50 / 150, written as 0.333333333 and 0.000000000; a
        // perfect match gives 0. R must be the value in the option line above, or a reader gets
        // back a different impedance.
        const std::complex<double> g = (r.zin - referenceOhm) / (r.zin + referenceOhm);
        s += kv::FixedText(r.mhz, 6) + " " + kv::FixedText(g.real(), 9) + " " + kv::FixedText(g.imag(), 9) + "\n";
    }
    return s;
}

}  // namespace kvnec
