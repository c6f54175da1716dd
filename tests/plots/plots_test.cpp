// The plots as files: SVG that XML readers accept, with the criteria's
// limits, the notches and the beamwidths named in them; PNG on request.
// Offscreen Qt, no solver.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QValueAxis>
#include <QtCharts/QXYSeries>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

#include "plots/plots.h"
#include "tests/test_support.h"

using namespace kvnec;

namespace {

// The chart builders draw within a running application (WritePlots starts
// its own when none runs).
QApplication& App()
{
    static int argc = 1;
    static char name[] = "kvarnis_plots_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// A sweep of 14..30 MHz with one notch at 15.5 MHz, and a lobe 60 degrees wide.
PlotInput Input()
{
    PlotInput in;
    in.title = "a 12 mm, Rвх 50 ohm";
    in.referenceOhm = 50;
    in.gainAsked = 11.5;
    for (int i = 0; i <= 40; ++i) {
        SweepRow r;
        r.mhz = 14 + 0.4 * i;
        r.gainDbi = 11.3 + 0.2 * std::sin(i);
        r.fbDb = 20;
        r.zin = {i == 4 ? 150.0 : 50.0, 0};
        r.swr = Swr(r.zin, 50);
        r.power = 1;
        in.rows.push_back(r);
    }
    in.notches.push_back({15.6, 15.6, 15.6, 3.0});
    PatternCut cut;
    cut.mhz = 14;
    for (int a = 0; a < 360; a += 5) {
        cut.angleDeg.push_back(a);
        const double off = std::min(a, 360 - a);
        cut.gainDbi.push_back(11 - 3 * (off / 30) * (off / 30));
    }
    cut.beamwidthDeg = 60;
    in.patterns.ePlane = {cut};
    in.patterns.hPlane = {cut};
    return in;
}

// The texts of an SVG file; fails the test when it is not well-formed XML.
QStringList SvgTexts(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
    QXmlStreamReader xml(&f);
    QStringList texts;
    bool root = false;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            if (!root) {
                EXPECT_EQ(xml.name().toString(), QStringLiteral("svg")) << path;
            }
            root = true;
            if (xml.name() == QLatin1String("text"))
                texts << xml.readElementText().trimmed();
        }
    }
    EXPECT_FALSE(xml.hasError()) << path << ": " << xml.errorString().toStdString();
    return texts;
}

}  // namespace

TEST(Plots, SvgFilesNameTheLimitsTheNotchesAndTheBeamwidths)
{
    const kvtest::TempDir s;
    const auto files = WritePlots(Input(), s / "plots", PlotFormat::Svg);
    ASSERT_EQ(files.size(), 4u);
    const auto swr = SvgTexts(files[0]), gain = SvgTexts(files[1]), e = SvgTexts(files[2]), h = SvgTexts(files[3]);
    EXPECT_TRUE(files[0].ends_with("plots/swr_impedance.svg")) << files[0];
    EXPECT_TRUE(swr.contains(QStringLiteral("SWR limit 2.5 on 90 % of the band"))) << swr.join('|').toStdString();
    EXPECT_TRUE(swr.contains(QStringLiteral("notch (SWR above the limit)"))) << swr.join('|').toStdString();
    EXPECT_TRUE(gain.contains(QStringLiteral("gain asked 11.50 dBi"))) << gain.join('|').toStdString();
    EXPECT_TRUE(gain.contains(QStringLiteral("gain asked ±0.5 dB"))) << gain.join('|').toStdString();
    EXPECT_TRUE(gain.contains(QStringLiteral("F/B limit 15 dB (median, right)"))) << gain.join('|').toStdString();
    EXPECT_TRUE(gain.contains(QStringLiteral("notch (SWR above the limit)")));
    EXPECT_TRUE(e.contains(QStringLiteral("14.00 MHz: peak 11.00 dBi, -3 dB width 60°"))) << e.join('|').toStdString();
    EXPECT_TRUE(h.contains(QStringLiteral("14.00 MHz: peak 11.00 dBi, -3 dB width 60°")));
}

