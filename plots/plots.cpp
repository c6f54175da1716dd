#include "plots/plots.h"

#include <QApplication>
#include <QBuffer>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QSvgGenerator>
#include <QtCharts/QChart>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPolarChart>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "calc/number_text.h"

namespace kvnec {

namespace {

const QSize kSize(960, 600);
const QColor kLimit(200, 30, 30);
const QColor kNotch(230, 120, 0);
const QColor kBand[3] = {QColor(31, 119, 180), QColor(44, 160, 44), QColor(148, 103, 189)};

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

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

// A linear axis over [lo, hi] with ticks on round values.
QValueAxis* Axis(const QString& title, double lo, double hi, int parts = 6)
{
    auto* a = new QValueAxis;
    a->setTitleText(title);
    a->setRange(lo, hi);
    const double step = NiceStep(hi - lo, parts);
    a->setTickType(QValueAxis::TicksDynamic);
    a->setTickAnchor(std::ceil(lo / step) * step);
    a->setTickInterval(step);
    a->setLabelFormat(step >= 1 ? "%.0f" : step >= 0.1 ? "%.1f" : "%.2f");
    return a;
}

QLineSeries* Line(QChart& chart, const QString& name, const QColor& color, Qt::PenStyle style, double width)
{
    auto* s = new QLineSeries;
    s->setName(name);
    s->setPen(QPen(color, width, style));
    chart.addSeries(s);
    return s;
}

void Attach(QAbstractSeries* s, QValueAxis* x, QValueAxis* y)
{
    s->attachAxis(x);
    s->attachAxis(y);
}

// A horizontal limit across the band.
void Limit(QChart& chart, QValueAxis* x, QValueAxis* y, double value, const QString& name)
{
    QLineSeries* s = Line(chart, name, kLimit, Qt::DashLine, 1.5);
    s->append(x->min(), value);
    s->append(x->max(), value);
    Attach(s, x, y);
}

// The notches as dotted vertical lines at their peaks, one legend entry for all.
void Notches(QChart& chart, QValueAxis* x, QValueAxis* y, const std::vector<Notch>& notches)
{
    for (std::size_t i = 0; i < notches.size(); ++i) {
        QLineSeries* s =
            Line(chart, i == 0 ? QStringLiteral("notch (SWR above the limit)") : QString(), kNotch, Qt::DotLine, 2);
        s->append(notches[i].peakMhz, y->min());
        s->append(notches[i].peakMhz, y->max());
        Attach(s, x, y);
        if (i > 0) {
            for (QLegendMarker* m : chart.legend()->markers(s))
                m->setVisible(false);
        }
    }
}

QChart* NewChart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setBackgroundBrush(Qt::white);
    return chart;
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

QValueAxis* FrequencyAxis(const std::vector<SweepRow>& rows)
{
    return Axis(QStringLiteral("frequency, MHz"), rows.front().mhz, rows.back().mhz, 8);
}

double NiceCeil(double v, double step)
{
    return std::ceil(v / step) * step;
}
double NiceFloor(double v, double step)
{
    return std::floor(v / step) * step;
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
        svg.setSize(kSize);
        svg.setViewBox(QRect(QPoint(0, 0), kSize));
        // The chart's title is rich text; the file's <title> is plain text.
        svg.setTitle(QString(chart->title()).replace(QLatin1String("<br>"), QLatin1String(": ")).toHtmlEscaped());
        QPainter p;
        ok = p.begin(&svg);
        if (ok) {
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

QChart* SwrImpedanceChart(const PlotInput& in)
{
    QChart* chart = NewChart(Q(in.title) + QStringLiteral("<br>SWR against ") + Q(kv::FixedText(in.referenceOhm, 0)) +
        QStringLiteral(" ohm and input impedance"));
    QValueAxis* x = FrequencyAxis(in.rows);
    double swrMax = 1, zLo = 0, zHi = 0;
    for (const auto* rows : {&in.rows, &in.measured}) {
        for (const SweepRow& r : *rows) {
            // A measured point outside the band does not widen the scales.
            if (r.mhz < x->min() || r.mhz > x->max())
                continue;
            swrMax = std::max(swrMax, r.swr);
            zLo = std::min({zLo, r.zin.real(), r.zin.imag()});
            zHi = std::max({zHi, r.zin.real(), r.zin.imag()});
        }
    }
    const double top = std::min(10.0, std::max({3.5, in.criteria.swrLimit + 1, NiceCeil(swrMax * 1.05, 0.5)}));
    QValueAxis* swrAxis = Axis(QStringLiteral("SWR"), 1, top);
    QValueAxis* zAxis = Axis(QStringLiteral("R, X, ohm"), NiceFloor(zLo, 25), NiceCeil(zHi, 25));
    AddAxes(*chart, x, swrAxis, zAxis);
    QLineSeries* swr = Line(*chart, QStringLiteral("SWR"), Qt::black, Qt::SolidLine, 2.5);
    QLineSeries* r = Line(*chart, QStringLiteral("R (right)"), kBand[0], Qt::SolidLine, 1.5);
    QLineSeries* xs = Line(*chart, QStringLiteral("X (right)"), kBand[1], Qt::SolidLine, 1.5);
    for (const SweepRow& row : in.rows) {
        swr->append(row.mhz, std::min(row.swr, top));
        r->append(row.mhz, row.zin.real());
        xs->append(row.mhz, row.zin.imag());
    }
    Attach(swr, x, swrAxis);
    Attach(r, x, zAxis);
    Attach(xs, x, zAxis);
    if (!in.measured.empty()) {
        QLineSeries* mSwr = Line(*chart, QStringLiteral("SWR, measured"), Qt::black, Qt::DashLine, 1.5);
        QLineSeries* mR = Line(*chart, QStringLiteral("R, measured"), kBand[0], Qt::DashLine, 1.2);
        QLineSeries* mX = Line(*chart, QStringLiteral("X, measured"), kBand[1], Qt::DashLine, 1.2);
        for (const SweepRow& row : in.measured) {
            if (row.mhz < x->min() || row.mhz > x->max())
                continue;
            mSwr->append(row.mhz, std::min(row.swr, top));
            mR->append(row.mhz, std::clamp(row.zin.real(), zAxis->min(), zAxis->max()));
            mX->append(row.mhz, std::clamp(row.zin.imag(), zAxis->min(), zAxis->max()));
        }
        Attach(mSwr, x, swrAxis);
        Attach(mR, x, zAxis);
        Attach(mX, x, zAxis);
    }
    Limit(*chart, x, swrAxis, in.criteria.swrLimit,
        Q("SWR ≤ " + kv::FixedText(in.criteria.swrLimit, 1) + " on " + kv::FixedText(in.criteria.swrShare * 100, 0) +
            " % of the band"));
    Notches(*chart, x, swrAxis, in.notches);
    return chart;
}

QChart* GainFbChart(const PlotInput& in)
{
    QChart* chart = NewChart(Q(in.title) + QStringLiteral("<br>forward gain (free space) and front-to-back ratio"));
    QValueAxis* x = FrequencyAxis(in.rows);
    const Criteria& c = in.criteria;
    double gLo = 1e9, gHi = -1e9, fbHi = c.fbMedianMin;
    for (const SweepRow& r : in.rows) {
        gLo = std::min(gLo, r.gainDbi);
        gHi = std::max(gHi, r.gainDbi);
        fbHi = std::max(fbHi, r.fbDb);
    }
    if (in.gainAsked) {
        gLo = std::min(gLo, *in.gainAsked - c.gainTolerance);
        gHi = std::max(gHi, *in.gainAsked + c.gainTolerance);
    }
    QValueAxis* gAxis = Axis(QStringLiteral("forward gain, dBi"), NiceFloor(gLo - 0.5, 1), NiceCeil(gHi + 0.5, 1));
    QValueAxis* fbAxis = Axis(QStringLiteral("F/B, dB"), 0, NiceCeil(std::min(fbHi, 60.0) + 1, 10));
    AddAxes(*chart, x, gAxis, fbAxis);
    QLineSeries* g = Line(*chart, QStringLiteral("forward gain"), Qt::black, Qt::SolidLine, 2.5);
    QLineSeries* fb = Line(*chart, QStringLiteral("F/B (right)"), kBand[0], Qt::SolidLine, 1.5);
    for (const SweepRow& r : in.rows) {
        g->append(r.mhz, r.gainDbi);
        fb->append(r.mhz, std::min(r.fbDb, fbAxis->max()));
    }
    Attach(g, x, gAxis);
    Attach(fb, x, fbAxis);
    if (in.gainAsked) {
        Limit(*chart, x, gAxis, *in.gainAsked + c.gainTolerance,
            Q("band mean " + kv::FixedText(*in.gainAsked, 2) + " ± " + kv::FixedText(c.gainTolerance, 1) + " dBi"));
        Limit(*chart, x, gAxis, *in.gainAsked - c.gainTolerance, QString());
        for (QLegendMarker* m : chart->legend()->markers(chart->series().back()))
            m->setVisible(false);
    }
    QLineSeries* fbLimit = Line(
        *chart, Q("median F/B ≥ " + kv::FixedText(c.fbMedianMin, 0) + " dB (right)"), kLimit, Qt::DashDotLine, 1.5);
    fbLimit->append(x->min(), c.fbMedianMin);
    fbLimit->append(x->max(), c.fbMedianMin);
    Attach(fbLimit, x, fbAxis);
    Notches(*chart, x, gAxis, in.notches);
    return chart;
}

QChart* PatternChart(const std::vector<PatternCut>& cuts, const QString& title)
{
    auto* chart = new QPolarChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setBackgroundBrush(Qt::white);
    double peak = -1e9;
    for (const PatternCut& c : cuts) {
        for (double g : c.gainDbi)
            peak = std::max(peak, g);
    }
    const double top = NiceCeil(peak, 10), bottom = top - 40;
    auto* angle = new QValueAxis;
    angle->setRange(0, 360);
    angle->setTickCount(13);
    angle->setLabelFormat("%.0f");
    auto* radial = Axis(QString(), bottom, top, 4);
    radial->setTickType(QValueAxis::TicksFixed);  // a polar chart's rings: every 10 dB from the top
    radial->setTickCount(5);
    chart->addAxis(angle, QPolarChart::PolarOrientationAngular);
    chart->addAxis(radial, QPolarChart::PolarOrientationRadial);
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const PatternCut& c = cuts[i];
        QString name = Q(kv::FixedText(c.mhz, 2) + " MHz") +
            (c.beamwidthDeg > 0 ? Q(", -3 dB width " + kv::FixedText(c.beamwidthDeg, 0) + " deg")
                                : QStringLiteral(", no -3 dB lobe"));
        QLineSeries* s = Line(*chart, name, kBand[i % 3], Qt::SolidLine, 2);
        for (std::size_t k = 0; k < c.angleDeg.size(); ++k)
            s->append(c.angleDeg[k], std::max(c.gainDbi[k], bottom));
        if (!c.angleDeg.empty())
            s->append(360, std::max(c.gainDbi.front(), bottom));
        s->attachAxis(angle);
        s->attachAxis(radial);
    }
    return chart;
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
    if (!in.patterns.ePlane.empty()) {
        save(PatternChart(in.patterns.ePlane,
                 Q(in.title) + QStringLiteral("<br>E plane (dipoles' plane), total gain, dBi; 0 deg = forward")),
            "pattern_e_plane");
    }
    if (!in.patterns.hPlane.empty()) {
        save(PatternChart(in.patterns.hPlane,
                 Q(in.title) + QStringLiteral("<br>H plane (across the dipoles), total gain, dBi; 0 deg = forward")),
            "pattern_h_plane");
    }
    return written;
}

}  // namespace kvnec
