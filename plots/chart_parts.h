// The parts every chart of plots.h is built from: its axes over a Scale with
// the plot's own number texts, its lines, its look (the font, the colours,
// the legend at the right with each line's own pen) and its two-line title.
#pragma once

#include <QSize>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <initializer_list>

#include "plots/plot_texts.h"
#include "plots/plots.h"
#include "plots/scale.h"

namespace kvnec::chart {

// Every chart's size in a file.
inline const QSize kSize(960, 600);

// Puts `axis` over `scale`, its tick labels the program's number texts with
// the plot's separator (Qt's own label formats write C's point). Each
// category added or removed lays the axis out anew, so the ticks an axis
// already has at their places stay: a scale that grows as a sweep arrives
// mostly takes a tick or two at its end.
void SetScale(QCategoryAxis& axis, const Scale& scale, const Writer& w);

// An axis with ticks labelled at their values, in the plots' font.
QCategoryAxis* Axis();

// An axis of a chart, its title (one of the texts) and its scale.
struct AxisSetting {
    QCategoryAxis* axis;
    const char* title;
    Scale scale;
};
void SetAxes(std::initializer_list<AxisSetting> axes, const Writer& w);

// A line added to `chart` with its legend name and pen.
QLineSeries* Line(QChart& chart, const QString& name, const QColor& color, Qt::PenStyle style, double width);
void Attach(QAbstractSeries* s, QAbstractAxis* x, QAbstractAxis* y);
void HideFromLegend(QChart& chart, QAbstractSeries* s);

// The plots' look: title and legend in the plots' font and text colour, on
// white, the legend at the right with each line's own pen.
void Style(QChart& chart, const QString& title);

// The chart's title: the design on the first line, the plot on the second.
QString Title(const PlotInput& in, const QString& plot);

}  // namespace kvnec::chart
