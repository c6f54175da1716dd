// The antenna drawn to scale from its plan (nec/build_sheet.h): both
// tubes, every dipole numbered with its arms on alternating tubes, the rear
// short, the feed's crossing and feed point, and the length and the tube
// spacing dimensioned. The same drawing goes on the screen, the PDF and the
// SVG build sheet.
#pragma once

#include <QRectF>
#include <QTransform>

#include "nec/build_sheet.h"

class QPainter;

namespace kvnec {

struct DrawingStyle {
    int fontPx = 11;    // labels, in the device's pixels
    double linePx = 1;  // thinnest line, in the device's pixels
    bool dimensions = true;
};

// The plan (mm, y up) to `target` at one scale for both axes, the design
// centred, with room around it for the numbers and the dimensions.
QTransform PlanToTarget(const QRectF& target, const AntennaGeometry& geometry, const DrawingStyle& style = {});

// Draws the antenna into `target` at PlanToTarget's scale.
void DrawAntenna(
    QPainter& painter, const QRectF& target, const AntennaGeometry& geometry, const DrawingStyle& style = {});

// The drawing's colours: each tube and its arms share one, so the
// alternation shows at a glance.
QColor TubeColour(int tube);

}  // namespace kvnec