namespace {

// The legend's entries of a chart, each with the pen of its line.
std::map<QString, QPen> LegendPens(QChart& chart)
{
    std::map<QString, QPen> pens;
    for (QLegendMarker* m : chart.legend()->markers()) {
        if (m->isVisible())
            pens[m->label()] = static_cast<QXYSeries*>(m->series())->pen();
    }
    return pens;
}

QXYSeries* Named(QChart& chart, const QString& name)
{
    for (QAbstractSeries* s : chart.series()) {
        if (s->name() == name)
            return static_cast<QXYSeries*>(s);
    }
    ADD_FAILURE() << "no line named " << name.toStdString();
    return nullptr;
}

// Every point of every line lies within the axes it is drawn against.
void ExpectAllWithinAxes(QChart& chart)
{
    for (QAbstractSeries* s : chart.series()) {
        const auto axes = s->attachedAxes();
        ASSERT_EQ(axes.size(), 2) << s->name().toStdString();
        const auto* x = static_cast<QValueAxis*>(axes[0]);
        const auto* y = static_cast<QValueAxis*>(axes[1]);
        for (const QPointF& p : static_cast<QXYSeries*>(s)->points()) {
            EXPECT_TRUE(p.x() >= x->min() && p.x() <= x->max() && p.y() >= y->min() && p.y() <= y->max())
                << s->name().toStdString() << " (" << p.x() << ", " << p.y() << ") outside [" << x->min() << ", "
                << x->max() << "] x [" << y->min() << ", " << y->max() << "]";
        }
    }
}

}  // namespace

// Each limit, the gain asked and the band's mean gain are drawn where they
// belong, each with a legend entry and a pen of its own.
TEST(Plots, EveryLimitHasItsOwnLineAndLegendEntry)
{
    App();
    PlotInput in = Input();
    in.gainMean = 11.32;
    // In a scene, as shown or saved: a legend's markers are shown from there.
    QGraphicsScene scene;
    QChart *gain = GainFbChart(in), *swr = SwrImpedanceChart(in);
    for (QChart* chart : {gain, swr}) {
        scene.addItem(chart);
        chart->resize(960, 600);
        chart->layout()->activate();
    }
    struct Case {
        QChart* chart;
        const char* name;
        double level;
    };
    const Case cases[] = {{gain, "gain asked 11.50 dBi", 11.5}, {gain, "gain asked ±0.5 dB", 12},
        {gain, "band mean gain 11.32 dBi", 11.32}, {gain, "F/B limit 15 dB (median, right)", 15},
        {swr, "SWR limit 2.5 on 90 % of the band", 2.5}};
    for (const Case& c : cases) {
        const QXYSeries* s = Named(*c.chart, QString::fromUtf8(c.name));
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->count(), 2) << c.name;
        EXPECT_DOUBLE_EQ(s->at(0).y(), c.level) << c.name;
        EXPECT_DOUBLE_EQ(s->at(1).y(), c.level) << c.name;
        EXPECT_EQ(s->at(0).x(), 14) << c.name;
        EXPECT_EQ(s->at(1).x(), 30) << c.name;
    }
    for (QChart* chart : {gain, swr}) {
        const auto pens = LegendPens(*chart);
        for (auto a = pens.begin(); a != pens.end(); ++a) {
            for (auto b = std::next(a); b != pens.end(); ++b) {
                EXPECT_FALSE(a->second.color() == b->second.color() && a->second.style() == b->second.style())
                    << a->first.toStdString() << " and " << b->first.toStdString() << " look alike";
            }
        }
    }
    // The tolerance's two lines share the one entry.
    EXPECT_EQ(LegendPens(*gain).size(), 7u);
}

