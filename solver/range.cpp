#include "solver/range.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <stdexcept>

#include "calc/design_table.h"
#include "calc/numbers.h"
#include "output/files.h"
#include "solver/criteria.h"
#include "solver/design.h"
#include "solver/evaluate.h"
#include "solver/table.h"
#include "solver/table_dir.h"

namespace kvnec {

namespace {

double Read(const std::string& text, const char* what)
{
    long double v = 0;
    if (!kv::TryParseNumber(kv::ReplaceAll(text, ",", "."), '.', v)) {
        throw std::runtime_error(std::string(what) + ": '" + text + "' is not a number");
    }
    return static_cast<double>(v);
}

}  // namespace

GainRange FindGainRange(const std::string& a, const std::string& lambdaMin, const std::string& lambdaMax,
                        const std::string& tableFile)
{
    const double av = Read(a, "a"), l1 = Read(lambdaMin, "lambda_min"), l2 = Read(lambdaMax, "lambda_max");
    if (!(av > 0) || !(l1 > 0) || !(l2 > 0)) throw std::runtime_error("a and the wavelengths must be positive");
    TableDir table(tableFile);
    // Rвх and d only matter after the gain check; d is wide enough for any a.
    const Inputs probe{a, "75", "-1000000", lambdaMin, lambdaMax, InputText(4 * av + 1, 4)};
    GainRange r;
    try {
        Calculate(probe, table.dir);
        throw std::runtime_error("the table accepted a gain of -1000000 dB");
    } catch (const std::runtime_error& e) {
        r.message = e.what();
    }
    // "Попробуйте выбрать КУ в пределах G_0 - G_7 дБ", with the lines as the
    // program normalised them (decimal point).
    const std::string lead = "Попробуйте выбрать КУ в пределах ";
    const auto dash = r.message.rfind(" - ");
    const auto unit = r.message.rfind(" дБ");
    if (r.message.rfind(lead, 0) != 0 || dash == std::string::npos || unit == std::string::npos || unit < dash) {
        throw std::runtime_error(r.message);
    }
    r.low = r.message.substr(lead.size(), dash - lead.size());
    r.high = r.message.substr(dash + 3, unit - dash - 3);
    const auto lines = kv::ReadDesignTableFile(table.File());
    namespace layout = kv::layout;
    for (int b = 0; b < layout::kBlocks; ++b) {
        if (kv::ReplaceAll(BlockLine(lines, b, layout::kBreakpoints), ",", ".") == r.low &&
            kv::ReplaceAll(BlockLine(lines, b, layout::kBreakpoints + layout::kSegments - 1), ",", ".") == r.high) {
            r.key = static_cast<int>(Read(BlockLine(lines, b, layout::kKey), "block key"));
            break;
        }
    }
    // The program's estimate sqrt(lambda_min * 37500 * lambda_max) / a is
    // the same formula as the radius for a given estimate.
    r.slenderness = RadiusForSlenderness(av, l1, l2);
    return r;
}

int RunRange(const std::string& a, const std::string& lambdaMin, const std::string& lambdaMax,
             const std::string& tableFile, std::ostream& out)
{
    const GainRange r = FindGainRange(a, lambdaMin, lambdaMax, tableFile);
    const double l1 = Read(lambdaMin, "lambda_min"), l2 = Read(lambdaMax, "lambda_max");
    const double ratio = std::fmax(l1, l2) / std::fmin(l1, l2);
    const PromiseDomain& d = kPromiseDomain;
    char buf[512];
    out << "table: " << tableFile << "\n";
    std::snprintf(buf, sizeof buf, "dipole radius a %s mm, band %s .. %s m (lambda_max / lambda_min %.2f)\n",
                  a.c_str(), lambdaMin.c_str(), lambdaMax.c_str(), ratio);
    out << buf;
    std::snprintf(buf, sizeof buf, "slenderness estimate %.0f: the program uses the block of key %d\n", r.slenderness,
                  r.key);
    out << buf;
    out << "gain you may ask for: " << r.low << " to " << r.high << " dB\n";
    out << "  (band-mean forward gain in dBi, free space; the program says for any other gain: \"" << r.message
        << "\")\n";
    std::snprintf(buf, sizeof buf,
                  "promise, for Rвх %g to %g ohm: %s (checked with nec2c at %d frequencies)\n", d.rinLow, d.rinHigh,
                  DescribeCriteria().c_str(), kPromise.denseFrequencies);
    out << buf;
    if (ratio < d.ratioLow - 1e-9 || ratio > d.ratioHigh + 1e-9) {
        std::snprintf(buf, sizeof buf, "warning: the band ratio %.2f lies outside %g to %g, where the promise is made\n",
                      ratio, d.ratioLow, d.ratioHigh);
        out << buf;
    }
    if (r.key > 0) {
        const double low = r.key * d.slendernessLow, high = r.key * d.slendernessHigh;
        if (r.slenderness < low * (1 - 1e-9) || r.slenderness > high * (1 + 1e-9)) {
            std::snprintf(buf, sizeof buf,
                          "warning: the slenderness estimate %.0f lies outside %g to %g, where the promise is made "
                          "for this block\n",
                          r.slenderness, low, high);
            out << buf;
        }
    }
    out << "notes: narrow mismatch notches (SWR above " << kPromise.swrLimit
        << " on about 1 % of the band) can occur in the lower part of the band; outside Rвх 50 to 75 ohm the gain "
           "falls short (see README)\n";
    return 0;
}

}  // namespace kvnec
