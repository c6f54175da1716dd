#include "plots/antenna_drawing.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include "calc/number_text.h"
#include "plots/plots.h"

namespace kvnec {

namespace {

const QColor kInk(0x20, 0x20, 0x20);
const QColor kFeed(0x1a, 0x8a, 0x2e);

QString Mm(double value, int decimals)
{
    return QString::fromStdString(kv::FixedText(value, decimals, {.separator = ','}));
}

// The lines written right of the feed, top to bottom.
QStringList FeedLabels(const AntennaGeometry& g)
{
    return {QStringLiteral("точка питания"), QStringLiteral("D = %1 мм").arg(Mm(g.spacingMm, 2)),
        QStringLiteral("зазор %1 мм, d = %2 мм").arg(Mm(g.gapMm, 2), Mm(g.tubeDiameterMm, 1))};
}

// Where the feed's lines start, right of the feed point.
double FeedLabelsOffset(const DrawingStyle& style)
{
    return style.fontPx * 2.3;
}

// Room around the plan for the labels, in the device's pixels: the numbers
// above, the length's dimension below, the feed's lines to the right (as
// wide as the widest of them).
struct Margins {
    double left, top, right, bottom;
};

Margins RoomFor(const DrawingStyle& style, const AntennaGeometry& g)
{
    const double line = style.fontPx * 1.4;
    if (!style.dimensions)
        return {line * 1.8, line * 1.5, line, line};
    const QFontMetricsF metrics(PlotFont(style.fontPx));
    double widest = 0;
    for (const QString& text : FeedLabels(g))
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return {line * 1.8, line * 1.5, FeedLabelsOffset(style) + widest + style.fontPx * 0.5, line * 3};
}

// A dimension line from a to b (device pixels) with arrow heads and its text
// centred beside it.
void DrawDimension(QPainter& p, QPointF a, QPointF b, const QString& text, const DrawingStyle& style, bool textBelow)
{
    p.drawLine(a, b);
    const QLineF line(a, b);
    const double head = style.fontPx * 0.6;
    for (const auto& [tip, angle] : {std::pair{a, line.angle()}, std::pair{b, line.angle() + 180}}) {
        QLineF wing = QLineF::fromPolar(head, angle + 20).translated(tip);
        QLineF wing2 = QLineF::fromPolar(head, angle - 20).translated(tip);
        p.drawLine(wing);
        p.drawLine(wing2);
    }
    const QFontMetricsF metrics(p.font());
    const QPointF middle = (a + b) / 2;
    const double width = metrics.horizontalAdvance(text);
    const double y = textBelow ? middle.y() + metrics.ascent() + style.fontPx * 0.2 : middle.y() - style.fontPx * 0.3;
    p.drawText(QPointF(middle.x() - width / 2, y), text);
}

}  // namespace

QColor TubeColour(int tube)
{
    return tube == 1 ? QColor(0x1f, 0x5f, 0xb4) : QColor(0xc0, 0x39, 0x2b);
}

QTransform PlanToTarget(const QRectF& target, const AntennaGeometry& g, const DrawingStyle& style)
{
    const Margins m = RoomFor(style, g);
    const double width = std::max(target.width() - m.left - m.right, 1.0);
    const double height = std::max(target.height() - m.top - m.bottom, 1.0);
    const double planWidth = std::max(g.lengthMm, 1e-3);
    const double planHeight = 2 * std::max(g.HalfWidthMm(), 1e-3);
    const double scale = std::min(width / planWidth, height / planHeight);
    const double left = target.left() + m.left + (width - planWidth * scale) / 2;
    const double middle = target.top() + m.top + height / 2;
    // y up in the plan, down on the device.
    return QTransform(scale, 0, 0, -scale, left, middle);
}

void DrawAntenna(QPainter& p, const QRectF& target, const AntennaGeometry& g, const DrawingStyle& style)
{
    const QTransform t = PlanToTarget(target, g, style);
    const double scale = t.m11();
    const auto at = [&](PlanPoint q) { return t.map(QPointF(q.x, q.y)); };
    const double line = style.linePx;

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(PlotFont(style.fontPx));
    const QFontMetricsF metrics(p.font());

    // The tubes, their true width (at least two lines thick).
    for (const SheetTube& tube : g.tubes) {
        const double thick = std::max(g.tubeDiameterMm * scale, 2 * line);
        const QPointF a = at(tube.line.a), b = at(tube.line.b);
        QColor fill = TubeColour(tube.number);
        fill.setAlpha(70);
        p.setPen(QPen(TubeColour(tube.number), line));
        p.setBrush(fill);
        p.drawRect(QRectF(a.x(), a.y() - thick / 2, b.x() - a.x(), thick));
    }

    // The arms in their tube's colour, then the dipole's number by its upper tip.
    for (const SheetDipole& d : g.dipoles) {
        for (const SheetArm& arm : d.arms) {
            QPen pen(TubeColour(arm.tube), std::max(g.armDiameterMm * scale, 1.5 * line));
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            p.drawLine(at(arm.wire.a), at(arm.wire.b));
        }
        p.setPen(kInk);
        const QString number = QString::number(d.number);
        const QPointF tip = at({d.positionMm, d.armMm});
        p.drawText(QPointF(tip.x() - metrics.horizontalAdvance(number) / 2, tip.y() - style.fontPx * 0.35), number);
    }

    // The rear short and the feed's crossing between the tubes, the feed point.
    p.setPen(QPen(kInk, 2.5 * line, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(at(g.rearShort.a), at(g.rearShort.b));
    p.setPen(QPen(kFeed, 2 * line, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(at(g.feedCrossing.a), at(g.feedCrossing.b));
    const QPointF feed = at(g.feedPoint);
    p.setBrush(kFeed);
    p.drawEllipse(feed, 2.5 * line + 1, 2.5 * line + 1);
    p.setBrush(Qt::NoBrush);

    if (style.dimensions) {
        p.setPen(QPen(kInk, line));
        // The length, below the plan.
        // Its extension lines start clear of the lowest arm tips.
        const double tips = at({0, -g.HalfWidthMm()}).y();
        const double below = tips + style.fontPx * 1.2;
        const QPointF a(at({0, 0}).x(), below), b(at({g.lengthMm, 0}).x(), below);
        for (const QPointF& end : {a, b})
            p.drawLine(QPointF(end.x(), tips + style.fontPx * 0.3), QPointF(end.x(), below + style.fontPx * 0.4));
        DrawDimension(p, a, b, QStringLiteral("L = %1 мм").arg(Mm(g.lengthMm, 1)), style, true);

        // The spacing, right of the feed: too small to dimension between the
        // tubes at this scale, so named beside them.
        const double x = feed.x() + style.fontPx * 1.5;
        const QPointF top = at({g.lengthMm, g.tubes[0].y}), bottom = at({g.lengthMm, g.tubes[1].y});
        p.drawLine(QPointF(feed.x(), top.y()), QPointF(x + style.fontPx * 0.5, top.y()));
        p.drawLine(QPointF(feed.x(), bottom.y()), QPointF(x + style.fontPx * 0.5, bottom.y()));
        p.drawLine(QPointF(x, top.y()), QPointF(x, bottom.y()));
        const double textX = feed.x() + FeedLabelsOffset(style);
        const double textY = feed.y() - style.fontPx * 0.3;
        const QStringList labels = FeedLabels(g);
        p.drawText(QPointF(textX, textY), labels[1]);
        p.drawText(QPointF(textX, textY + style.fontPx * 1.2), labels[2]);
        p.setPen(kFeed);
        p.drawText(QPointF(textX, textY - style.fontPx * 1.3), labels[0]);
        p.setPen(kInk);
        const QPointF rear = at({0, g.tubes[0].y});
        const QString shortLabel = QStringLiteral("КЗ");
        p.drawText(QPointF(rear.x() - metrics.horizontalAdvance(shortLabel) - style.fontPx * 0.4,
                       feed.y() + metrics.ascent() / 2),
            shortLabel);
    }
    p.restore();
}

}  // namespace kvnec