// A limit is not level with a tick of the other vertical scale, where it
// would be read as that tick; no scale grows into a crowd of ticks for it.
TEST(Plots, LimitsStandClearOfTheOtherScalesTicks)
{
    App();
    PlotInput in = Input();
    in.gainMean = 11.32;
    for (const double fbLimit : {15.0, 10.0, 20.0}) {
        in.criteria.fbMedianMin = fbLimit;
        in.criteria.swrLimit = fbLimit / 6;
        const std::unique_ptr<QChart> gain(GainFbChart(in)), swr(SwrImpedanceChart(in));
        for (QChart* chart : {gain.get(), swr.get()}) {
            const auto vertical = chart->axes(Qt::Vertical);
            ASSERT_EQ(vertical.size(), 2);
            for (QAbstractSeries* s : chart->series()) {
                auto* line = static_cast<QXYSeries*>(s);
                const bool level = line->count() == 2 && line->at(0).y() == line->at(1).y();
                if (!level)
                    continue;
                auto* own = static_cast<QValueAxis*>(s->attachedAxes()[1]);
                auto* other = static_cast<QCategoryAxis*>(vertical[0] == own ? vertical[1] : vertical[0]);
                const double height = (line->at(0).y() - own->min()) / (own->max() - own->min());
                EXPECT_LE(other->count(), 15) << other->titleText().toStdString();
                for (const QString& tick : other->categoriesLabels()) {
                    const double at = (other->endValue(tick) - other->min()) / (other->max() - other->min());
                    EXPECT_GT(std::fabs(at - height), 0.025)
                        << s->name().toStdString() << " level with " << tick.toStdString() << " of "
                        << other->titleText().toStdString();
                }
            }
        }
    }
}

