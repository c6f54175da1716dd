/*
 * Adapts Qt rectangles and painters to the plan layout code, which supplies the mapping and the
 * shapes.
 */
#include "plots/antenna_drawing.h"

#include <QPainter>

#include "plots/shape_painter.h"

namespace kvnec {

QTransform PlanToTarget(const QRectF& target, const AntennaGeometry& g, const DrawingStyle& style)
{
    // Maps plan point (x, y) to (left + scale·x, middle − scale·y).
    const PlanTransform t = PlanToTarget(ToCanvasRect(target), g, style);
    // y up in the plan, down on the device.
    return QTransform(t.scale, 0, 0, -t.scale, t.left, t.middle);
}

void DrawAntenna(QPainter& p, const QRectF& target, const AntennaGeometry& g, const DrawingStyle& style)
{
    // Keeps the antialiasing hint from leaking into the caller's later drawing.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    PaintShapes(p, DrawingShapes(ToCanvasRect(target), g, style));
    p.restore();
}

}  // namespace kvnec
