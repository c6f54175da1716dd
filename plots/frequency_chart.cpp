// The plots against frequency: SWR and impedance, gain and F/B, built once
// and then updated in place (FrequencyChart in plots.h).
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QLineSeries>
#include <algorithm>

#include "nec/chart_values.h"
#include "plots/chart_parts.h"
#include "plots/colours.h"
#include "plots/plots.h"

namespace kvnec {

namespace {

using namespace chart;
using namespace colours;

// A line of a frequency plot as its builder describes it: drawn against
// the frequency and `y`, in the legend when named.
struct ChartLine {
    QString name;
    QPen pen;
    QValueAxis* y = nullptr;
    QList<QPointF> points;
};

ChartLine StyledLine(const QString& name, const QColor& color, Qt::PenStyle style, double width, QValueAxis* y)
{
    return {name, QPen(color, width, style), y, {}};
}

// A horizontal line across the band `x`; its legend entry only when named.
ChartLine Level(
    const Scale& x, QValueAxis* y, double value, const QString& name, const QColor& color, Qt::PenStyle style)
{
    ChartLine s = StyledLine(name, color, style, 2, y);
    s.points = {{x.lo, value}, {x.hi, value}};
    return s;
}

// The notches within the band as dotted vertical lines at their peaks, one
// legend entry for all.
void Notches(std::vector<ChartLine>& lines, const Scale& x, const Scale& yScale, QValueAxis* y,
    const std::vector<Notch>& notches, const Writer& w)
{
    bool named = false;
    for (const Notch& n : notches) {
        if (n.peakMhz < x.lo || n.peakMhz > x.hi)
            continue;
        ChartLine s = StyledLine(named ? QString() : w.Tr(w.text.notch), kNotch, Qt::DotLine, 2, y);
        s.points = {{n.peakMhz, yScale.lo}, {n.peakMhz, yScale.hi}};
        lines.push_back(std::move(s));
        named = true;
    }
}

bool SamePoints(const QList<QPointF>& a, const QList<QPointF>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const QPointF& p, const QPointF& q) { return p.x() == q.x() && p.y() == q.y(); });
}

// Makes the chart's lines those described, in their order: a line already
// drawn with that pen and name against that axis takes the new points in
// place; from the first that differs on, the chart's lines are replaced. A
// renamed line is replaced too: Qt sizes a renamed line's legend marker
// anew, narrower than a new line's, so renaming it in place would draw the
// legend otherwise than a new chart does.
void SetLines(QChart& chart, QValueAxis* x, const std::vector<ChartLine>& lines)
{
    const QList<QAbstractSeries*> drawn = chart.series();
    std::size_t kept = 0;
    for (; kept < lines.size() && kept < static_cast<std::size_t>(drawn.size()); ++kept) {
        auto* s = static_cast<QLineSeries*>(drawn[static_cast<qsizetype>(kept)]);
        const ChartLine& line = lines[kept];
        if (s->pen() != line.pen || s->attachedAxes().value(1) != line.y || s->name() != line.name)
            break;
    }
    for (qsizetype i = drawn.size() - 1; i >= static_cast<qsizetype>(kept); --i) {
        chart.removeSeries(drawn[i]);
        delete drawn[i];
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ChartLine& line = lines[i];
        if (i < kept) {
            auto* s = static_cast<QLineSeries*>(drawn[static_cast<qsizetype>(i)]);
            if (!SamePoints(s->points(), line.points))
                s->replace(line.points);
            continue;
        }
        auto* s = new QLineSeries;
        s->setName(line.name);
        s->setPen(line.pen);
        chart.addSeries(s);
        s->append(line.points);
        Attach(s, x, line.y);
        if (line.name.isEmpty())
            HideFromLegend(chart, s);
    }
}

// follows and one on the right.
void AddAxes(QChart& chart, QValueAxis* x, QValueAxis* left, QValueAxis* right)
{
    right->setGridLineVisible(false);
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(left, Qt::AlignLeft);
    chart.addAxis(right, Qt::AlignRight);
}

Scale FrequencyScale(const std::vector<SweepRow>& rows)
{
    return rows.empty() ? Scale(0, 1, 8) : Scale(rows.front().mhz, rows.back().mhz, 8);
}

