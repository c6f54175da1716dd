/*
 * Joins solver results with the deck's frequencies into sweep rows, writes those rows as CSV, JSON
 * or Touchstone text, and reads a measured one-port Touchstone file back into the same kind of
 * row. Impedance is what the two directions share: Reflection turns it into S11 for writing, and
 * ImpedanceOfReflection turns a measured S11 back. Rows keep full precision, and each writer
 * rounds for itself. The functions hold no state between calls, and the parser reports bad input
 * by throwing with the line number.
 */
#include "nec/export.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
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
        // Results and deck are matched by position, which holds only when both have the same
        // count. Otherwise the frequency read from the printout is used, so that no result gets
        // another one's frequency.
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
    // The names here must stay in the order in which the loop below appends the values.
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
    // The third key depends on gainAsked: with no gain asked, a typed 0.85 is stored as "tau" and
    // not as a gain in dBi.
    json inputs = {{"a_mm", kv::ReadDecimal(typed.radius, "a")},
        {"Rin_ohm", kv::ReadDecimal(typed.inputResistance, "Rвх")},
        {byTau ? "tau" : "gain_dBi", kv::ReadDecimal(typed.gain, "gain")},
        {"lambda_min_m", kv::ReadDecimal(typed.lambdaMin, "lambda_min")},
        {"lambda_max_m", kv::ReadDecimal(typed.lambdaMax, "lambda_max")},
        {"d_mm", kv::ReadDecimal(typed.tubeDiameter, "d")}};
    // Made as an array at once, since a default json value is null and an empty list would print
    // as null instead of []. The other lists below start the same way.
    json dipoles = json::array();
    for (std::size_t k = 0; k < d.dipoles.size(); ++k)
        dipoles.push_back({{"n", k + 1}, {"arm_m", d.dipoles[k].halfLength}, {"x_m", d.dipoles[k].x}});
    json design = {{"a_mm", d.radiusMm}, {"Rin_ohm", d.rin}, {"lambda_min_m", d.lambdaMin},
        {"lambda_max_m", d.lambdaMax}, {"d_mm", d.tubeMm}, {"D_mm", d.spacingMm}, {"tau", d.tauShown},
        {"N", d.dipoles.size()}, {"L_m", d.lengthM}, {"W_ohm", d.wShown}, {"line_Z0_ohm", Ohm(d.lineZ)},
        {"dipoles", dipoles}};
    json sweep = json::array();
    for (const SweepRow& r : rows) {
        // Rounding is done here and not in the rows, so the CSV, Touchstone and JSON writers can
        // each keep their own number of digits.
        sweep.push_back(
            {{"f_MHz", Mhz(r.mhz)}, {"gain_dBi", Db(r.gainDbi)}, {"FB_dB", Db(r.fbDb)}, {"R_ohm", Ohm(r.zin.real())},
                {"X_ohm", Ohm(r.zin.imag())}, {"SWR", SwrValue(r.swr)}, {"power", Power(r.power)}});
    }
    json band = {{"gain_mean_dBi", Db(f.gainMean)}, {"gain_min_dBi", Db(f.gainMin)}, {"gain_max_dBi", Db(f.gainMax)},
        {"FB_median_dB", Db(f.fbMedian)}, {"FB_min_dB", Db(f.fbMin)}, {"SWR_max", SwrValue(f.swrMax)},
        {"power_min", Power(f.powerMin)}, {"power_max", Power(f.powerMax)}};
    json notches = json::array();
    for (const Notch& n : f.notches) {
        notches.push_back({{"from_MHz", Mhz(n.fromMhz)}, {"to_MHz", Mhz(n.toMhz)}, {"peak_MHz", Mhz(n.peakMhz)},
            {"SWR", SwrValue(n.swr)}});
    }
    // Gathers the names of the criteria not met; with all four flags set it prints as [].
    json failures = json::array();
    if (!v.gain)
        failures.push_back("gain");
    if (!v.swr)
        failures.push_back("SWR");
    if (!v.fb)
        failures.push_back("F/B");
    if (!v.power)
        failures.push_back("power");
    // Both branches of the gain are wrapped in json because a conditional needs one common type.
    // The default json object sorts its keys by name, so the order written here is not the order
    // in the output.
    json all = {{"inputs", inputs}, {"gain_asked_dBi", gainAsked ? json(*gainAsked) : json(nullptr)},
        {"design", design}, {"reference_ohm", d.rin}, {"sweep", sweep}, {"band", band}, {"notches", notches},
        {"criteria", DescribeCriteria()}, {"criteria_met", v.All()}, {"failures", failures}};
    return all.dump(2) + "\n";
}

std::complex<double> Reflection(std::complex<double> z, double r0)
{
    // An impedance equal to r0 gives 0, a perfect match; 100 ohm on 50 ohm gives 50 / 150 = 0.333.
    return (z - r0) / (z + r0);
}

std::complex<double> ImpedanceOfReflection(std::complex<double> s11, double r0)
{
    // The inverse of Reflection with the same r0: 0.333 on 50 ohm gives 50 * 1.333 / 0.667 = 100
    // ohm. An S11 of exactly 1, an open end, has no finite impedance.
    return r0 * (1.0 + s11) / (1.0 - s11);
}

