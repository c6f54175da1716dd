/*
 * Draws the build sheet as a PDF or an SVG into a memory buffer, then hands the finished bytes to
 * WriteTextFile. Both writers lay the sheet out in millimetres through LayOutBuildSheet and paint
 * it with PaintShapes at the same scale, differing in medium and page handling.
 */
#include "plots/build_sheet_file.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <stdexcept>

#include "nec/text_file.h"
#include "plots/shape_painter.h"

namespace kvnec {

namespace {

// Both files are written in tenths of a millimetre: 254 dots per inch.
constexpr int kDotsPerInch = 254;
// 254 dots per inch over 25.4 mm per inch gives 10 units per mm, so A4's 210 mm is 2100 units; the
// two constants must change together.
constexpr double kUnitsPerMm = 10;

QPageLayout::Orientation OrientationOf(const SheetPage& page)
{
    return page.widthMm > page.heightMm ? QPageLayout::Landscape : QPageLayout::Portrait;
}

std::string WritePdf(const Design& design, const BuildSheet& sheet)
{
    const std::vector<SheetPage> pages = LayOutBuildSheet(design, sheet, SheetMedium::Pages);
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    {
        // The block ends the painter first and the PDF writer after it, which completes the
        // document; the bytes are read only then.
        QPdfWriter pdf(&bytes);
        pdf.setTitle(QStringLiteral("Кварнис — лист сборки"));
        pdf.setCreator(QStringLiteral("Кварнис"));
        pdf.setResolution(kDotsPerInch);
        // Set before the painter begins, for the first page; zero margins put the painter's origin
        // at the paper's corner.
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), OrientationOf(pages.front()), QMarginsF()));
        QPainter p(&pdf);
        for (std::size_t k = 0; k < pages.size(); ++k) {
            if (k > 0) {
                // A new orientation applies from the next page on, so it has to precede newPage.
                pdf.setPageOrientation(OrientationOf(pages[k]));
                pdf.newPage();
            }
            PaintShapes(p, pages[k].shapes, kUnitsPerMm);
        }
    }
    return bytes.data().toStdString();
}

std::string WriteSvg(const Design& design, const BuildSheet& sheet)
{
    const SheetPage page = LayOutBuildSheet(design, sheet, SheetMedium::OnePage).front();
    const QSizeF size(page.widthMm * kUnitsPerMm, page.heightMm * kUnitsPerMm);
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    {
        QSvgGenerator svg;
        svg.setOutputDevice(&bytes);
        svg.setResolution(kDotsPerInch);
        // The size takes whole units while the view box keeps the fraction: a height of 300.26 mm
        // gives 3003 and 3002.6.
        svg.setSize(size.toSize());
        svg.setViewBox(QRectF(QPointF(0, 0), size));
        svg.setTitle(QStringLiteral("Кварнис — лист сборки"));
        QPainter p(&svg);
        p.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
        PaintShapes(p, page.shapes, kUnitsPerMm);
    }
    return bytes.data().toStdString();
}

}  // namespace

void WriteBuildSheet(const Design& design, const BuildSheet& sheet, const std::string& path, SheetFormat format)
{
    // The cast also fails for a plain QCoreApplication, which has no fonts to draw with.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("the build sheet needs a running Qt GUI application to draw");
    // The name is checked before the layout and drawing are done.
    CheckWritableName(path);
    const std::string bytes = format == SheetFormat::Pdf ? WritePdf(design, sheet) : WriteSvg(design, sheet);
    WriteTextFile(path, bytes);
}

}  // namespace kvnec
