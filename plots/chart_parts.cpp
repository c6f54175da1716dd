/*
 * Builds and updates the pieces the charts share: axes with their ticks, lines, legend and title.
 * An axis or line starts here unattached; the caller adds the axes to the chart, and only then can
 * Attach bind a series to them. SetAxes may be called again for new data and leaves alone the
 * titles and ticks that still fit.
 */
#include "plots/chart_parts.h"

#include <QtCharts/QLegendMarker>

#include "plots/colours.h"

namespace kvnec::chart {

void SetScale(QCategoryAxis& axis, const Scale& scale, const Writer& w)
{
    QStringList labels;
    const std::vector<double> ticks = scale.Ticks();
    for (double t : ticks)
        labels << w.Number(t, scale.Decimals());
    // Ticks are kept up to the first whose label or value differs. Going from 1, 2, 3 to 1, 2, 3,
    // 4 keeps three and appends one; a change in decimals alters the labels and replaces them all.
    const QStringList old = axis.categoriesLabels();
    qsizetype kept = 0;
    while (kept < old.size() && kept < labels.size() && old[kept] == labels[kept] &&
        axis.endValue(old[kept]) == ticks[static_cast<std::size_t>(kept)])
        ++kept;
    // From the last, so that no category is widened over a removed one.
    for (qsizetype i = old.size() - 1; i >= kept; --i)
        axis.remove(old[i]);
    if (axis.min() != scale.lo || axis.max() != scale.hi)
        axis.setRange(scale.lo, scale.hi);
    if (axis.startValue() != scale.lo)
        axis.setStartValue(scale.lo);
    // The axis ignores a label it already has and a value not above its last one, so outdated
    // categories must be gone by now.
    for (qsizetype i = kept; i < labels.size(); ++i)
        axis.append(labels[i], ticks[static_cast<std::size_t>(i)]);
}

QCategoryAxis* Axis()
{
    auto* a = new QCategoryAxis;
    a->setTitleFont(PlotFont(12, true));
    a->setLabelsFont(PlotFont(12));
    // By default a category's label stands in the middle of its range, not at the tick.
    a->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    return a;
}

void SetAxes(std::initializer_list<AxisSetting> axes, const Writer& w)
{
    for (const AxisSetting& a : axes) {
        if (const QString title = w.Tr(a.title); a.axis->titleText() != title)
            a.axis->setTitleText(title);
        SetScale(*a.axis, a.scale, w);
    }
}

QLineSeries* Line(QChart& chart, const QString& name, const QColor& color, Qt::PenStyle style, double width)
{
    auto* s = new QLineSeries;
    s->setName(name);
    s->setPen(QPen(color, width, style));
    chart.addSeries(s);
    return s;
}

void Attach(QAbstractSeries* s, QAbstractAxis* x, QAbstractAxis* y)
{
    // The series must already be in the chart. The order matters too: SetLines in the frequency
    // chart reads the second attached axis as the line's y axis.
    s->attachAxis(x);
    s->attachAxis(y);
}

void HideFromLegend(QChart& chart, QAbstractSeries* s)
{
    // Markers exist only for a series already added to the chart.
    for (QLegendMarker* m : chart.legend()->markers(s))
        m->setVisible(false);
}

void Style(QChart& chart, const QString& title)
{
    chart.setTitle(title);
    chart.setTitleFont(PlotFont(13));
    chart.setTitleBrush(colours::kText);
    chart.setBackgroundBrush(Qt::white);
    chart.legend()->setAlignment(Qt::AlignRight);
    chart.legend()->setFont(PlotFont(12));
    chart.legend()->setLabelColor(colours::kText);
    // A line's own pen in the legend, so that dashes tell the limits apart.
    chart.legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
}

QString Title(const PlotInput& in, const QString& plot)
{
    // The chart shows its title as rich text, so the design's name is escaped to keep characters
    // such as an ampersand literal; the plot's text goes in as it is.
    return QString::fromStdString(in.title).toHtmlEscaped() + QStringLiteral("<br>") + plot;
}

}  // namespace kvnec::chart
