/*
 * Turns the printed pattern tables into E- and H-plane cuts with their beamwidths.
 * ParsePatternCuts walks the text line by line, gathers samples into one table and hands each
 * finished table to ToCut, which maps it to angles from +X and calls HalfPowerBeamwidth. The
 * position of a table within its frequency block alone decides its plane. PatternFrequencies
 * stands apart and gives the frequencies from a design's wavelength limits.
 */
#include "nec/pattern.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "calc/number_text.h"
#include "nec/printout.h"
#include "nec/report.h"

namespace kvnec {

namespace {

// std::fmod keeps the sign of its first argument, so negative angles need a full turn added: -30
// becomes 330.
double Wrap(double deg)
{
    deg = std::fmod(deg, 360.0);
    return deg < 0 ? deg + 360.0 : deg;
}

PatternCut ToCut(double mhz, const std::vector<PatternSample>& samples, bool ePlane)
{
    std::map<double, double> byAngle;  // sorted, duplicates (the poles) merged
    for (const PatternSample& s : samples) {
        double a = 0;
        if (ePlane) {
            // phi 0: direction (sin theta, 0, cos theta), 90 - theta from +X
            // toward +Z; phi 180: the mirror half, 90 + theta.
            a = std::fabs(s.phiDeg) < 1e-6 ? 90.0 - s.thetaDeg : 90.0 + s.thetaDeg;
        } else {
            a = s.phiDeg;
        }
        // In the E plane theta 120 gives -30, so 330, at phi 0 and 210 at phi 180. Theta 0 gives
        // 90 from both halves. Rounding to a millionth of a degree makes such twins one key; the
        // later sample wins.
        byAngle[std::round(Wrap(a) * 1e6) / 1e6] = s.totalDbi;
    }
    PatternCut cut;
    cut.mhz = mhz;
    for (const auto& [a, g] : byAngle) {
        cut.angleDeg.push_back(a);
        cut.gainDbi.push_back(g);
    }
    cut.beamwidthDeg = HalfPowerBeamwidth(cut.angleDeg, cut.gainDbi);
    return cut;
}

}  // namespace

double HalfPowerBeamwidth(const std::vector<double>& angleDeg, const std::vector<double>& gainDbi)
{
    const std::size_t n = angleDeg.size();
    // The walk starts from the gain at 0 degrees, so a cut whose first angle is not 0 has no
    // reference and yields 0.
    if (n < 3 || gainDbi.size() != n || std::fabs(angleDeg[0]) > 1e-9)
        return 0;
    const double limit = gainDbi[0] - 3.0;
    // Walks from 0 degrees one way (step +1) or the other (-1) and returns
    // how far the half-power point lies, or -1 when it is never reached.
    auto side = [&](int step) -> double {
        double prevAngle = 0, prevGain = gainDbi[0];
        for (std::size_t k = 1; k < n; ++k) {
            const std::size_t i = step > 0 ? k : n - k;
            const double angle = step > 0 ? angleDeg[i] : 360.0 - angleDeg[i];
            if (angle > 180.0 + 1e-9)
                break;
            if (gainDbi[i] <= limit) {
                // The previous gain is above the limit and this one is not, so the divisor is
                // positive. With 10 dBi at 0, 8 at 20 and 6 at 22 degrees the limit is 7 and the
                // result 20 + 2 * 1 / 2 = 21.
                return prevAngle + (angle - prevAngle) * (prevGain - limit) / (prevGain - gainDbi[i]);
            }
            prevAngle = angle;
            prevGain = gainDbi[i];
        }
        return -1;
    };
    const double up = side(+1), down = side(-1);
    return up < 0 || down < 0 ? 0 : up + down;
}

PatternCuts ParsePatternCuts(const std::string& text)
{
    PatternCuts cuts;
    double mhz = 0;
    int tablesInBlock = 0;
    std::vector<PatternSample> table;
    bool inTable = false;
    // Does nothing outside a table, so headings, trailing lines and the end of the text can all
    // call it. Tables after a block's second are counted but dropped.
    auto finishTable = [&] {
        if (!inTable)
            return;
        inTable = false;
        if (table.empty())
            throw std::runtime_error("nec2c printed an empty pattern table");
        if (tablesInBlock == 0)
            cuts.ePlane.push_back(ToCut(mhz, table, true));
        if (tablesInBlock == 1)
            cuts.hPlane.push_back(ToCut(mhz, table, false));
        ++tablesInBlock;
        table.clear();
    };
    auto finishBlock = [&] {
        if (mhz > 0 && tablesInBlock < 2) {
            throw std::runtime_error(
                "nec2c printed no E- and H-plane cut at " + kv::GeneralText(mhz, 6, PrintedSeparator()) + " MHz");
        }
    };
    for (std::string& line : SplitLines(text)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (const auto heading = ReadFrequencyHeading(line)) {
            // The open table must be closed before the block is checked and before mhz changes, or
            // it would be missed or filed under the next frequency.
            finishTable();
            finishBlock();
            mhz = *heading;
            tablesInBlock = 0;
            continue;
        }
        if (IsPatternHeading(line)) {
            finishTable();
            inTable = true;
            continue;
        }
        if (inTable) {
            if (const auto sample = ReadPatternLine(line)) {
                table.push_back(*sample);
            } else if (!table.empty()) {
                // Column headings come before the first sample and leave the table open; the first
                // other line after a sample closes it.
                finishTable();
            }
        }
    }
    finishTable();
    finishBlock();
    if (cuts.ePlane.empty())
        throw std::runtime_error("nec2c printed no pattern");
    return cuts;
}

std::vector<double> PatternFrequencies(const Design& design)
{
    const double f0 = kSpeedOfLight / design.lambdaMax;
    const double f1 = kSpeedOfLight / design.lambdaMin;
    return {f0, std::sqrt(f0 * f1), f1};
}

}  // namespace kvnec