// No line leaves its axes: a negative F/B, a reactance below zero, a gain
// asked far from the gain reached; an SWR beyond the scale runs along its top
// and the legend names its peak.
TEST(Plots, AxesHoldAllTheirData)
{
    App();
    PlotInput in = Input();
    in.rows[7].fbDb = -1.4;
    in.rows[9].zin = {20, -80};
    in.rows[9].swr = 14;
    in.gainAsked = 14;
    in.gainMean = 11.3;
    const std::unique_ptr<QChart> gain(GainFbChart(in)), swr(SwrImpedanceChart(in));
    ExpectAllWithinAxes(*gain);
    ExpectAllWithinAxes(*swr);
    const auto* fbAxis = static_cast<QValueAxis*>(Named(*gain, QStringLiteral("F/B (right)"))->attachedAxes()[1]);
    EXPECT_LE(fbAxis->min(), -1.4);
    QXYSeries* s = Named(*swr, QStringLiteral("SWR (peak 14.0 above the scale)"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(static_cast<QValueAxis*>(s->attachedAxes()[1])->max(), 10);
}

// A window shows its charts before a run ends: no frequency, or one (with
// notches beyond it), gives charts with sound axes and nothing outside them.
TEST(Plots, ChartsOfNoneOrOneFrequency)
{
    App();
    PlotInput one = Input();
    one.rows.resize(1);
    for (const PlotInput& in : {PlotInput(), one}) {
        const std::unique_ptr<QChart> gain(GainFbChart(in)), swr(SwrImpedanceChart(in)),
            pattern(PatternChart(in, PatternPlane::E));
        for (QChart* chart : {gain.get(), swr.get(), pattern.get()}) {
            ExpectAllWithinAxes(*chart);
            for (QAbstractAxis* a : chart->axes()) {
                const auto* axis = static_cast<QValueAxis*>(a);
                EXPECT_TRUE(std::isfinite(axis->min()) && axis->min() < axis->max()) << in.rows.size();
            }
        }
    }
}

// A pattern in dB below its peak, down to -40 dB: a back lobe 30 dB down is
// drawn at -30, not lost in the centre; the rings are labelled where no
// curve runs.
TEST(Plots, PatternsInDbBelowThePeak)
{
    App();
    PatternCut cut;
    cut.mhz = 20;
    for (int a = 0; a < 360; a += 5) {
        cut.angleDeg.push_back(a);
        const double off = std::min(a, 360 - a);
        cut.gainDbi.push_back(off < 90 ? 9 - 20 * (off / 90) * (off / 90) : off < 150 ? -40 : -21);
    }
    cut.beamwidthDeg = 70;
    const std::unique_ptr<QChart> chart(PatternChart({cut}, QStringLiteral("t")));
    ExpectAllWithinAxes(*chart);
    QXYSeries* s = Named(*chart, QStringLiteral("20.00 MHz: peak 9.00 dBi, -3 dB width 70°"));
    ASSERT_NE(s, nullptr);
    const auto* radial = static_cast<QValueAxis*>(s->attachedAxes()[1]);
    EXPECT_EQ(radial->min(), -40);
    EXPECT_EQ(radial->max(), 0);
    EXPECT_DOUBLE_EQ(s->at(0).y(), 0);     // forward, the peak
    EXPECT_DOUBLE_EQ(s->at(36).y(), -30);  // backward
    EXPECT_DOUBLE_EQ(s->at(24).y(), -40);  // 120 degrees: below the floor, on it
    // Laid out as in a file and as in the window, the rings' values are
    // written where no curve runs and off the angles' labels.
    for (const QSizeF size : {QSizeF(960, 600), QSizeF(1000, 330)}) {
        QGraphicsScene scene;
        QChart* drawn = PatternChart({cut}, QStringLiteral("t"));
        scene.addItem(drawn);
        drawn->resize(size);
        drawn->layout()->activate();
        QCoreApplication::processEvents();
        QXYSeries* line = Named(*drawn, QStringLiteral("20.00 MHz: peak 9.00 dBi, -3 dB width 70°"));
        ASSERT_NE(line, nullptr);
        std::vector<QRectF> rings, angles;
        for (QGraphicsItem* item : scene.items()) {
            QString text;
            if (auto* t = dynamic_cast<QGraphicsSimpleTextItem*>(item))
                text = t->text();
            else if (auto* rich = dynamic_cast<QGraphicsTextItem*>(item))
                text = rich->toPlainText();
            if (text.endsWith(QStringLiteral(" dB")))
                rings.push_back(item->sceneBoundingRect());
            else if (text.endsWith(QStringLiteral("°")) && !text.contains(QLatin1Char(' ')))
                angles.push_back(item->sceneBoundingRect());
        }
        ASSERT_EQ(rings.size(), 4u) << size.height();
        ASSERT_EQ(angles.size(), 12u) << size.height();
        const QList<QPointF> points = line->points();
        for (qsizetype k = 0; k + 1 < points.size(); ++k) {
            for (int i = 0; i < 20; ++i) {
                const QPointF value = points[k] + (points[k + 1] - points[k]) * (i / 20.0);
                const QPointF at = drawn->mapToScene(drawn->mapToPosition(value, line));
                for (const QRectF& r : rings)
                    ASSERT_FALSE(r.contains(at)) << size.height() << ": a ring's label on the curve at " << value.x()
                                                 << "°, " << value.y() << " dB";
            }
        }
        for (std::size_t i = 0; i < rings.size(); ++i) {
            for (const QRectF& a : angles)
                EXPECT_FALSE(rings[i].intersects(a)) << size.height() << ": a ring's label on an angle's";
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(rings[i].intersects(rings[j])) << size.height() << ": two rings' labels on each other";
        }
    }
}

// Ticks, legends and titles of one plot write every number with the one
// separator asked, in either language.
TEST(Plots, OneDecimalSeparatorPerPlot)
{
    const QRegularExpression number(QStringLiteral("\\d([.,])\\d"));
    for (const char separator : {'.', ','}) {
        for (const PlotLanguage language : {PlotLanguage::English, PlotLanguage::Russian}) {
            const kvtest::TempDir s;
            PlotInput in = Input();
            in.gainMean = 11.32;
            in.separator = separator;
            in.language = language;
            int numbers = 0;
            for (const auto& file : WritePlots(in, s.path(), PlotFormat::Svg)) {
                for (const QString& text : SvgTexts(file)) {
                    for (const auto& m : number.globalMatch(text)) {
                        ++numbers;
                        EXPECT_EQ(m.captured(1), QChar::fromLatin1(separator)) << file << ": " << text.toStdString();
                    }
                }
            }
            EXPECT_GE(numbers, 10) << separator;
        }
    }
}

TEST(Plots, PngOnRequestAndNoPatternPlotsWithoutCuts)
{
    const kvtest::TempDir s;
    PlotInput in = Input();
    in.patterns = {};
    in.gainAsked.reset();
    const auto files = WritePlots(in, s.path(), PlotFormat::Png);
    ASSERT_EQ(files.size(), 2u);
    for (const auto& f : files) {
        EXPECT_TRUE(f.ends_with(".png")) << f;
        const QImage image(QString::fromStdString(f), "PNG");
        EXPECT_EQ(image.size(), QSize(1920, 1200)) << f;
    }
    EXPECT_THROW(WritePlots(in, "/proc/no-such-folder", PlotFormat::Svg), std::runtime_error);
}

namespace {

// Boxes of dark pixels in `region`, one per run of rows holding some (one
// per line of text when the region holds lines across it).
std::vector<QRect> TextLines(const QImage& image, const QRect& within)
{
    const QRect region = within & image.rect();
    std::vector<QRect> lines;
    QRect line;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        int left = -1, right = -1;
        for (int x = region.left(); x <= region.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 110) {
                if (left < 0)
                    left = x;
                right = x;
            }
        }
        if (left >= 0) {
            line =
                line.isNull() ? QRect(left, y, right - left + 1, 1) : line.united(QRect(left, y, right - left + 1, 1));
        } else if (!line.isNull()) {
            lines.push_back(line);
            line = QRect();
        }
    }
    if (!line.isNull())
        lines.push_back(line);
    return lines;
}

QRect Bounds(const std::vector<QRect>& boxes)
{
    QRect all;
    for (const QRect& b : boxes)
        all = all.united(b);
    return all;
}

std::string Show(const std::vector<QRect>& boxes)
{
    std::string s;
    for (const QRect& b : boxes)
        s += " [" + std::to_string(b.left()) + ".." + std::to_string(b.right()) + " x " + std::to_string(b.top()) +
            ".." + std::to_string(b.bottom()) + "]";
    return s;
}

}  // namespace

