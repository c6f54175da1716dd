/*
 * Paints traces of reflection coefficients over a cached Smith chart grid and reports the trace
 * point near the pointer. The setters replace data and schedule a repaint; paintEvent rebuilds the
 * grid pixmap when it is null or no longer fits the widget, copies it and draws the traces on top.
 * ToWidget and FromWidget are inverses and hold the one mapping between the reflection plane and
 * the widget, which painting and pointing share.
 */
#include "check/smith_chart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "calc/number_text.h"
#include "nec/chart_values.h"
#include "nec/export.h"
#include "plots/colours.h"

namespace {

using namespace kvnec::colours;

}  // namespace

SmithChart::SmithChart(QWidget* parent)
    : QWidget(parent)
{
    // Without tracking, move events come only while a button is held, and Pointed would not follow
    // a hovering pointer.
    setMouseTracking(true);
    setMinimumSize(300, 300);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void SmithChart::SetSimulated(std::vector<Point> points)
{
    simulated_ = std::move(points);
    update();
}

void SmithChart::SetMeasured(std::vector<Point> points)
{
    measured_ = std::move(points);
    update();
}

void SmithChart::SetSwrLimit(double swr)
{
    swrLimit_ = swr;
    // The limit's circle and label are part of the cached grid, so dropping the pixmap makes the
    // next paint draw them anew.
    grid_ = QPixmap();
    update();
}

// The unit circle is centred and takes 45 % of the shorter side as its radius. Widget y grows
// downwards, hence the minus. In a 400 by 300 widget the radius is 135: gamma 1 lands at (335,
// 150) and gamma i at (200, 15).
QPointF SmithChart::ToWidget(std::complex<double> gamma) const
{
    const double radius = 0.45 * std::min(width(), height());
    return {width() / 2.0 + radius * gamma.real(), height() / 2.0 - radius * gamma.imag()};
}

std::complex<double> SmithChart::FromWidget(QPointF p) const
{
    // Must stay the same factor as in ToWidget, or the pointer would pick points away from where
    // they are drawn.
    const double radius = 0.45 * std::min(width(), height());
    return {(p.x() - width() / 2.0) / radius, (height() / 2.0 - p.y()) / radius};
}

void SmithChart::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    // The pixmap is kept in device pixels: at ratio 2, a 400 by 300 widget needs 800 by 600. A
    // move to a screen of another ratio therefore rebuilds it too.
    if (grid_.isNull() || grid_.size() != size() * ratio || grid_.devicePixelRatio() != ratio) {
        grid_ = QPixmap(size() * ratio);
        grid_.setDevicePixelRatio(ratio);
        grid_.fill(palette().color(QPalette::Window));
        QPainter g(&grid_);
        g.setRenderHint(QPainter::Antialiasing);
        // A painter on a pixmap does not take over the widget's font.
        g.setFont(font());
        DrawGrid(g);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, grid_);
    p.setRenderHint(QPainter::Antialiasing);
    auto trace = [&](const std::vector<Point>& points, const QPen& pen) {
        if (points.empty())
            return;
        QPainterPath path(ToWidget(points.front().gamma));
        for (const Point& pt : points)
            path.lineTo(ToWidget(pt.gamma));
        p.setPen(pen);
        // The previous trace leaves its dot's brush set, which would fill this path.
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.setBrush(pen.color());
        p.drawEllipse(ToWidget(points.front().gamma), 3, 3);  // the band's lowest frequency
    };
    trace(measured_, QPen(kMeasured, 1.5, Qt::DashLine));
    // Drawn second, so it lies over the measured trace where they meet.
    trace(simulated_, QPen(kSimulated, 2));
    p.setPen(Qt::black);
    p.drawText(QRectF(4, 4, width() - 8, 40), Qt::AlignLeft | Qt::AlignTop,
        QStringLiteral("Входное сопротивление, нормированное к Rвх (точка: нижняя частота)"));
}

void SmithChart::DrawGrid(QPainter& p) const
{
    const double radius = 0.45 * std::min(width(), height());
    const QPointF centre(width() / 2.0, height() / 2.0);
    auto circle = [&](kvnec::SmithCircle c) {
        p.drawEllipse(ToWidget(c.centre), c.radius * radius, c.radius * radius);
    };
    // The arcs of constant reactance clipped to the unit circle.
    p.setPen(QPen(kGrid, 1));
    QPainterPath unit;
    unit.addEllipse(centre, radius, radius);
    p.setClipPath(unit);
    for (double v : kvnec::kSmithGrid) {
        circle(kvnec::ResistanceCircle(v));
        circle(kvnec::ReactanceCircle(v));
        circle(kvnec::ReactanceCircle(-v));
    }
    // Zero reactance is a circle of infinite radius, so it is drawn as a line.
    p.drawLine(ToWidget({-1, 0}), ToWidget({1, 0}));
    // The rim and the labels reach past the unit circle and would be cut off.
    p.setClipping(false);
    p.setPen(QPen(Qt::darkGray, 1.5));
    circle({{0, 0}, 1});
    p.setPen(QPen(kGrid.darker(160)));
    for (double r : kvnec::kSmithGrid) {
        // The label stands on the real axis at (r - 1) / (r + 1): a value of 2 sits a third of the
        // radius right of the centre.
        const QPointF at = ToWidget(kvnec::Reflection({r, 0}, 1));
        p.drawText(at + QPointF(2, -3), QString::fromStdString(kv::GeneralText(r, 6, ',')));
    }
    p.setPen(QPen(kLimit, 1.5, Qt::DashLine));
    const kvnec::SmithCircle swr = kvnec::SwrCircle(swrLimit_);
    circle(swr);
    // The circle lies about the chart's centre, so this is its top; a limit of 2.5 gives a radius
    // of 1.5 / 3.5, about 0.43.
    p.drawText(ToWidget({0, swr.radius}) + QPointF(4, -4),
        QStringLiteral("КСВ %1").arg(QString::fromStdString(kv::GeneralText(swrLimit_, 6, ','))));
}

void SmithChart::mouseMoveEvent(QMouseEvent* event)
{
    const std::complex<double> at = FromWidget(event->position());
    double best = 1e9, mhz = 0;
    bool measured = false;
    for (const auto* points : {&simulated_, &measured_}) {
        for (const Point& pt : *points) {
            const double d = std::abs(pt.gamma - at);
            // Strict, with the simulated trace searched first: on a tie the simulated point is
            // reported.
            if (d < best) {
                best = d;
                mhz = pt.mhz;
                measured = points == &measured_;
            }
        }
    }
    // Measured in the reflection plane: 0.05 is 6.75 pixels when the chart's radius is 135. With
    // no points best stays at 1e9 and nothing is emitted. Nor does any signal tell that the
    // pointer has left a trace.
    if (best < 0.05)
        emit Pointed(mhz, measured);
}
