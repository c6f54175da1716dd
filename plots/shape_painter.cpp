/*
 * Draws a list of shapes on a QPainter in list order, so a later shape covers an earlier one.
 * Coordinates, pen widths and radii are multiplied by the scale here, not by a painter transform,
 * which lets the text size be rounded to whole pixels. The clip carries over from shape to shape
 * and is set again only when it changes; the painter's state is saved before the first shape and
 * restored after the last.
 */
#include "plots/shape_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <cmath>
#include <type_traits>

#include "plots/plots.h"

namespace kvnec {

namespace {

QPen PenOf(const Stroke& s, double scale)
{
    // Qt draws a pen of width 0 as a line one pixel wide, so a stroke without width needs NoPen to
    // stay unseen.
    if (s.width <= 0)
        return Qt::NoPen;
    const Qt::PenStyle style = s.dash == LineDash::Dash ? Qt::DashLine
        : s.dash == LineDash::DashDot                   ? Qt::DashDotLine
                                                        : Qt::SolidLine;
    // Qt measures dashes in pen widths, so scaling the width scales the dash pattern with it. A
    // square cap lengthens each end by half the width.
    return QPen(ToQColor(s.colour), s.width * scale, style, s.cap == LineCap::Flat ? Qt::FlatCap : Qt::SquareCap);
}

QBrush BrushOf(const std::optional<Rgba>& fill)
{
    return fill ? QBrush(ToQColor(*fill)) : QBrush(Qt::NoBrush);
}

}  // namespace

QColor ToQColor(Rgba c)
{
    return QColor(c.red, c.green, c.blue, c.alpha);
}

QRectF ToQRectF(const CanvasRect& r)
{
    return QRectF(r.x, r.y, r.width, r.height);
}

CanvasRect ToCanvasRect(const QRectF& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

void PaintShapes(QPainter& p, const std::vector<Shape>& shapes, double scale)
{
    const auto at = [scale](CanvasPoint q) { return QPointF(q.x * scale, q.y * scale); };
    p.save();
    std::optional<CanvasRect> clip;
    for (const Shape& shape : shapes) {
        // The first test settles that both clips are present or both absent, so shape.clip can be
        // read whenever clip is set.
        if (shape.clip.has_value() != clip.has_value() || (clip && ToQRectF(*clip) != ToQRectF(*shape.clip))) {
            clip = shape.clip;
            p.setClipping(clip.has_value());
            if (clip)
                p.setClipRect(QRectF(at({clip->x, clip->y}), at({clip->x + clip->width, clip->y + clip->height})));
        }
        // The branches are if constexpr because each reads fields that only its own shape type
        // has; a plain if would not compile.
        std::visit(
            [&](const auto& s) {
                using T = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<T, LineShape>) {
                    p.setPen(PenOf(s.stroke, scale));
                    p.drawLine(at(s.a), at(s.b));
                } else if constexpr (std::is_same_v<T, RectShape>) {
                    p.setPen(PenOf(s.stroke, scale));
                    p.setBrush(BrushOf(s.fill));
                    p.drawRect(
                        QRectF(at({s.rect.x, s.rect.y}), at({s.rect.x + s.rect.width, s.rect.y + s.rect.height})));
                } else if constexpr (std::is_same_v<T, CircleShape>) {
                    p.setPen(PenOf(s.stroke, scale));
                    p.setBrush(BrushOf(s.fill));
                    p.drawEllipse(at(s.centre), s.radius * scale, s.radius * scale);
                } else if constexpr (std::is_same_v<T, PolygonShape>) {
                    p.setPen(PenOf(s.stroke, scale));
                    p.setBrush(BrushOf(s.fill));
                    QPolygonF polygon;
                    for (const CanvasPoint& q : s.points)
                        polygon << at(q);
                    // drawPolygon joins the last point to the first, so the points need not repeat
                    // the start.
                    p.drawPolygon(polygon);
                } else {
                    // Any type not named above is drawn as text. A size of 3.4 at scale 2 gives
                    // 6.8, hence a font 7 pixels high.
                    p.setFont(PlotFont(static_cast<int>(std::lround(s.size * scale)), s.bold));
                    p.setPen(ToQColor(s.colour));
                    const QString text = QString::fromStdString(s.text);
                    // Measured in the font already rounded, so the width is in device units and
                    // must not be scaled again.
                    const double width = QFontMetricsF(p.font()).horizontalAdvance(text);
                    const double shift = s.anchor == TextAnchor::Middle ? width / 2
                        : s.anchor == TextAnchor::End                   ? width
                                                                        : 0;
                    // The point is the text's baseline; a text 40 wide anchored at its middle
                    // starts 20 to the left of it.
                    p.drawText(at(s.at) - QPointF(shift, 0), text);
                }
            },
            shape.what);
    }
    p.restore();
}

}  // namespace kvnec