// The right scale in its series' colour, so that it is not read for the left one.
void Colour(QValueAxis* axis, const QColor& color)
{
    axis->setLabelsColor(color);
    axis->setTitleBrush(color);
    axis->setLinePenColor(color);
}

}  // namespace

FrequencyChart::FrequencyChart(Kind kind, const PlotInput& in)
    : kind_(kind)
{
    Style(*this, QString());
    x_ = Axis();
    left_ = Axis();
    right_ = Axis();
    if (kind == Kind::GainFb)
        Colour(right_, kBand[0]);
    AddAxes(*this, x_, left_, right_);
    Update(in);
}

void FrequencyChart::Update(const PlotInput& in)
{
    if (kind_ == Kind::SwrImpedance)
        UpdateSwr(in);
    else
        UpdateGain(in);
}

void FrequencyChart::UpdateSwr(const PlotInput& in)
{
    const Writer w(in.language, in.separator);
    const Criteria& c = in.criteria;
    if (const QString t = Title(in, w.Tr(w.text.swrTitle).arg(w.Short(in.referenceOhm, 2))); title() != t)
        setTitle(t);
    const Scale x = FrequencyScale(in.rows);
    double swrMax = 1, zLo = 0, zHi = 0;
    for (const auto* rows : {&in.rows, &in.measured}) {
        for (const SweepRow& r : *rows) {
            // A measured point outside the band does not widen the scales.
            if (r.mhz < x.lo || r.mhz > x.hi)
                continue;
            swrMax = std::max(swrMax, r.swr);
            zLo = std::min({zLo, r.zin.real(), r.zin.imag()});
            zHi = std::max({zHi, r.zin.real(), r.zin.imag()});
        }
    }
    const double top = std::min(kSwrCeiling, std::max({3.5, c.swrLimit + 1, NiceCeil(swrMax * 1.05, 0.5)}));
    const Scale swrScale(1, top, 6);
    Scale zScale = Scale::Around(zLo, zHi, 6);
    KeepTicksOffLines(zScale, {}, swrScale, {c.swrLimit});
    SetAxes({{x_, w.text.frequency, x}, {left_, w.text.swr, swrScale}, {right_, w.text.impedance, zScale}}, w);
    std::vector<ChartLine> lines;
    lines.push_back(StyledLine(swrMax > top ? w.Tr(w.text.swrAboveScale).arg(w.Number(swrMax, 1)) : w.Tr(w.text.swr),
        kSimulated, Qt::SolidLine, 2.5, left_));
    lines.push_back(StyledLine(w.Tr(w.text.resistance), kBand[0], Qt::SolidLine, 1.5, right_));
    lines.push_back(StyledLine(w.Tr(w.text.reactance), kBand[1], Qt::SolidLine, 1.5, right_));
    QList<QPointF>&swr = lines[0].points, &r = lines[1].points, &xs = lines[2].points;
    for (std::size_t i = 0; i < in.rows.size(); ++i) {
        const SweepRow& row = in.rows[i];
        // Above the scale the curve runs along its top edge, leaving and
        // meeting it where it really crosses it.
        if (i > 0) {
            const SweepRow& before = in.rows[i - 1];
            if ((before.swr - top) * (row.swr - top) < 0) {
                const double t = (top - before.swr) / (row.swr - before.swr);
                swr.append({before.mhz + t * (row.mhz - before.mhz), top});
            }
        }
        swr.append({row.mhz, std::min(row.swr, top)});
        r.append({row.mhz, row.zin.real()});
        xs.append({row.mhz, row.zin.imag()});
    }
    if (!in.measured.empty()) {
        ChartLine mSwr = StyledLine(w.Tr(w.text.swrMeasured), kSimulated, Qt::DashLine, 1.5, left_);
        ChartLine mR = StyledLine(w.Tr(w.text.resistanceMeasured), kBand[0], Qt::DashLine, 1.2, right_);
        ChartLine mX = StyledLine(w.Tr(w.text.reactanceMeasured), kBand[1], Qt::DashLine, 1.2, right_);
        for (const SweepRow& row : in.measured) {
            if (row.mhz < x.lo || row.mhz > x.hi)
                continue;
            mSwr.points.append({row.mhz, std::min(row.swr, top)});
            mR.points.append({row.mhz, std::clamp(row.zin.real(), zScale.lo, zScale.hi)});
            mX.points.append({row.mhz, std::clamp(row.zin.imag(), zScale.lo, zScale.hi)});
        }
        lines.insert(lines.end(), {std::move(mSwr), std::move(mR), std::move(mX)});
    }
    lines.push_back(Level(x, left_, c.swrLimit,
        w.Tr(w.text.swrLimit).arg(w.Number(c.swrLimit, 1), w.Short(c.swrShare * 100, 1)), kLimit, Qt::DashLine));
    Notches(lines, x, swrScale, left_, in.notches, w);
    SetLines(*this, x_, lines);
}

