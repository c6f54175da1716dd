#include "plots/plots.h"

#include <QApplication>
#include <QBuffer>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QSvgGenerator>
#include <QTextDocumentFragment>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPolarChart>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <numbers>
#include <stdexcept>

#include "calc/number_text.h"

namespace kvnec {

QFont PlotFont(int pixels, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

namespace {

const QSize kSize(960, 600);
const QColor kText(64, 64, 68);
const QColor kLimit(200, 30, 30);
const QColor kFbLimit(20, 70, 150);
const QColor kMean(90, 90, 90);
const QColor kNotch(230, 120, 0);
const QColor kBand[3] = {QColor(31, 119, 180), QColor(44, 160, 44), QColor(148, 103, 189)};

// The SWR axis stops here; a notch's peak above it is named in the legend.
constexpr double kSwrCeiling = 10;
// A pattern is drawn down to this many dB below its peak.
constexpr double kPatternFloorDb = -40;

// Every text of the plots in one language; %1, %2, %3 take numbers.
struct Texts {
    const char* frequency;
    const char* swrTitle;
    const char* swr;
    const char* swrAboveScale;
    const char* impedance;
    const char* resistance;
    const char* reactance;
    const char* swrMeasured;
    const char* resistanceMeasured;
    const char* reactanceMeasured;
    const char* swrLimit;
    const char* notch;
    const char* gainTitle;
    const char* gainAxis;
    const char* fbAxis;
    const char* gain;
    const char* fb;
    const char* gainAsked;
    const char* gainTolerance;
    const char* gainMean;
    const char* fbLimit;
    const char* ePlane;
    const char* hPlane;
    const char* cut;
    const char* cutWithoutLobe;
    const char* ring;
};

constexpr Texts kEnglish{
    "frequency, MHz",
    "SWR against %1 ohm and input impedance",
    "SWR",
    "SWR (peak %1 above the scale)",
    "R, X, ohm",
    "R, ohm (right)",
    "X, ohm (right)",
    "SWR, measured",
    "R, measured (right)",
    "X, measured (right)",
    "SWR limit %1 on %2 % of the band",
    "notch (SWR above the limit)",
    "forward gain (free space) and front-to-back ratio",
    "forward gain, dBi",
    "F/B, dB",
    "forward gain",
    "F/B (right)",
    "gain asked %1 dBi",
    "gain asked ±%1 dB",
    "band mean gain %1 dBi",
    "F/B limit %1 dB (median, right)",
    "E plane (dipoles' plane), dB below each frequency's peak; 0° = forward",
    "H plane (across the dipoles), dB below each frequency's peak; 0° = forward",
    "%1 MHz: peak %2 dBi, -3 dB width %3°",
    "%1 MHz: peak %2 dBi, no -3 dB lobe",
    "%1 dB",
};

constexpr Texts kRussian{
    "Частота, МГц",
    "КСВ относительно %1 Ом и входное сопротивление",
    "КСВ",
    "КСВ (пик %1 выше шкалы)",
    "Rвх, Xвх, Ом",
    "Rвх, Ом (справа)",
    "Xвх, Ом (справа)",
    "КСВ, измеренный",
    "Rвх, измеренное (справа)",
    "Xвх, измеренное (справа)",
    "предел КСВ %1 на %2 % полосы",
    "выброс (КСВ выше предела)",
    "усиление вперёд (свободное пространство) и отношение вперёд/назад",
    "Усиление, дБи",
    "F/B, дБ",
    "усиление",
    "F/B (справа)",
    "КУ заданный %1 дБи",
    "КУ заданный ±%1 дБ",
    "средний КУ в полосе %1 дБи",
    "предел F/B %1 дБ (медиана, справа)",
    "плоскость E (плоскость диполей), дБ относительно максимума на каждой частоте; 0° — вперёд",
    "плоскость H (поперёк диполей), дБ относительно максимума на каждой частоте; 0° — вперёд",
    "%1 МГц: максимум %2 дБи, ширина по -3 дБ %3°",
    "%1 МГц: максимум %2 дБи, лепестка по -3 дБ нет",
    "%1 дБ",
};

// The language and separator every text of one plot is written with.
struct Writer {
    const Texts& text;
    char separator;

    Writer(PlotLanguage language, char sep)
        : text(language == PlotLanguage::Russian ? kRussian : kEnglish),
          separator(sep)
    { }

    QString Number(double value, int decimals) const
    {
        return QString::fromStdString(
            kv::FixedText(value, decimals, {.separator = separator, .sign = kv::SignStyle::MinusUnlessZero}));
    }
    // At most `decimals`, trailing zeros dropped: "75", "62,5".
    QString Short(double value, int decimals) const
    {
        return QString::fromStdString(kv::FixedText(
            value, decimals, {.separator = separator, .sign = kv::SignStyle::MinusUnlessZero, .kept = 0}));
    }
    static QString Tr(const char* text) { return QString::fromUtf8(text); }
};

// A step of 1, 2 or 5 times a power of ten that splits `range` into about
// `parts` intervals.
double NiceStep(double range, int parts)
{
    const double raw = range / parts;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    double best = p;
    for (double m : {2.0, 5.0, 10.0}) {
        if (std::fabs(std::log(m * p / raw)) < std::fabs(std::log(best / raw)))
            best = m * p;
    }
    return best;
}

double NiceCeil(double v, double step)
{
    return std::ceil(v / step - 1e-9) * step;
}
double NiceFloor(double v, double step)
{
    return std::floor(v / step + 1e-9) * step;
}

// A linear scale over [lo, hi] with ticks every `step` from a round value.
struct Scale {
    double lo = 0, hi = 1, step = 1;

    // An empty range (one frequency, no data yet) is taken as [low, low + 1].
    Scale(double low, double high, int parts)
        : lo(low),
          hi(high > low ? high : low + 1),
          step(NiceStep(hi - lo, parts))
    { }
    // [low, high] widened to whole steps.
    static Scale Around(double low, double high, int parts)
    {
        Scale s(low, high, parts);
        s.lo = NiceFloor(low, s.step);
        s.hi = NiceCeil(s.hi, s.step);
        return s;
    }
    std::vector<double> Ticks() const
    {
        std::vector<double> ticks;
        for (double t = NiceCeil(lo, step); t <= hi + step * 1e-6; t += step)
            ticks.push_back(std::fabs(t) < step * 1e-6 ? 0 : t);
        return ticks;
    }
    double Height(double v) const { return (v - lo) / (hi - lo); }
    int Decimals() const { return step >= 1 ? 0 : step >= 0.1 ? 1 : 2; }
};

// Widens the right scale by up to four steps at either end, as little as
// keeps its ticks off the lines drawn against the left scale and its own
// lines off the left scale's ticks: a line level with a tick of the other
// scale would be read as that tick.
void KeepTicksOffLines(
    Scale& right, const std::vector<double>& rightLines, const Scale& left, const std::vector<double>& leftLines)
{
    constexpr double kClear = 0.03;  // of the plot's height: a tick label's height
    const auto clearance = [&](const Scale& r) {
        double c = 1;
        for (double t : r.Ticks()) {
            for (double v : leftLines)
                c = std::min(c, std::fabs(r.Height(t) - left.Height(v)));
        }
        for (double v : rightLines) {
            for (double t : left.Ticks())
                c = std::min(c, std::fabs(r.Height(v) - left.Height(t)));
        }
        return c;
    };
    Scale best = right;
    double bestClear = clearance(right);
    for (int grow = 1; grow <= 8 && bestClear < kClear; ++grow) {
        for (int below = std::max(0, grow - 4); below <= std::min(grow, 4); ++below) {
            Scale s = right;
            s.lo -= below * s.step;
            s.hi += (grow - below) * s.step;
            if (const double c = clearance(s); c > bestClear) {
                best = s;
                bestClear = c;
            }
        }
    }
    right = best;
}

// Puts `axis` over `scale`, its tick labels the program's number texts with
// the plot's separator (Qt's own label formats write C's point). Each
// category added or removed lays the axis out anew, so the ticks an axis
// already has at their places stay: a scale that grows as a sweep arrives
// mostly takes a tick or two at its end.
void SetScale(QCategoryAxis& axis, const Scale& scale, const Writer& w)
{
    QStringList labels;
    const std::vector<double> ticks = scale.Ticks();
    for (double t : ticks)
        labels << w.Number(t, scale.Decimals());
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
    for (qsizetype i = kept; i < labels.size(); ++i)
        axis.append(labels[i], ticks[static_cast<std::size_t>(i)]);
}

QCategoryAxis* Axis()
{
    auto* a = new QCategoryAxis;
    a->setTitleFont(PlotFont(12, true));
    a->setLabelsFont(PlotFont(12));
    a->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    return a;
}

// An axis of a chart, its title (one of the texts) and its scale.
struct AxisSetting {
    QCategoryAxis* axis;
    const char* title;
    Scale scale;
};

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
    s->attachAxis(x);
    s->attachAxis(y);
}

void HideFromLegend(QChart& chart, QAbstractSeries* s)
{
    for (QLegendMarker* m : chart.legend()->markers(s))
        m->setVisible(false);
}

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
ChartLine Level(const Scale& x, QValueAxis* y, double value, const QString& name, const QColor& color,
    Qt::PenStyle style)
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

void Style(QChart& chart, const QString& title)
{
    chart.setTitle(title);
    chart.setTitleFont(PlotFont(13));
    chart.setTitleBrush(kText);
    chart.setBackgroundBrush(Qt::white);
    chart.legend()->setAlignment(Qt::AlignRight);
    chart.legend()->setFont(PlotFont(12));
    chart.legend()->setLabelColor(kText);
    // A line's own pen in the legend, so that dashes tell the limits apart.
    chart.legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
}

// A chart with the frequency below, a scale on the left that the grid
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

// The chart's title: the design on the first line, the plot on the second.
QString Title(const PlotInput& in, const QString& plot)
{
    return QString::fromStdString(in.title).toHtmlEscaped() + QStringLiteral("<br>") + plot;
}

}  // namespace

void SaveChart(QChart* chart, const std::string& path, PlotFormat format)
{
    QGraphicsScene scene;  // owns the chart from here
    scene.addItem(chart);
    chart->resize(kSize);
    chart->layout()->activate();
    QCoreApplication::processEvents();
    scene.setSceneRect(QRectF(QPointF(0, 0), kSize));
    // Drawn into memory, then put under its name whole, as every export.
    QBuffer drawn;
    drawn.open(QIODevice::WriteOnly);
    bool ok = true;
    if (format == PlotFormat::Svg) {
        QSvgGenerator svg;
        svg.setOutputDevice(&drawn);
        // The screen's resolution, so that the file's size in millimetres
        // is the size of the pixels it was laid out in.
        svg.setResolution(96);
        svg.setSize(kSize);
        svg.setViewBox(QRect(QPoint(0, 0), kSize));
        // The chart's title is rich text; the file's <title> is plain text.
        QString title = QTextDocumentFragment::fromHtml(chart->title()).toPlainText();
        title.replace(QChar::LineSeparator, QLatin1String(": ")).replace(QLatin1Char('\n'), QLatin1String(": "));
        svg.setTitle(title.toHtmlEscaped());
        QPainter p;
        ok = p.begin(&svg);
        if (ok) {
            p.setFont(PlotFont(12));  // the family the file's groups name, not Qt's "Sans Serif"
            scene.render(&p);
            p.end();
        }
    } else {
        QImage image(kSize * 2, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        scene.render(&p);
        p.end();
        ok = image.save(&drawn, "PNG");
    }
    if (!ok)
        throw std::runtime_error("cannot draw the plot " + path);
    WriteTextFile(path, std::string_view(drawn.data().constData(), static_cast<std::size_t>(drawn.data().size())));
}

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
    lines.push_back(
        StyledLine(swrMax > top ? w.Tr(w.text.swrAboveScale).arg(w.Number(swrMax, 1)) : w.Tr(w.text.swr), Qt::black,
            Qt::SolidLine, 2.5, left_));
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
        ChartLine mSwr = StyledLine(w.Tr(w.text.swrMeasured), Qt::black, Qt::DashLine, 1.5, left_);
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
    lines.push_back(StyledLine(w.Tr(w.text.gain), Qt::black, Qt::SolidLine, 2.5, left_));
    lines.push_back(StyledLine(w.Tr(w.text.fb), kBand[0], Qt::SolidLine, 1.5, right_));
    for (const SweepRow& r : in.rows) {
        lines[0].points.append({r.mhz, r.gainDbi});
        lines[1].points.append({r.mhz, r.fbDb});
    }
    if (in.gainAsked) {
        lines.push_back(Level(x, left_, *in.gainAsked, w.Tr(w.text.gainAsked).arg(w.Number(*in.gainAsked, 2)), kLimit,
            Qt::DashLine));
        lines.push_back(Level(x, left_, *in.gainAsked + c.gainTolerance,
            w.Tr(w.text.gainTolerance).arg(w.Number(c.gainTolerance, 1)), kLimit, Qt::DotLine));
        lines.push_back(Level(x, left_, *in.gainAsked - c.gainTolerance, QString(), kLimit, Qt::DotLine));
    }
    if (in.gainMean)
        lines.push_back(Level(x, left_, *in.gainMean, w.Tr(w.text.gainMean).arg(w.Number(*in.gainMean, 2)), kMean,
            Qt::DashDotLine));
    lines.push_back(Level(x, right_, c.fbMedianMin, w.Tr(w.text.fbLimit).arg(w.Short(c.fbMedianMin, 1)), kFbLimit,
        Qt::DashDotDotLine));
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

namespace {

double Peak(const PatternCut& cut)
{
    return cut.gainDbi.empty() ? 0 : *std::max_element(cut.gainDbi.begin(), cut.gainDbi.end());
}

// Where on the chart (the outer ring of radius 1, 0 degrees up, clockwise)
// a pattern's value at `angle` lies.
QPointF OnPattern(double angleDeg, double db)
{
    const double rho = std::clamp(1 - db / kPatternFloorDb, 0.0, 1.0);
    const double a = angleDeg * std::numbers::pi / 180;
    return {rho * std::sin(a), rho * std::cos(a)};
}

// The direction along which the rings' labels (each written just above its
// ring) cross the fewest curves; toward the back-left when several are as
// clear.
double QuietestAngle(const std::vector<PatternCut>& cuts)
{
    // The curves, a point every degree or so between the solver's samples.
    std::vector<QPointF> curve;
    for (const PatternCut& cut : cuts) {
        const double peak = Peak(cut);
        for (std::size_t k = 0; k < cut.angleDeg.size(); ++k) {
            const std::size_t next = (k + 1) % cut.angleDeg.size();
            const double a0 = cut.angleDeg[k], g0 = cut.gainDbi[k] - peak;
            double a1 = cut.angleDeg[next];
            const double g1 = cut.gainDbi[next] - peak;
            if (a1 <= a0)
                a1 += 360;
            const int steps = std::max(1, static_cast<int>(std::ceil(a1 - a0)));
            for (int i = 0; i < steps; ++i) {
                const double t = static_cast<double>(i) / steps;
                curve.push_back(OnPattern(a0 + t * (a1 - a0), g0 + t * (g1 - g0)));
            }
        }
    }
    // A label's box, in radii of the outer ring: "-30 dB" at 11 px on a
    // ring some 230 px across.
    constexpr double kHalfWidth = 0.11, kHeight = 0.08;
    double best = 135;
    std::size_t bestCrossed = SIZE_MAX;
    for (int a = 0; a < 360; a += 5) {
        std::size_t crossed = 0;
        for (double ring = kPatternFloorDb + 10; ring <= 0; ring += 10) {
            const QPointF at = OnPattern(a, ring);
            crossed += static_cast<std::size_t>(std::count_if(curve.begin(), curve.end(), [&](const QPointF& p) {
                return std::fabs(p.x() - at.x()) <= kHalfWidth && p.y() >= at.y() && p.y() <= at.y() + kHeight;
            }));
        }
        if (crossed < bestCrossed || (crossed == bestCrossed && std::fabs(a - 135.0) < std::fabs(best - 135))) {
            best = a;
            bestCrossed = crossed;
        }
    }
    return best;
}

// The rings' values, written next to each ring in the direction `angle`
// (a polar chart's own radial labels stand on the forward line, over the
// main lobe).
void RingLabels(QPolarChart& chart, QAbstractAxis* angular, QAbstractAxis* radial, double angle, const Writer& w)
{
    for (double ring = kPatternFloorDb + 10; ring <= 0; ring += 10) {
        auto* s = new QScatterSeries;
        s->append(angle, ring);
        s->setMarkerSize(1);
        s->setColor(Qt::transparent);
        s->setBorderColor(Qt::transparent);
        s->setPointLabelsFormat(w.Tr(w.text.ring).arg(w.Number(ring, 0)));
        s->setPointLabelsFont(PlotFont(11));
        s->setPointLabelsColor(kText);
        s->setPointLabelsClipping(false);
        s->setPointLabelsVisible(true);
        chart.addSeries(s);
        Attach(s, angular, radial);
        HideFromLegend(chart, s);
    }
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
    // Rings every 10 dB from the peak (the outer ring) down to the floor (the centre).
    auto* radial = new QValueAxis;
    radial->setRange(kPatternFloorDb, 0);
    radial->setTickCount(static_cast<int>(-kPatternFloorDb / 10) + 1);
    radial->setLabelsVisible(false);
    chart->addAxis(angle, QPolarChart::PolarOrientationAngular);
    chart->addAxis(radial, QPolarChart::PolarOrientationRadial);
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const PatternCut& c = cuts[i];
        const double peak = Peak(c);
        const QString name = c.beamwidthDeg > 0
            ? w.Tr(w.text.cut).arg(w.Number(c.mhz, 2), w.Number(peak, 2), w.Number(c.beamwidthDeg, 0))
            : w.Tr(w.text.cutWithoutLobe).arg(w.Number(c.mhz, 2), w.Number(peak, 2));
        QLineSeries* s = Line(*chart, name, kBand[i % 3], Qt::SolidLine, 2);
        for (std::size_t k = 0; k < c.angleDeg.size(); ++k)
            s->append(c.angleDeg[k], std::max(c.gainDbi[k] - peak, kPatternFloorDb));
        if (!c.angleDeg.empty())
            s->append(360, std::max(c.gainDbi.front() - peak, kPatternFloorDb));
        Attach(s, angle, radial);
    }
    RingLabels(*chart, angle, radial, QuietestAngle(cuts), w);
    return chart;
}

QChart* PatternChart(const PlotInput& in, PatternPlane plane)
{
    const Writer w(in.language, in.separator);
    const bool e = plane == PatternPlane::E;
    return PatternChart(e ? in.patterns.ePlane : in.patterns.hPlane, Title(in, w.Tr(e ? w.text.ePlane : w.text.hPlane)),
        in.language, in.separator);
}

namespace {

QtMessageHandler previousHandler = nullptr;

void QuietAboutRuntimeDir(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("XDG_RUNTIME_DIR")))
        return;
    if (previousHandler) {
        previousHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
}

}  // namespace

std::vector<std::string> WritePlots(const PlotInput& in, const std::string& dir, PlotFormat format)
{
    if (in.rows.size() < 2)
        throw std::runtime_error("a plot needs two frequencies at least");
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir))
        throw std::runtime_error("cannot make the folder " + dir);
    // Drawing needs a Qt application; without a display it draws offscreen.
    std::unique_ptr<QApplication> app;
    int argc = 1;
    char name[] = "kvarnis-nec";
    char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Offscreen drawing needs no runtime folder; Qt's note that there is
        // none would only puzzle the reader of a command-line report.
        previousHandler = qInstallMessageHandler(&QuietAboutRuntimeDir);
        app = std::make_unique<QApplication>(argc, argv);
    }
    const std::string ext = format == PlotFormat::Svg ? ".svg" : ".png";
    std::vector<std::string> written;
    auto save = [&](QChart* chart, const std::string& base) {
        const std::string path = (std::filesystem::path(dir) / (base + ext)).string();
        SaveChart(chart, path, format);
        written.push_back(path);
    };
    save(SwrImpedanceChart(in), "swr_impedance");
    save(GainFbChart(in), "gain_fb");
    if (!in.patterns.ePlane.empty())
        save(PatternChart(in, PatternPlane::E), "pattern_e_plane");
    if (!in.patterns.hPlane.empty())
        save(PatternChart(in, PatternPlane::H), "pattern_h_plane");
    return written;
}

}  // namespace kvnec
