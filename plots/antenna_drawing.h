// The antenna's drawing (nec/sheet_layout.h: DrawingShapes) painted with Qt,
// on the screen (plots/antenna_view.h) and in images.
#pragma once

#include <QRectF>
#include <QTransform>

#include "nec/build_sheet.h"
#include "nec/sheet_layout.h"

class QPainter;

namespace kvnec {

// The plan (mm, y up) to `target` as DrawingShapes places it.
QTransform PlanToTarget(const QRectF& target, const AntennaGeometry& geometry, const DrawingStyle& style = {});

// Draws the antenna into `target`, antialiased.
void DrawAntenna(
    QPainter& painter, const QRectF& target, const AntennaGeometry& geometry, const DrawingStyle& style = {});

}  // namespace kvnec