void FrequencyChart::UpdateGain(const PlotInput& in)
{
    const Writer w(in.language, in.separator);
    const Criteria& c = in.criteria;
    if (const QString t = Title(in, w.Tr(w.text.gainTitle)); title() != t)
        setTitle(t);
    const Scale x = FrequencyScale(in.rows);
    std::vector<double> levels;  // the lines on the gain scale
    if (in.gainAsked)
        levels = {*in.gainAsked, *in.gainAsked - c.gainTolerance, *in.gainAsked + c.gainTolerance};
    if (in.gainMean)
        levels.push_back(*in.gainMean);
    double gLo = 1e300, gHi = -1e300, fbLo = c.fbMedianMin, fbHi = c.fbMedianMin;
    for (const SweepRow& r : in.rows) {
        gLo = std::min(gLo, r.gainDbi);
        gHi = std::max(gHi, r.gainDbi);
        fbLo = std::min(fbLo, r.fbDb);
        fbHi = std::max(fbHi, r.fbDb);
    }
    for (double v : levels) {
        gLo = std::min(gLo, v);
        gHi = std::max(gHi, v);
    }
    if (gLo > gHi)
        gLo = gHi = 0;  // nothing to draw yet
    const Scale gScale = Scale::Around(gLo - 0.5, gHi + 0.5, 6);
    Scale fbScale = Scale::Around(std::min(0.0, fbLo - 1), fbHi + 1, 6);
    KeepTicksOffLines(fbScale, {c.fbMedianMin}, gScale, levels);
    SetAxes({{x_, w.text.frequency, x}, {left_, w.text.gainAxis, gScale}, {right_, w.text.fbAxis, fbScale}}, w);
    std::vector<ChartLine> lines;
    lines.push_back(StyledLine(w.Tr(w.text.gain), kSimulated, Qt::SolidLine, 2.5, left_));
    lines.push_back(StyledLine(w.Tr(w.text.fb), kBand[0], Qt::SolidLine, 1.5, right_));
    for (const SweepRow& r : in.rows) {
        lines[0].points.append({r.mhz, r.gainDbi});
        lines[1].points.append({r.mhz, r.fbDb});
    }
    if (in.gainAsked) {
        lines.push_back(Level(
            x, left_, *in.gainAsked, w.Tr(w.text.gainAsked).arg(w.Number(*in.gainAsked, 2)), kLimit, Qt::DashLine));
        lines.push_back(Level(x, left_, *in.gainAsked + c.gainTolerance,
            w.Tr(w.text.gainTolerance).arg(w.Number(c.gainTolerance, 1)), kLimit, Qt::DotLine));
        lines.push_back(Level(x, left_, *in.gainAsked - c.gainTolerance, QString(), kLimit, Qt::DotLine));
    }
    if (in.gainMean)
        lines.push_back(Level(
            x, left_, *in.gainMean, w.Tr(w.text.gainMean).arg(w.Number(*in.gainMean, 2)), kMean, Qt::DashDotLine));
    lines.push_back(Level(
        x, right_, c.fbMedianMin, w.Tr(w.text.fbLimit).arg(w.Short(c.fbMedianMin, 1)), kFbLimit, Qt::DashDotDotLine));
    Notches(lines, x, gScale, left_, in.notches, w);
    SetLines(*this, x_, lines);
}

FrequencyChart* SwrImpedanceChart(const PlotInput& in)
{
    return new FrequencyChart(FrequencyChart::Kind::SwrImpedance, in);
}

FrequencyChart* GainFbChart(const PlotInput& in)
{
    return new FrequencyChart(FrequencyChart::Kind::GainFb, in);
}

}  // namespace kvnec
