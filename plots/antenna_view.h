// The antenna's drawing in a window: zoom with the wheel or + and -, back to
// the whole antenna with 0, pan by dragging.
#pragma once

#include <QPointF>
#include <QTransform>
#include <QWidget>

#include "nec/build_sheet.h"
#include "plots/antenna_drawing.h"

namespace kvnec {

class AntennaView final : public QWidget {
    Q_OBJECT
public:
    explicit AntennaView(QWidget* parent = nullptr);

    void SetGeometry(const AntennaGeometry& geometry);
    const AntennaGeometry& Geometry() const { return geometry_; }

    double Zoom() const { return zoom_; }
    // The plan (mm) to this widget's pixels as now zoomed and panned.
    QTransform PlanTransform() const;
    // Zooms by `factor` keeping the point `anchor` (widget pixels) in place.
    void ZoomAt(double factor, QPointF anchor);
    void ShowWhole();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF DrawingRect() const;
    DrawingStyle Style() const;

    AntennaGeometry geometry_;
    bool hasGeometry_ = false;
    double zoom_ = 1;
    QPointF pan_;
    QPointF dragFrom_;
    bool dragging_ = false;
};

}  // namespace kvnec
