// The E- and H-plane patterns as polar charts in dB below each cut's peak,
// their rings' values written where no curve runs (ring_labels.h).
#include <QGraphicsSimpleTextItem>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPolarChart>
#include <QtCharts/QValueAxis>
#include <algorithm>

#include "nec/chart_values.h"
#include "plots/chart_parts.h"
#include "plots/colours.h"
#include "plots/plots.h"

namespace kvnec {

namespace {

using namespace chart;
using namespace colours;

// The rings' values, every 10 dB from the floor up to the peak, each
// placed anew whenever the plot's circle changes size (a window's chart is
// resized, a file's laid out): a label's size in radii of the circle is only
// known then. A polar chart's own radial labels would stand on the forward
// line, over the main lobe.
void RingLabels(QPolarChart& chart, const std::vector<PatternTrace>& traces, const Writer& w)
{
    std::vector<PlanePoint> curves;
    for (const PatternTrace& t : traces) {
        const std::vector<PlanePoint> points = TracePoints(t, kPatternFloorDb);
        curves.insert(curves.end(), points.begin(), points.end());
    }
    const std::vector<double> rings = PatternRingsDb();
    std::vector<QGraphicsSimpleTextItem*> labels;
    for (double ring : rings) {
        auto* label = new QGraphicsSimpleTextItem(w.Tr(w.text.ring).arg(w.Number(ring, 0)), &chart);
        label->setFont(PlotFont(11));
        label->setBrush(kText);
        label->setZValue(100);  // above the grid and the curves
        labels.push_back(label);
    }
    // The circle fills the plot area's shorter side, centred.
    const auto place = [curves = std::move(curves), rings, labels](const QRectF& area) {
        const double radius = std::min(area.width(), area.height()) / 2;
        if (!(radius > 1))
            return;
        std::vector<PlanePoint> sizes;
        for (const QGraphicsSimpleTextItem* label : labels) {
            const QSizeF s = label->boundingRect().size();
            sizes.push_back({s.width() / radius, s.height() / radius});
        }
        const std::vector<LabelBox> boxes = PlaceRingLabels(curves, rings, sizes, kPatternFloorDb);
        for (std::size_t k = 0; k < labels.size() && k < boxes.size(); ++k) {
            const QSizeF s = labels[k]->boundingRect().size();
            labels[k]->setPos(area.center().x() + boxes[k].centre.x * radius - s.width() / 2,
                area.center().y() - boxes[k].centre.y * radius - s.height() / 2);
        }
    };
    QObject::connect(&chart, &QChart::plotAreaChanged, &chart, place);
}

}  // namespace

QChart* PatternChart(const std::vector<PatternCut>& cuts, const QString& title, PlotLanguage language, char separator)
{
    const Writer w(language, separator);
    auto* chart = new QPolarChart;
    Style(*chart, title);
    auto* angle = new QCategoryAxis;
    angle->setRange(0, 360);
    angle->setStartValue(0);
    angle->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    angle->setLabelsFont(PlotFont(12));
    for (int a = 0; a < 360; a += 30)
        angle->append(w.Number(a, 0) + QStringLiteral("°"), a);
    // Rings from the peak (the outer ring) down to the floor (the centre).
    auto* radial = new QValueAxis;
    radial->setRange(kPatternFloorDb, 0);
    radial->setTickCount(static_cast<int>(PatternRingsDb().size()) + 1);
    radial->setLabelsVisible(false);
    chart->addAxis(angle, QPolarChart::PolarOrientationAngular);
    chart->addAxis(radial, QPolarChart::PolarOrientationRadial);
    std::vector<PatternTrace> traces;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const PatternCut& c = cuts[i];
        const double peak = PatternPeak(c);
        const QString name = c.beamwidthDeg > 0
            ? w.Tr(w.text.cut).arg(w.Number(c.mhz, 2), w.Number(peak, 2), w.Number(c.beamwidthDeg, 0))
            : w.Tr(w.text.cutWithoutLobe).arg(w.Number(c.mhz, 2), w.Number(peak, 2));
        QLineSeries* s = Line(*chart, name, kBand[i % 3], Qt::SolidLine, 2);
        const PatternTrace& t = traces.emplace_back(DrawnTrace(c));
        for (std::size_t k = 0; k < t.angleDeg.size(); ++k)
            s->append(t.angleDeg[k], t.db[k]);
        if (!t.angleDeg.empty())
            s->append(360, t.db.front());
        Attach(s, angle, radial);
    }
    RingLabels(*chart, traces, w);
    return chart;
}

QChart* PatternChart(const PlotInput& in, PatternPlane plane)
{
    const Writer w(in.language, in.separator);
    const bool e = plane == PatternPlane::E;
    return PatternChart(e ? in.patterns.ePlane : in.patterns.hPlane, Title(in, w.Tr(e ? w.text.ePlane : w.text.hPlane)),
        in.language, in.separator);
}

}  // namespace kvnec
