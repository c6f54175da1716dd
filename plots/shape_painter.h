// The shapes of nec/sheet_layout.h painted with Qt: the antenna's drawing on
// a screen or an image, the build sheet's pages in a PDF or an SVG.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <vector>

#include "nec/sheet_layout.h"

class QPainter;

namespace kvnec {

QColor ToQColor(Rgba colour);
QRectF ToQRectF(const CanvasRect& rect);
CanvasRect ToCanvasRect(const QRectF& rect);

// Paints `shapes`, their coordinates and sizes multiplied by `scale` (the
// device's units per the shapes' unit), the texts in PlotFont at the size
// in the device's units rounded to whole pixels.
void PaintShapes(QPainter& painter, const std::vector<Shape>& shapes, double scale = 1);

}  // namespace kvnec
