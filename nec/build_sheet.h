// What a person needs to build a design: the antenna's plan in millimetres,
// the cut list and the tolerances of the design.
//
// The plan is the wire model seen across the dipoles' plane: x runs along
// the boom from dipole 1 (the largest, at the rear short) to dipole N (the
// feed), y across it. The two tubes run along x; in the model they lie one
// behind the other (D apart along the line of sight), so the plan spreads
// their centre lines to y = +D/2 (tube 1, the model's first conductor) and
// y = -D/2 (tube 2), true to scale. Every arm runs from its tube's centre
// line to its tip at y = +l or y = -l, as the model's arms run from the
// boom's axis: tip to tip a dipole spans 2 l.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "nec/deck.h"
#include "nec/design.h"
#include "nec/printout.h"

namespace kvnec {

struct PlanPoint {
    double x = 0;  // mm along the boom from dipole 1
    double y = 0;  // mm across it
};

struct PlanSegment {
    PlanPoint a, b;
};

struct SheetTube {
    int number = 0;    // 1 or 2
    double y = 0;      // centre line in the plan, mm
    PlanSegment line;  // from the rear short to the feed
    double lengthMm = 0;
};

struct SheetArm {
    int tube = 0;      // the tube that carries it: 1 or 2
    int side = 0;      // +1: its tip at y = +l; -1: at y = -l
    PlanSegment wire;  // from its tube's centre line to its tip
};

struct SheetDipole {
    int number = 0;                // 1 (largest) .. N
    double positionMm = 0;         // from dipole 1 along the boom
    double armMm = 0;              // l_k, from the boom's axis to the tip
    double tipToTipMm = 0;         // 2 l_k
    std::array<SheetArm, 2> arms;  // on tube 1, on tube 2
};

struct AntennaGeometry {
    double tubeDiameterMm = 0;  // d
    double armDiameterMm = 0;   // 2 a, the dipoles' tubes or rods
    double spacingMm = 0;       // D, centre to centre
    double gapMm = 0;           // D - d, the clear gap between the tubes
    double lengthMm = 0;        // of the tubes: dipole 1 to dipole N
    std::array<SheetTube, 2> tubes;
    std::vector<SheetDipole> dipoles;
    PlanSegment rearShort;     // tube 1 to tube 2 at dipole 1
    PlanSegment feedCrossing;  // the feed's cross-over from tube 1 to tube 2 at dipole N
    PlanPoint feedPoint;       // the middle of the crossing

    // The plan's extent, mm: x from 0 to lengthMm, y within +-halfWidthMm.
    double HalfWidthMm() const;
};

// One line of the cut list.
struct CutItem {
    std::string part;  // in Russian, e.g. "Плечо вибратора 3"
    int count = 0;
    double lengthMm = 0;
    std::string note;  // e.g. "трубки 1 и 2"
};

// How far the band moves per millimetre of error in every arm, from two
// solver sweeps of the design with all arms lengthened and shortened by
// stepMm. An edge the sweeps did not find is absent.
struct ArmTolerance {
    double stepMm = 0;
    std::optional<double> lowEdgeMhzPerMm;   // where SWR first falls to the limit
    std::optional<double> highEdgeMhzPerMm;  // where it last rises past it
    double gainDbPerMm = 0;                  // band-mean forward gain
    double swrLimit = 0;
};

struct BuildSheet {
    AntennaGeometry geometry;
    std::vector<CutItem> cutList;
    double ohmPerMmSpacing = 0;  // dW/dD at the design's D and d
    std::optional<ArmTolerance> arms;
};

// The geometry, cut list and spacing tolerance (no solver). Throws
// std::runtime_error for a design without dipoles or with D <= d.
BuildSheet MakeBuildSheet(const Design& design);

// The arms' tolerance comes from two sweeps (every arm plus and minus
// stepMm) over a band widened around the design's, so that its SWR edges lie
// inside: these are their decks, arms plus first (nec2c/evaluate.h,
// ArmToleranceFromSolver, runs them). Throws std::runtime_error when stepMm
// is not positive.
std::array<Deck, 2> ArmToleranceDecks(const Design& design, const SolverSettings& settings, double stepMm = 3);

// The tolerance from the sweeps of those two decks: each SWR edge's and the
// band-mean gain's change per mm of arm, (plus - minus) / (2 stepMm).
ArmTolerance ArmToleranceFromSweeps(const Design& design, double stepMm, const std::vector<FrequencyResult>& plus,
    const std::vector<FrequencyResult>& minus);

// The frequency (MHz) at which the sweep's SWR against `rin` first falls to
// `limit` from the low end, and the last at which it is still within it,
// each interpolated linearly between neighbouring frequencies; absent when
// the sweep starts (or ends) within the limit or never gets there.
struct SwrEdges {
    std::optional<double> low, high;
};
SwrEdges FindSwrEdges(const std::vector<FrequencyResult>& results, double rin, double limit);

}  // namespace kvnec
