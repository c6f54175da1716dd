/*
 * Works out a build plan from a design by plain arithmetic, and the arms' tolerance from two
 * solver sweeps that are run elsewhere. MakeBuildSheet needs no sweep and leaves the sheet's arms
 * unset. For the tolerance, ArmToleranceDecks writes one deck with longer arms and one with
 * shorter; their results go to ArmToleranceFromSweeps in that same order and with the same stepMm,
 * or the slopes come out wrong. There FindSwrEdges and BandMeanGain reduce each sweep to a few
 * numbers, whose differences are divided by the arms' total change. Dipole positions and
 * half-lengths come in metres and leave in millimetres.
 */
#include "nec/build_sheet.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "calc/antenna_formulas.h"
#include "calc/number_text.h"
#include "calc/wire_model.h"

namespace kvnec {

namespace {

constexpr double kMmPerM = 1000;

// The tube a dipole's arm on `side` hangs on: the first conductor carries
// the arm the wire model points its way.
int TubeOfSide(int k, int side)
{
    return kv::FirstConductorArmSide(k) == side ? 1 : 2;
}

std::string DipoleName(const char* what, int k)
{
    return std::string(what) + " " + std::to_string(k);
}

// The mean forward gain over the frequencies within [lowMhz, highMhz].
double BandMeanGain(const std::vector<FrequencyResult>& results, double lowMhz, double highMhz)
{
    double sum = 0;
    int count = 0;
    // The relative margin of 1e-9 keeps a frequency that rounding has pushed just past a band end.
    // Points without a forward gain are left out of both the sum and the count.
    for (const FrequencyResult& r : results)
        if (r.mhz >= lowMhz * (1 - 1e-9) && r.mhz <= highMhz * (1 + 1e-9) && r.hasForward) {
            sum += r.forwardDbi;
            ++count;
        }
    if (count == 0)
        throw std::runtime_error("the sweep has no forward gain within the band");
    return sum / count;
}

// The design is taken by value, so the caller's stays as it was. A step of -3 mm adds -0.003 m to
// each half-length.
Design WithArmsMoved(Design design, double mm)
{
    for (Dipole& d : design.dipoles)
        d.halfLength += mm / kMmPerM;
    return design;
}

}  // namespace

double AntennaGeometry::HalfWidthMm() const
{
    // Starts from the outer edge of the tubes, so arms shorter than that cannot shrink the extent:
    // D = 20 and d = 10 give at least 15 mm.
    double half = spacingMm / 2 + tubeDiameterMm / 2;
    for (const SheetDipole& d : dipoles)
        half = std::max(half, d.armMm);
    return half;
}

BuildSheet MakeBuildSheet(const Design& design)
{
    if (design.dipoles.empty())
        throw std::runtime_error("the design has no dipoles");
    // Written as negated comparisons so that NaN in either value is rejected too.
    if (!(design.spacingMm > design.tubeMm) || !(design.tubeMm > 0))
        throw std::runtime_error("D must exceed d for a two-wire line");

    BuildSheet sheet;
    AntennaGeometry& g = sheet.geometry;
    g.tubeDiameterMm = design.tubeMm;
    g.armDiameterMm = 2 * design.radiusMm;
    g.spacingMm = design.spacingMm;
    g.gapMm = design.spacingMm - design.tubeMm;
    // Takes the last dipole's x as the length, so the dipoles must be ordered along the boom with
    // the first at x = 0, where the tubes and the rear short are drawn.
    g.lengthMm = design.dipoles.back().x * kMmPerM;

    const std::array<double, 2> tubeY = {g.spacingMm / 2, -g.spacingMm / 2};
    for (int t = 0; t < 2; ++t)
        g.tubes[t] = {t + 1, tubeY[t], {{0, tubeY[t]}, {g.lengthMm, tubeY[t]}}, g.lengthMm};

    const int n = static_cast<int>(design.dipoles.size());
    for (int k = 1; k <= n; ++k) {
        const Dipole& d = design.dipoles[k - 1];
        SheetDipole dip;
        dip.number = k;
        dip.positionMm = d.x * kMmPerM;
        dip.armMm = d.halfLength * kMmPerM;
        dip.tipToTipMm = 2 * dip.armMm;
        for (int side : {1, -1}) {
            // As long as FirstConductorArmSide gives 1 or -1, the two sides land on different
            // tubes, and both entries of dip.arms are filled, indexed by tube and not by side.
            const int tube = TubeOfSide(k, side);
            dip.arms[tube - 1] = {tube, side, {{dip.positionMm, tubeY[tube - 1]}, {dip.positionMm, side * dip.armMm}}};
        }
        g.dipoles.push_back(dip);
    }
    // The wire model's cross wires: the rear short at the largest dipole, the
    // source's wire at the smallest.
    g.rearShort = {{0, tubeY[0]}, {0, tubeY[1]}};
    g.feedCrossing = {{g.lengthMm, tubeY[0]}, {g.lengthMm, tubeY[1]}};
    g.feedPoint = {g.lengthMm, 0};

    const std::string diameter = kv::FixedText(g.tubeDiameterMm, 1, {.separator = ',', .kept = 0});
    sheet.cutList.push_back({"Трубка линии", 2, g.lengthMm, "Ø " + diameter + " мм, между вибраторами 1 и N"});
    for (const SheetDipole& dip : g.dipoles)
        sheet.cutList.push_back({DipoleName("Плечо вибратора", dip.number), 2, dip.armMm, "по одному на трубки 1 и 2"});
    sheet.cutList.push_back({"Перемычка (короткозамыкатель)", 1, g.spacingMm, "между центрами трубок"});

    sheet.ohmPerMmSpacing = kv::formulas::LineImpedanceSlope(g.spacingMm, g.tubeDiameterMm);
    return sheet;
}

SwrEdges FindSwrEdges(const std::vector<FrequencyResult>& results, double rin, double limit)
{
    SwrEdges edges;
    std::vector<double> swr;
    swr.reserve(results.size());
    for (const FrequencyResult& r : results)
        swr.push_back(Swr(r.zin, rin));
    // Where the line from (f0, s0) to (f1, s1) meets the limit.
    const auto crossing = [&](std::size_t i0, std::size_t i1) {
        const double s0 = swr[i0], s1 = swr[i1];
        // The two points lie on opposite sides of the limit, so s1 - s0 is not zero. SWR 3 at 100
        // MHz and 2 at 110 MHz with limit 2.5 give t = 0.5, so 105 MHz.
        const double t = (limit - s0) / (s1 - s0);
        return results[i0].mhz + t * (results[i1].mhz - results[i0].mhz);
    };
    const auto within = [&](double s) { return s <= limit; };
    const auto first = std::find_if(swr.begin(), swr.end(), within);
    if (first == swr.end())
        return edges;
    const auto i = static_cast<std::size_t>(first - swr.begin());
    // With i = 0 the sweep already starts within the limit, and there is no earlier point to
    // interpolate from.
    if (i > 0)
        edges.low = crossing(i - 1, i);
    const auto last = std::find_if(swr.rbegin(), swr.rend(), within);
    // The distance to rend is the index plus one: if index 3 is the last point within the limit,
    // it is 4 and j is 3. The search above found a point, so this one does too and j cannot wrap
    // below zero. Rises above the limit between i and j are ignored.
    const auto j = static_cast<std::size_t>(swr.rend() - last) - 1;
    if (j + 1 < swr.size())
        edges.high = crossing(j, j + 1);
    return edges;
}

std::array<Deck, 2> ArmToleranceDecks(const Design& design, const SolverSettings& settings, double stepMm)
{
    if (!(stepMm > 0))
        throw std::runtime_error("the arms' step must be positive");
    // A band a third wider on each side, so that the SWR edges near the
    // band's ends lie inside the sweep; the decks of both designs share it.
    constexpr double kWiden = 1.35;
    std::array<Design, 2> moved = {WithArmsMoved(design, stepMm), WithArmsMoved(design, -stepMm)};
    std::array<Deck, 2> decks;
    for (int i = 0; i < 2; ++i) {
        Design& d = moved[i];
        // Set from the original design for both copies, so the two sweeps differ only in their
        // arms. Dividing the shortest wavelength raises the top frequency: 1 to 2 m becomes about
        // 0.74 to 2.7 m.
        d.lambdaMin = design.lambdaMin / kWiden;
        d.lambdaMax = design.lambdaMax * kWiden;
        decks[i] = WriteDeck(d, settings, i == 0 ? "arms +" : "arms -");
    }
    return decks;
}

ArmTolerance ArmToleranceFromSweeps(const Design& design, double stepMm, const std::vector<FrequencyResult>& plus,
    const std::vector<FrequencyResult>& minus)
{
    ArmTolerance t;
    t.stepMm = stepMm;
    t.swrLimit = kPromise.swrLimit;
    const double span = 2 * stepMm;
    const SwrEdges plusEdges = FindSwrEdges(plus, design.rin, t.swrLimit);
    const SwrEdges minusEdges = FindSwrEdges(minus, design.rin, t.swrLimit);
    // A slope needs the edge in both sweeps. With a 3 mm step, edges at 99.4 (plus) and 100.6 MHz
    // (minus) give -1.2 / 6 = -0.2 MHz per mm.
    if (plusEdges.low && minusEdges.low)
        t.lowEdgeMhzPerMm = (*plusEdges.low - *minusEdges.low) / span;
    if (plusEdges.high && minusEdges.high)
        t.highEdgeMhzPerMm = (*plusEdges.high - *minusEdges.high) / span;
    // The gain is averaged over the design's own band, not the widened one that was swept. The
    // longest wavelength gives the lowest frequency.
    const double lowMhz = kSpeedOfLight / design.lambdaMax;
    const double highMhz = kSpeedOfLight / design.lambdaMin;
    t.gainDbPerMm = (BandMeanGain(plus, lowMhz, highMhz) - BandMeanGain(minus, lowMhz, highMhz)) / span;
    return t;
}

}  // namespace kvnec
