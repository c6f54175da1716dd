#include "plots/build_sheet_file.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "calc/number_text.h"
#include "nec/text_file.h"
#include "plots/antenna_drawing.h"
#include "plots/plots.h"

namespace kvnec {

namespace {

// Both files are laid out in tenths of a millimetre: 254 dots per inch.
constexpr int kDotsPerInch = 254;
constexpr double kUnitsPerMm = 10;
constexpr double kMargin = 150;  // 15 mm
constexpr QSizeF kA4(2100, 2970);
constexpr int kTextPx = 28;
constexpr int kHeadingPx = 36;
constexpr int kTitlePx = 56;
constexpr double kRow = 46;

QString Num(double value, int decimals)
{
    return QString::fromStdString(kv::FixedText(value, decimals, {.separator = ','}));
}

QString Signed(double value, int decimals)
{
    return QString::fromStdString(kv::FixedText(value, decimals, {.separator = ',', .sign = kv::SignStyle::Plus}));
}

// Writes the sheet's text from top to bottom, starting a new page (when the
// device has pages) where the next line would not fit.
class Flow {
public:
    Flow(QPainter& p, double bottom, std::function<void()> newPage)
        : p_(p),
          bottom_(bottom),
          newPage_(std::move(newPage))
    { }

    double Y() const { return y_; }
    void Skip(double dy) { y_ += dy; }

    void Room(double height)
    {
        if (y_ + height <= bottom_ || !newPage_)
            return;
        newPage_();
        y_ = kMargin;
    }

    void Line(const QString& text, int px = kTextPx, bool bold = false)
    {
        Room(px * 1.5);
        p_.setFont(PlotFont(px, bold));
        p_.drawText(QPointF(kMargin, y_ + px), text);
        y_ += px * 1.5;
    }