std::string TouchstoneS1p(const std::vector<SweepRow>& rows, double referenceOhm, const std::string& comment)
{
    // The comment has to be a single line, since only its start gets the "!" that keeps a reader
    // from taking it for data.
    std::string s = "! " + comment + "\n";
    s += "! S11 of the antenna's input against R = the design's input resistance\n";
    // The resistance written must be the one passed to Reflection below, or a reader would turn
    // S11 back into other impedances.
    s += "# MHz S RI R " + kv::GeneralText(referenceOhm, 10) + "\n";
    for (const SweepRow& r : rows) {
        const std::complex<double> g = Reflection(r.zin, referenceOhm);
        s += kv::FixedText(r.mhz, 6) + " " + kv::FixedText(g.real(), 9) + " " + kv::FixedText(g.imag(), 9) + "\n";
    }
    return s;
}

namespace {

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::runtime_error TouchstoneError(int line, const std::string& why)
{
    return std::runtime_error("Touchstone line " + std::to_string(line) + ": " + why);
}

}  // namespace

MeasuredSweep ParseTouchstoneS1p(const std::string& text)
{
    MeasuredSweep sweep;
    double toMhz = 1e3;  // GHz unless the option line says otherwise
    enum class Format { RI, MA, DB } format = Format::MA;
    bool options = false;
    const auto lines = SplitLines(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const int lineNo = static_cast<int>(n) + 1;
        std::string line = lines[n];
        // A line that is all comment is left without words and skipped, but it still counts in the
        // line numbers of the error texts.
        if (const auto bang = line.find('!'); bang != std::string::npos)
            line.resize(bang);
        auto w = Words(line);
        if (w.empty())
            continue;
        if (w[0][0] == '#') {
            // Only the first option line counts (Touchstone 1.1).
            if (options)
                continue;
            options = true;
            // The mark may touch the first word or stand alone: "#MHz" loses its first character,
            // while "# MHz" loses its first word.
            if (w[0].size() > 1)
                w[0].erase(0, 1);
            else
                w.erase(w.begin());
            for (std::size_t i = 0; i < w.size(); ++i) {
                const std::string word = Upper(w[i]);
                if (word == "HZ")
                    toMhz = 1e-6;
                else if (word == "KHZ")
                    toMhz = 1e-3;
                else if (word == "MHZ")
                    toMhz = 1;
                else if (word == "GHZ")
                    toMhz = 1e3;
                else if (word == "RI")
                    format = Format::RI;
                else if (word == "MA")
                    format = Format::MA;
                else if (word == "DB")
                    format = Format::DB;
                else if (word == "S")
                    continue;
                else if (word == "R" && i + 1 < w.size()) {
                    // R takes the next word as its value and steps over it. An R at the end of the
                    // line fails the test above and ends as an unknown option.
                    const auto r = kv::TryReadDecimal(w[++i]);
                    if (!r || !(*r > 0) || !std::isfinite(*r))
                        throw TouchstoneError(lineNo, "the reference resistance is not a positive number");
                    sweep.referenceOhm = *r;
                } else if (word == "Y" || word == "Z" || word == "H" || word == "G") {
                    throw TouchstoneError(lineNo, word + " parameters; only S parameters are read");
                } else {
                    throw TouchstoneError(lineNo, "unknown option \"" + w[i].substr(0, 20) + "\"");
                }
            }
            continue;
        }
        if (w.size() != 3)
            throw TouchstoneError(lineNo, "a one-port line holds a frequency and two numbers");
        double v[3];
        for (int i = 0; i < 3; ++i) {
            const auto x = kv::TryReadDecimal(w[static_cast<std::size_t>(i)]);
            if (!x)
                throw TouchstoneError(lineNo, "\"" + w[static_cast<std::size_t>(i)].substr(0, 20) + "\" is no number");
            v[i] = *x;
        }
        MeasuredPoint p;
        // Each point is converted as it is read, with the unit in force at that line: 0.145 under
        // the default GHz becomes 145 MHz.
        p.mhz = v[0] * toMhz;
        // Written as a negated test so that a NaN is refused along with zero and negative values.
        if (!(p.mhz > 0))
            throw TouchstoneError(lineNo, "the frequency is not positive");
        const double degToRad = std::acos(-1.0) / 180;
        switch (format) {
        case Format::RI:
            p.s11 = {v[1], v[2]};
            break;
        case Format::MA:
            p.s11 = std::polar(v[1], v[2] * degToRad);
            break;
        case Format::DB:
            // Decibels of a voltage ratio, hence the 20: -20 dB is a magnitude of 0.1.
            p.s11 = std::polar(std::pow(10.0, v[1] / 20), v[2] * degToRad);
            break;
        }
        sweep.points.push_back(p);
    }
    if (sweep.points.empty())
        throw std::runtime_error("the Touchstone file holds no frequency");
    return sweep;
}

std::vector<SweepRow> MeasuredRows(const MeasuredSweep& m, double r0)
{
    std::vector<SweepRow> rows;
    for (const MeasuredPoint& p : m.points) {
        SweepRow row;
        row.mhz = p.mhz;
        // Two references are at work: the file's own gives the impedance, and r0 gives the SWR.
        // S11 = 0 in a 50 ohm file means 50 ohm, which is no match when r0 is 75. Gain, F/B and
        // power stay 0, as a one-port measurement holds none of them.
        row.zin = ImpedanceOfReflection(p.s11, m.referenceOhm);
        row.swr = Swr(row.zin, r0);
        rows.push_back(row);
    }
    // The stable sort keeps points of equal frequency in the order of the file.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.mhz < b.mhz; });
    return rows;
}

double MeasuredReferenceOhm(const MeasuredSweep& measured, std::optional<double> designRin)
{
    return designRin ? *designRin : measured.referenceOhm;
}

}  // namespace kvnec
