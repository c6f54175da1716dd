// Where a pattern chart writes its rings' values ("-10 dB"), without Qt: on
// the chart's plane in radii of the outer ring (x right, y up, the centre at
// 0), 0° up and angles clockwise, as the chart draws them.
//
// A pattern is drawn in dB below its peak: the peak on the outer ring, the
// floor (-40 dB) at the centre, so the ring of -10 dB has radius 0.75:
//   OnPattern(0, 0, -40) -> (0, 1)       forward, the peak
//   OnPattern(90, -20, -40) -> (0.5, 0)
//   OnPattern(180, -50, -40) -> (0, 0)   below the floor: on it
//
// PlaceRingLabels puts each ring's label in a box just inside or just
// outside its ring, always within the outer ring (the angles' labels stand
// outside it), on no other label, and where no curve runs: all on one radial
// when one is clear for every ring, with as few as may be outside their
// rings (a reader takes those for the next ring's), the farthest from the
// curves; a ring that no radial clears with the others gets the clearest
// place of its own. Only when no place at all is clear does a label touch a
// curve, where it touches least.
#pragma once

#include <vector>

namespace kvnec {

struct PlanePoint {
    double x = 0, y = 0;
};

PlanePoint OnPattern(double angleDeg, double db, double floorDb);

// A cut as drawn: its angles (degrees, ascending, below 360) and its values
// in dB below its peak, joined in a closed curve.
struct PatternTrace {
    std::vector<double> angleDeg;
    std::vector<double> db;
};

// The points of a drawn trace, at most `spacing` radii apart along it: its
// values interpolated a degree at a time (the chart's lines join its
// samples along the rings), and each chord between those cut finer.
std::vector<PlanePoint> TracePoints(const PatternTrace& trace, double floorDb, double spacing = 0.01);

struct LabelBox {
    PlanePoint centre;
    double halfWidth = 0, halfHeight = 0;

    // The distance from `p` to the box, 0 inside it.
    double Distance(PlanePoint p) const;
};

// The boxes, one per ring in the order of `ringsDb` (each in (floorDb, 0]),
// of the sizes given (width and height in radii), clear of `curves` (the
// points of every trace drawn) by `margin` where possible.
std::vector<LabelBox> PlaceRingLabels(const std::vector<PlanePoint>& curves, const std::vector<double>& ringsDb,
    const std::vector<PlanePoint>& sizes, double floorDb, double margin = 0.01);

}  // namespace kvnec
