/*
 * Paints the antenna's plan in a widget and turns wheel, keys and dragging into a zoom factor and
 * a pan offset in pixels. DrawingRect combines the two into one rect, which goes to DrawAntenna
 * for painting and to PlanToTarget for the plan-to-pixel transform, so both must get the same
 * geometry and style. Input handlers change this state and ask for a repaint.
 */
#include "plots/antenna_view.h"

#include <algorithm>
#include <cmath>

#include <QFontInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "plots/antenna_drawing.h"

namespace kvnec {

namespace {

constexpr double kZoomStep = 1.25;
constexpr double kZoomMin = 0.5;
constexpr double kZoomMax = 200;

}  // namespace

AntennaView::AntennaView(QWidget* parent)
    : QWidget(parent)
{
    // Without a focus policy the widget would get no key events; this one takes focus by click,
    // Tab and wheel.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(320, 200);
    setToolTip(QStringLiteral("Колесо мыши или + и − — масштаб, 0 — вся антенна, перетаскивание — сдвиг"));
    setCursor(Qt::OpenHandCursor);
}

void AntennaView::SetGeometry(const AntennaGeometry& geometry)
{
    geometry_ = geometry;
    hasGeometry_ = true;
    ShowWhole();
}

void AntennaView::ShowWhole()
{
    zoom_ = 1;
    pan_ = {};
    update();
}

QRectF AntennaView::DrawingRect() const
{
    // The whole antenna fits the widget at zoom 1; zooming grows the rect
    // about the widget's centre, panning moves it.
    const QRectF whole = QRectF(rect()).adjusted(8, 8, -8, -8);
    const QPointF centre = whole.center();
    // At 320 by 200 pixels the margins leave 304 by 184; zoom 1.25 makes that 380 by 230, still
    // centred on the widget plus the pan.
    QRectF zoomed(0, 0, whole.width() * zoom_, whole.height() * zoom_);
    zoomed.moveCenter(centre + pan_);
    return zoomed;
}

DrawingStyle AntennaView::Style() const
{
    DrawingStyle style;
    // A font set in points reports -1 as its own pixel size, so the resolved font is asked.
    style.fontSize = QFontInfo(font()).pixelSize();
    return style;
}

QTransform AntennaView::PlanTransform() const
{
    return PlanToTarget(DrawingRect(), geometry_, Style());
}

void AntennaView::ZoomAt(double factor, QPointF anchor)
{
    // The plan point under `anchor` stays there: a pan moves the drawing
    // without changing its scale, so the new zoom's offset is made up by it.
    const QPointF planPoint = PlanTransform().inverted().map(anchor);
    // At a limit the zoom stays as it was, so the correction below comes to zero and the drawing
    // does not creep.
    zoom_ = std::clamp(zoom_ * factor, kZoomMin, kZoomMax);
    pan_ += anchor - PlanTransform().map(planPoint);
    update();
}

void AntennaView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!hasGeometry_) {
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Нет расчёта"));
        return;
    }
    DrawAntenna(p, DrawingRect(), geometry_, Style());
}

void AntennaView::wheelEvent(QWheelEvent* event)
{
    // One notch of a common wheel is 120; finer devices send parts of it, so 60 is half a step, a
    // factor of about 1.12.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        ZoomAt(std::pow(kZoomStep, steps), event->position());
    event->accept();
}

void AntennaView::keyPressEvent(QKeyEvent* event)
{
    const QPointF centre = QRectF(rect()).center();
    switch (event->key()) {
    case Qt::Key_Plus:
    // The equals key often shares a key with plus, so zooming in works without Shift.
    case Qt::Key_Equal:
        ZoomAt(kZoomStep, centre);
        break;
    case Qt::Key_Minus:
        ZoomAt(1 / kZoomStep, centre);
        break;
    case Qt::Key_0:
        ShowWhole();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void AntennaView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    dragging_ = true;
    dragFrom_ = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void AntennaView::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return QWidget::mouseMoveEvent(event);
    pan_ += event->position() - dragFrom_;
    // Moving the start along makes each event add just its own step to the pan.
    dragFrom_ = event->position();
    update();
}

void AntennaView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        setCursor(Qt::OpenHandCursor);
    }
    QWidget::mouseReleaseEvent(event);
}

}  // namespace kvnec