// A viewer other than Qt (librsvg, as browsers' and file managers' previews
// and ImageMagick use) must lay the text out as Qt drew it: each line of the
// title, the axis titles and the legend ends where it ends in Qt's own
// drawing of the same chart, within a few pixels.
TEST(Plots, SvgTextLaysOutInLibrsvgAsInQt)
{
    if (std::system("rsvg-convert --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "rsvg-convert is not installed";
    const kvtest::TempDir s;
    App();
    const PlotInput in = Input();
    for (auto build : {&SwrImpedanceChart, &GainFbChart}) {
        // Where the texts are, from the chart laid out at the plots' size.
        QRectF plot, legend;
        {
            QGraphicsScene scene;
            QChart* chart = build(in);
            scene.addItem(chart);
            chart->resize(960, 600);
            chart->layout()->activate();
            plot = chart->plotArea();
            legend = chart->legend()->geometry();
        }
        SaveChart(build(in), s / "chart.svg", PlotFormat::Svg);
        SaveChart(build(in), s / "qt.png", PlotFormat::Png);
        const QImage qt(QString::fromStdString(s / "qt.png"));
        ASSERT_EQ(std::system(("rsvg-convert -b white -w " + std::to_string(qt.width()) + " -h " +
                      std::to_string(qt.height()) + " -o " + (s / "rsvg.png") + " " + (s / "chart.svg"))
                                  .c_str()),
            0);
        const QImage rsvg(QString::fromStdString(s / "rsvg.png"));
        ASSERT_EQ(rsvg.size(), qt.size());
        const double k = qt.width() / 960.0;  // the PNG's pixels per the chart's
        const auto scaled = [k](const QRectF& r) { return QRectF(r.topLeft() * k, r.size() * k).toRect(); };
        struct Region {
            QRect rect;
            bool lines;  // lines across it, or one text standing upright
        };
        // The title above the plot, the frequency axis' title below it, the
        // legend, and the left axis' title.
        const Region regions[] = {{scaled(QRectF(0, 0, 960, plot.top() - 12)), true},
            {scaled(QRectF(0, plot.bottom() + 24, 960, 600 - plot.bottom() - 24)), true}, {scaled(legend), true},
            {scaled(QRectF(0, plot.top(), 40, plot.height())), false}};
        for (const Region& region : regions) {
            auto want = TextLines(qt, region.rect), got = TextLines(rsvg, region.rect);
            if (!region.lines) {
                want = {Bounds(want)};
                got = {Bounds(got)};
            }
            ASSERT_EQ(got.size(), want.size()) << "Qt" << Show(want) << "\nrsvg" << Show(got);
            for (std::size_t i = 0; i < want.size(); ++i) {
                const QRect &a = want[i], &b = got[i];
                EXPECT_LE(std::abs(a.left() - b.left()) + std::abs(a.right() - b.right()) +
                        std::abs(a.top() - b.top()) + std::abs(a.bottom() - b.bottom()),
                    8)
                    << "line " << i << ": Qt" << Show({a}) << ", rsvg" << Show({b});
            }
        }
    }
}

namespace {

// The chart as its scene draws it at the plots' size.
QImage Drawn(QGraphicsScene& scene, QChart& chart)
{
    chart.resize(960, 600);
    chart.layout()->activate();
    QCoreApplication::processEvents();
    QImage image(960, 600, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    scene.render(&p, QRectF(0, 0, 960, 600), QRectF(0, 0, 960, 600));
    return image;
}

}  // namespace

// A chart shown while a sweep arrives and then given inputs that add, drop
// or rename lines (the notches and the band's mean at the end, an SWR peak
// above the scale, a measured sweep, another language) draws at each step
// just what a chart built for that step's input draws: no line, mark, tick
// or legend entry left from an earlier step.
TEST(Plots, AChartUpdatedInPlaceDrawsAsANewOne)
{
    App();
    PlotInput done = Input();
    done.gainMean = 11.32;
    std::vector<PlotInput> steps;
    for (std::size_t arrived : {0, 1, 2, 9, 25}) {
        PlotInput part = Input();
        part.rows.resize(arrived);
        part.notches.clear();
        steps.push_back(part);
    }
    steps.push_back(done);
    PlotInput above = done;
    above.rows[9].zin = {20, -80};
    above.rows[9].swr = 14;
    steps.push_back(above);
    above.rows[9].swr = 17;  // the peak named in the legend grows
    steps.push_back(above);
    PlotInput measured = done;
    measured.measured = done.rows;
    for (SweepRow& r : measured.measured)
        r.zin *= 1.2;
    steps.push_back(measured);
    PlotInput russian = done;
    russian.language = PlotLanguage::Russian;
    russian.separator = ',';
    steps.push_back(russian);
    steps.push_back(done);
    for (const auto kind : {FrequencyChart::Kind::SwrImpedance, FrequencyChart::Kind::GainFb}) {
        QGraphicsScene shown;
        auto* chart = new FrequencyChart(kind, PlotInput());
        shown.addItem(chart);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            chart->Update(steps[i]);
            QGraphicsScene fresh;
            auto* built = new FrequencyChart(kind, steps[i]);
            fresh.addItem(built);
            EXPECT_TRUE(Drawn(shown, *chart) == Drawn(fresh, *built))
                << "step " << i << " of the " << (kind == FrequencyChart::Kind::GainFb ? "gain" : "SWR") << " chart";
        }
    }
}
