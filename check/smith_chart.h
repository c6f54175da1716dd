// The input impedance on a Smith chart normalised to Rвх, with the circle
// of the SWR limit. Drawn by hand with QPainter: the chart's grid is circles
// and arcs of the reflection plane, which a QChart of value axes could only
// approximate with polylines, and the whole chart is a few dozen calls. The
// grid, clipped to the unit circle, takes most of the drawing's time, so it
// is drawn once for the widget's size and then copied: the traces, redrawn
// as a sweep arrives, cost little.
#pragma once

#include <complex>
#include <functional>
#include <vector>

#include <QPixmap>
#include <QWidget>

class SmithChart : public QWidget {
    Q_OBJECT
public:
    explicit SmithChart(QWidget* parent = nullptr);

    struct Point {
        double mhz = 0;
        std::complex<double> gamma;  // reflection against Rвх
    };
    void SetSimulated(std::vector<Point> points);
    void SetMeasured(std::vector<Point> points);
    void SetSwrLimit(double swr);
    const std::vector<Point>& Simulated() const { return simulated_; }
    const std::vector<Point>& Measured() const { return measured_; }

signals:
    // The frequency of the trace point nearest the pointer.
    void Pointed(double mhz, bool measured);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void DrawGrid(QPainter& p) const;
    QPointF ToWidget(std::complex<double> gamma) const;
    std::complex<double> FromWidget(QPointF p) const;
    std::vector<Point> simulated_, measured_;
    double swrLimit_ = 2.5;
    QPixmap grid_;  // the grid and the SWR limit at the widget's size
};