    // A table: its heading row repeated on every page it runs onto; numbers
    // aligned right, words left.
    struct Column {
        QString heading;
        double width;
        bool number;
    };
    void Table(const std::vector<Column>& columns, const std::vector<QStringList>& rows)
    {
        const auto row = [&](const auto& cellText, bool bold) {
            Room(kRow);
            p_.setFont(PlotFont(kTextPx, bold));
            double x = kMargin;
            for (std::size_t c = 0; c < columns.size(); ++c) {
                const QRectF cell(x, y_, columns[c].width, kRow);
                p_.setPen(QPen(Qt::darkGray, 1.5));
                p_.drawRect(cell);
                p_.setPen(Qt::black);
                p_.drawText(cell.adjusted(10, 0, -10, 0),
                    Qt::AlignVCenter | (columns[c].number ? Qt::AlignRight : Qt::AlignLeft), cellText(c));
                x += columns[c].width;
            }
            y_ += kRow;
        };
        const auto heading = [&] { row([&](std::size_t c) { return columns[c].heading; }, true); };
        Room(2 * kRow);
        heading();
        for (const QStringList& cells : rows) {
            if (y_ + kRow > bottom_ && newPage_) {
                Room(2 * kRow);
                heading();
            }
            row([&](std::size_t c) { return cells.value(static_cast<qsizetype>(c)); }, false);
        }
        y_ += kRow / 2;
    }

private:
    QPainter& p_;
    double bottom_;
    std::function<void()> newPage_;
    double y_ = kMargin;
};

QString Summary(const Design& d)
{
    return QStringLiteral(
        "a = %1 мм, Rвх = %2 Ом, λ = %3…%4 м, d = %5 мм; τ = %6, N = %7, L = %8 м, W = %9 Ом, D = %10 мм")
        .arg(Num(d.radiusMm, 2), Num(d.rin, 0), Num(d.lambdaMin, 3), Num(d.lambdaMax, 3), Num(d.tubeMm, 1),
            Num(d.tauShown, 5), QString::number(d.dipoles.size()), Num(d.lengthM, 3), Num(d.wShown, 0))
        .arg(Num(d.spacingMm, 2));
}

std::vector<QStringList> DipoleRows(const AntennaGeometry& g)
{
    std::vector<QStringList> rows;
    for (const SheetDipole& d : g.dipoles) {
        const SheetArm& up = d.arms[0].side > 0 ? d.arms[0] : d.arms[1];
        const SheetArm& down = d.arms[0].side > 0 ? d.arms[1] : d.arms[0];
        rows.push_back({QString::number(d.number), Num(d.positionMm, 1), Num(d.armMm, 1), Num(d.tipToTipMm, 1),
            QString::number(up.tube), QString::number(down.tube)});
    }
    return rows;
}

std::vector<QStringList> CutRows(const BuildSheet& sheet)
{
    std::vector<QStringList> rows;
    for (const CutItem& item : sheet.cutList)
        rows.push_back({QString::fromStdString(item.part), QString::number(item.count), Num(item.lengthMm, 1),
            QString::fromStdString(item.note)});
    return rows;
}

QStringList ToleranceLines(const BuildSheet& sheet)
{
    QStringList lines;
    lines << QStringLiteral("Волновое сопротивление линии W: %1 Ом на 1 мм ошибки в расстоянии D между центрами трубок")
                 .arg(Num(sheet.ohmPerMmSpacing, 2));
    if (!sheet.arms) {
        lines << QStringLiteral("Влияние длины плеч не рассчитано (нужен расчёт nec2c).");
        return lines;
    }
    const ArmTolerance& a = *sheet.arms;
    const auto edge = [](const std::optional<double>& v) {
        return v ? Signed(*v, 3) + QStringLiteral(" МГц") : QStringLiteral("вне расчёта");
    };
    lines << QStringLiteral("На 1 мм удлинения всех плеч (nec2c, плечи ±%1 мм):").arg(Num(a.stepMm, 1));
    lines << QStringLiteral("    нижний край полосы (КСВ = %1): %2; верхний край: %3")
                 .arg(Num(a.swrLimit, 1), edge(a.lowEdgeMhzPerMm), edge(a.highEdgeMhzPerMm));
    lines << QStringLiteral("    средний по полосе КУ: %1 дБ").arg(Signed(a.gainDbPerMm, 3));
    return lines;
}

// The drawing, the dipoles, the tubes, the tolerances and the cut list.
void PaintSheet(QPainter& p, const Design& design, const BuildSheet& sheet, Flow& flow, double width)
{
    const AntennaGeometry& g = sheet.geometry;
    flow.Line(QStringLiteral("Кварнис — лист сборки ЛПА"), kTitlePx, true);
    flow.Line(Summary(design));
    flow.Skip(20);

    const QRectF drawing(kMargin, flow.Y(), width, 900);
    p.setPen(QPen(Qt::lightGray, 2));
    p.drawRect(drawing);
    DrawAntenna(p, drawing.adjusted(20, 20, -20, -20), g, {.fontPx = 26, .linePx = 3, .dimensions = true});
    flow.Skip(drawing.height() + 30);
    p.setPen(Qt::black);
    flow.Line(QStringLiteral("Вид сверху; трубки 1 (синяя) и 2 (красная) разнесены на D, каждое плечо своего цвета "
                             "начинается от оси своей трубки."),
        24);

    flow.Line(QStringLiteral("Трубки линии"), kHeadingPx, true);
    flow.Line(QStringLiteral("2 трубки Ø %1 мм длиной %2 мм (от вибратора 1 до вибратора %3)")
                  .arg(Num(g.tubeDiameterMm, 1), Num(g.lengthMm, 1))
                  .arg(g.dipoles.size()));
    flow.Line(QStringLiteral("Между центрами трубок D = %1 мм, зазор D − d = %2 мм")
                  .arg(Num(g.spacingMm, 2), Num(g.gapMm, 2)));
    flow.Line(QStringLiteral("Короткозамыкатель — у вибратора 1; питание — у вибратора %1, кабель переходит с трубки 1 "
                             "на трубку 2.")
                  .arg(g.dipoles.size()));

    flow.Line(QStringLiteral("Допуски"), kHeadingPx, true);
    for (const QString& line : ToleranceLines(sheet))
        flow.Line(line);

    flow.Line(QStringLiteral("Вибраторы"), kHeadingPx, true);
    const double w = width / 6;
    flow.Table(
        {{QStringLiteral("№"), w * 0.5, false}, {QStringLiteral("от вибр. 1, мм"), w * 1.1, true},
            {QStringLiteral("плечо l, мм"), w * 1.1, true}, {QStringLiteral("2l, мм"), w * 1.1, true},
            {QStringLiteral("плечо + на трубке"), w * 1.1, true}, {QStringLiteral("плечо − на трубке"), w * 1.1, true}},
        DipoleRows(g));

    flow.Line(QStringLiteral("Раскрой"), kHeadingPx, true);
    flow.Table(
        {{QStringLiteral("деталь"), width * 0.34, false}, {QStringLiteral("шт."), width * 0.08, true},
            {QStringLiteral("длина, мм"), width * 0.14, true}, {QStringLiteral("примечание"), width * 0.44, false}},
        CutRows(sheet));
    flow.Line(QStringLiteral("Длина плеча l — от оси трубки до конца плеча."), 24);
}

// One page of the template: both tubes at 1:1 from plan x = start on, with
// the holes of every dipole, joining marks at both edges and the page number.
void PaintTemplatePage(QPainter& p, const AntennaGeometry& g, int page, int pages, double start)
{
    const QSizeF size(kA4.height(), kA4.width());  // A4 across
    const double span = kTemplatePageSpanMm * kUnitsPerMm;
    const auto x = [&](double mm) { return kMargin + (mm - start) * kUnitsPerMm; };
    const double right = kMargin + span;

    p.setPen(Qt::black);
    p.setFont(PlotFont(kHeadingPx, true));
    p.drawText(
        QPointF(kMargin, kMargin), QStringLiteral("Шаблон сверловки трубок, 1:1 — лист %1 из %2").arg(page).arg(pages));
    p.setFont(PlotFont(kTextPx));
    p.drawText(QPointF(kMargin, kMargin + 50),
        QStringLiteral("Печатать без масштабирования; отрезок ниже — ровно 100 мм. Листы совмещать по линиям стыка."));
    // The 100 mm check.
    const double barY = size.height() - kMargin - 40;
    p.setPen(QPen(Qt::black, 4));
    p.drawLine(QPointF(kMargin, barY), QPointF(kMargin + 100 * kUnitsPerMm, barY));
    for (double tick : {0.0, 50.0, 100.0})
        p.drawLine(QPointF(kMargin + tick * kUnitsPerMm, barY - 20), QPointF(kMargin + tick * kUnitsPerMm, barY + 20));
    p.setPen(Qt::black);
    p.drawText(QPointF(kMargin + 100 * kUnitsPerMm + 30, barY + 10), QStringLiteral("100 мм"));

    const double tubeHeight = std::max(g.tubeDiameterMm * kUnitsPerMm, 40.0);
    const std::array<double, 2> centre = {700, 1300};
    p.save();
    p.setClipRect(QRectF(kMargin, 0, span, size.height()));
    for (int t = 0; t < 2; ++t) {
        const double y = centre[t];
        QColor fill = TubeColour(t + 1);
        fill.setAlpha(40);
        p.setPen(QPen(TubeColour(t + 1), 3));
        p.setBrush(fill);
        p.drawRect(QRectF(x(0), y - tubeHeight / 2, g.lengthMm * kUnitsPerMm, tubeHeight));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, 1.5, Qt::DashDotLine));
        p.drawLine(QPointF(x(-kTemplateEndMm), y), QPointF(x(g.lengthMm + kTemplateEndMm), y));
        p.setFont(PlotFont(kTextPx));
        for (const SheetDipole& d : g.dipoles) {
            const SheetArm& arm = d.arms[t];
            const double hx = x(d.positionMm);
            p.setPen(QPen(Qt::black, 3));
            p.drawLine(QPointF(hx, y - tubeHeight / 2 - 60), QPointF(hx, y + tubeHeight / 2 + 60));
            p.drawEllipse(QPointF(hx, y), 15, 15);
            const QString label = QStringLiteral("%1 %2").arg(d.number).arg(arm.side > 0 ? "↑" : "↓");
            p.drawText(QPointF(hx + 12, y - tubeHeight / 2 - 70), label);
            p.drawText(QPointF(hx + 12, y + tubeHeight / 2 + 95), Num(d.positionMm, 1));
        }
        p.setPen(TubeColour(t + 1));
        p.setFont(PlotFont(kTextPx, true));
        p.drawText(QPointF(x(std::max(start, 0.0)) + 10, y - tubeHeight / 2 - 140),
            QStringLiteral("Трубка %1 (x от вибратора 1, мм; ↑/↓ — куда смотрит плечо)").arg(t + 1));
    }
    p.restore();

