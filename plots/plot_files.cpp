// The plots as files: a chart drawn at the plots' size into SVG or PNG and
// put whole, and the four plots of a check written into a folder.
#include <QApplication>
#include <QBuffer>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QTextDocumentFragment>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "nec/text_file.h"
#include "plots/chart_parts.h"
#include "plots/plots.h"

namespace kvnec {

using chart::kSize;

QByteArray DrawChart(QChart& chart, PlotFormat format)
{
    chart.resize(kSize);
    chart.layout()->activate();
    QCoreApplication::processEvents();
    const QRectF source(QPointF(0, 0), kSize);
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
        QString title = QTextDocumentFragment::fromHtml(chart.title()).toPlainText();
        title.replace(QChar::LineSeparator, QLatin1String(": ")).replace(QLatin1Char('\n'), QLatin1String(": "));
        svg.setTitle(title.toHtmlEscaped());
        QPainter p;
        ok = p.begin(&svg);
        if (ok) {
            p.setFont(PlotFont(12));  // the family the file's groups name, not Qt's "Sans Serif"
            chart.scene()->render(&p, QRectF(), source);
            p.end();
        }
    } else {
        QImage image(kSize * 2, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        chart.scene()->render(&p, QRectF(), source);
        p.end();
        ok = image.save(&drawn, "PNG");
    }
    if (!ok)
        throw std::runtime_error("cannot draw the plot");
    return drawn.data();
}

void SaveChart(QChart* chart, const std::string& path, PlotFormat format)
{
    QGraphicsScene scene;  // owns the chart from here
    scene.addItem(chart);
    scene.setSceneRect(QRectF(QPointF(0, 0), kSize));
    QByteArray drawn;
    try {
        drawn = DrawChart(*chart, format);
    } catch (const std::exception&) {
        throw std::runtime_error("cannot draw the plot " + path);
    }
    WriteTextFile(path, std::string_view(drawn.constData(), static_cast<std::size_t>(drawn.size())));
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