    // Joining lines: this page's edges, each with the neighbour's number.
    p.setPen(QPen(Qt::black, 2, Qt::DashLine));
    p.setFont(PlotFont(24));
    for (double edge : {kMargin, right}) {
        p.drawLine(QPointF(edge, 400), QPointF(edge, 1600));
        for (double y : centre) {
            QPolygonF mark;
            mark << QPointF(edge, y - 30) << QPointF(edge - 30, y - 70) << QPointF(edge + 30, y - 70);
            p.setBrush(Qt::black);
            p.drawPolygon(mark);
            p.setBrush(Qt::NoBrush);
        }
    }
    p.setPen(Qt::black);
    if (page > 1)
        p.drawText(QPointF(kMargin + 10, 1650), QStringLiteral("← стык с листом %1").arg(page - 1));
    if (page < pages)
        p.drawText(QPointF(right - 330, 1650), QStringLiteral("стык с листом %1 →").arg(page + 1));
    p.drawText(QPointF(size.width() - kMargin - 200, size.height() - kMargin + 40),
        QStringLiteral("лист %1 из %2").arg(page).arg(pages));
}

std::string WritePdf(const Design& design, const BuildSheet& sheet)
{
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&bytes);
        pdf.setTitle(QStringLiteral("Кварнис — лист сборки"));
        pdf.setCreator(QStringLiteral("Кварнис"));
        pdf.setResolution(kDotsPerInch);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter p(&pdf);
        const double width = kA4.width() - 2 * kMargin;
        Flow flow(p, kA4.height() - kMargin, [&] { pdf.newPage(); });
        PaintSheet(p, design, sheet, flow, width);

        const int pages = TemplatePageCount(sheet.geometry);
        for (int page = 1; page <= pages; ++page) {
            pdf.setPageOrientation(QPageLayout::Landscape);
            pdf.newPage();
            PaintTemplatePage(p, sheet.geometry, page, pages, -kTemplateEndMm + (page - 1) * kTemplatePageSpanMm);
        }
    }
    return bytes.data().toStdString();
}

std::string WriteSvg(const Design& design, const BuildSheet& sheet)
{
    // One page as tall as the tables need.
    const double rows = static_cast<double>(sheet.geometry.dipoles.size() + sheet.cutList.size() + 4);
    const double height = std::max(kA4.height(), 2200 + rows * kRow + kMargin);
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    {
        QSvgGenerator svg;
        svg.setOutputDevice(&bytes);
        svg.setResolution(kDotsPerInch);
        svg.setSize(QSize(static_cast<int>(kA4.width()), static_cast<int>(height)));
        svg.setViewBox(QRectF(0, 0, kA4.width(), height));
        svg.setTitle(QStringLiteral("Кварнис — лист сборки"));
        QPainter p(&svg);
        p.setFont(PlotFont(kTextPx));
        p.fillRect(QRectF(0, 0, kA4.width(), height), Qt::white);
        const double width = kA4.width() - 2 * kMargin;
        Flow flow(p, height - kMargin, {});
        PaintSheet(p, design, sheet, flow, width);
    }
    return bytes.data().toStdString();
}

}  // namespace

int TemplatePageCount(const AntennaGeometry& g)
{
    if (g.lengthMm > kTemplateMaxLengthMm)
        return 0;
    return static_cast<int>(std::ceil((g.lengthMm + 2 * kTemplateEndMm) / kTemplatePageSpanMm));
}

void WriteBuildSheet(const Design& design, const BuildSheet& sheet, const std::string& path, SheetFormat format)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("the build sheet needs a running Qt GUI application to draw");
    CheckWritableName(path);
    const std::string bytes = format == SheetFormat::Pdf ? WritePdf(design, sheet) : WriteSvg(design, sheet);
    WriteTextFile(path, bytes);
}

}  // namespace kvnec
