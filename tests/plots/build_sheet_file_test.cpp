// The antenna's drawing and the build sheet files: the arms drawn where the
// dipole table puts them, in their tube's colour; the PDF's pages, cut list
// and drilling template read back with poppler's tools; the SVG readable.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cstdio>
#include <memory>

#include "calc/number_text.h"
#include "nec/sheet_font.h"
#include "plots/antenna_drawing.h"
#include "plots/antenna_view.h"
#include "plots/build_sheet_file.h"
#include "plots/plots.h"
#include "plots/shape_painter.h"
#include "tests/fixture_table.h"
#include "tests/test_support.h"

using namespace kvnec;

namespace {

// The files need Qt's fonts: one application for the whole test program,
// made by the first test that draws and gone before the program's statics.
class QtApplication final : public ::testing::Environment {
public:
    // Qt allows one application per process, so app_ is filled only when none exists yet. Later
    // calls, or an application made elsewhere, leave it as it is.
    void Ensure()
    {
        if (!QCoreApplication::instance())
            app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    // QApplication keeps a reference to argc and the argv pointers for its whole life. These
    // members stand before app_ so that they are destroyed after it.
    int argc_ = 1;
    char name_[20] = "kvarnis_plots_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// googletest owns the environment once it is registered and deletes it itself, so this pointer is
// only for calling Ensure. Registration happens during static initialisation, before the tests
// run.
QtApplication* const qtApplication =
    static_cast<QtApplication*>(::testing::AddGlobalTestEnvironment(new QtApplication));

void EnsureApplication()
{
    qtApplication->Ensure();
}

// MakeDesign is given the folder, not the file, so the table has to be written there under this
// name before the call.
Design ExampleDesign()
{
    kvtest::TempDir dir;
    kvtest::WriteBytes(dir / "datebase.txt", kvtest::FixtureTableBytes());
    return MakeDesign({"5", "75", "8", "1", "2", "12"}, dir.path());
}

// The worked example stretched along and across to a length of `metres`.
Design Stretched(double metres)
{
    // Positions and half lengths share one factor, taken from the last dipole: if that stands at
    // 10 m, asking for 1.5 m gives 0.15, and a dipole at 4 m moves to 0.6 m. The other fields of
    // the design keep their values. There must be a dipole, and the last one's x must not be zero.
    Design d = ExampleDesign();
    const double factor = metres / d.dipoles.back().x;
    for (Dipole& dip : d.dipoles) {
        dip.x *= factor;
        dip.halfLength *= factor;
    }
    // Set apart from the dipoles, so that the design's stated length agrees with where its last
    // dipole now stands.
    d.lengthM = metres;
    return d;
}

// What a shell command writes to its standard output. The exit status is dropped: a tool that is
// not installed or fails shows up as text the caller does not find.
std::string Output(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    // fread gives 0 at the end of the output or on an error, and either ends the loop; a short
    // last block is appended with just the bytes it got.
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, got);
    ::pclose(pipe);
    return out;
}

// The page count from pdfinfo's "Pages:" line, or -1 without one. The label is 6 characters long,
// and stoi skips the padding after it. The path stands in single quotes for the shell, so it must
// hold none itself.
int PdfPages(const std::string& path)
{
    const std::string info = Output("pdfinfo '" + path + "'");
    const auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// Lengths are looked up in the PDF as text, so this must give the sheet's own form: one decimal
// after a comma.
std::string Mm(double value)
{
    return kv::FixedText(value, 1, {.separator = ','});
}

}  // namespace

// The layout measures its labels with DejaVu Sans's widths of its own:
// every letter's is the advance Qt gives the font it draws them with (to
// Qt's 1/64 of a pixel).
TEST(AntennaDrawing, TheLayoutMeasuresLettersAsQtDoes)
{
    EnsureApplication();
    const QFontMetricsF metrics(PlotFont(100));
    // Printable ASCII and the Cyrillic letters, 95 and 96 characters; both ends are included.
    for (const auto& [first, last] : {std::pair{U'\x20', U'\x7E'}, std::pair{U'\x400', U'\x45F'}})
        for (char32_t c = first; c <= last; ++c) {
            const QString letter = QString::fromUcs4(&c, 1);
            EXPECT_NEAR(DejaVuSansWidth(letter.toStdString(), 100), metrics.horizontalAdvance(letter), 1.0 / 64)
                << letter.toStdString();
        }
}

TEST(AntennaDrawing, EveryArmIsDrawnAtItsPlaceInItsTubesColour)
{
    EnsureApplication();
    const AntennaGeometry g = MakeBuildSheet(ExampleDesign()).geometry;
    QImage image(1200, 700, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it is filled before anything is drawn.
    image.fill(Qt::white);
    const QRectF target(0, 0, 1200, 700);
    const DrawingStyle style{.fontSize = 12, .lineWidth = 2, .dimensions = true};
    {
        QPainter p(&image);
        DrawAntenna(p, target, g, style);
    }
    // Made from the same target, geometry and style as the drawing; with others the sample points
    // below would miss the arms.
    const QTransform t = PlanToTarget(target, g, style);
    // The signs differ because y grows upwards in the plan and downwards in the image.
    EXPECT_DOUBLE_EQ(t.m11(), -t.m22());  // one scale along and across
    EXPECT_TRUE(target.contains(t.mapRect(QRectF(0, -g.HalfWidthMm(), g.lengthMm, 2 * g.HalfWidthMm()))));
    // Wide or narrow, the target holds the labels too: none runs out into
    // the room left of it and right of it.
    for (const QSize size : {QSize(1200, 700), QSize(400, 700)}) {
        // 200 pixels are added on each side: for a target 1200 wide the image is 1600 wide and the
        // target covers 200 to 1400. The height gets no margin, so only ink to the left and right
        // is counted.
        QImage room(size.width() + 400, size.height(), QImage::Format_RGB32);
        room.fill(Qt::white);
        const QRectF inside(200, 0, size.width(), size.height());
        {
            QPainter p(&room);
            DrawAntenna(p, inside, g, style);
        }
        int inkOutside = 0;
        for (int y = 0; y < room.height(); ++y) {
            for (int x = 0; x < room.width(); ++x)
                inkOutside += !inside.contains(x, y) && room.pixel(x, y) != qRgb(255, 255, 255);
        }
        EXPECT_EQ(inkOutside, 0) << size.width() << " x " << size.height();
    }
    for (const SheetDipole& d : g.dipoles) {
        for (const SheetArm& arm : d.arms) {
            // Three quarters out along the arm: clear of the tubes and the labels.
            const QPointF point = t.map(QPointF(d.positionMm, arm.wire.a.y + 0.75 * (arm.wire.b.y - arm.wire.a.y)));
            const QColor seen = image.pixelColor(point.toPoint());
            const QColor tube = ToQColor(TubeColour(arm.tube));
            SCOPED_TRACE("dipole " + std::to_string(d.number) + " tube " + std::to_string(arm.tube));
            EXPECT_NEAR(seen.red(), tube.red(), 40);
            EXPECT_NEAR(seen.blue(), tube.blue(), 40);
        }
    }
}

TEST(BuildSheetFile, PdfHoldsTheCutListAndTheTemplateOfAShortAntenna)
{
    EnsureApplication();
    const kvtest::TempDir dir;
    // The longer antenna stands for the case without a template, where the word must not appear in
    // the PDF at all.
    const struct {
        double metres;
        int templatePages;
    } cases[] = {{1.5, 6}, {5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metres);
        const Design d = Stretched(c.metres);
        const BuildSheet sheet = MakeBuildSheet(d);
        EXPECT_EQ(TemplatePageCount(sheet.geometry), c.templatePages);
        const std::string path = dir / "sheet.pdf";
        WriteBuildSheet(d, sheet, path, SheetFormat::Pdf);
        const int pages = PdfPages(path);
        const std::string text = Output("pdftotext -layout '" + path + "' -");
        ASSERT_NE(text.find("Раскрой"), std::string::npos);
        for (const CutItem& item : sheet.cutList)
            EXPECT_NE(text.find(item.part), std::string::npos) << item.part;
        for (const SheetDipole& dip : sheet.geometry.dipoles) {
            EXPECT_NE(text.find(Mm(dip.armMm)), std::string::npos) << dip.number;
            EXPECT_NE(text.find(Mm(dip.tipToTipMm)), std::string::npos) << dip.number;
            EXPECT_NE(text.find(Mm(dip.positionMm)), std::string::npos) << dip.number;
        }
        // The sheet itself on the first page, the template after it.
        const std::string first = Output("pdftotext -f 1 -l 1 '" + path + "' -");
        EXPECT_NE(first.find("лист сборки"), std::string::npos);
        if (c.templatePages == 0) {
            EXPECT_EQ(text.find("Шаблон"), std::string::npos);
            continue;
        }
        // The template pages come last, so what precedes them is the sheet: with 8 pages and a
        // template of 6, the sheet has 2 and template page 1 is PDF page 3.
        const int sheetPages = pages - c.templatePages;
        ASSERT_GE(sheetPages, 1);
        for (int i = 1; i <= c.templatePages; ++i) {
            const std::string page = Output("pdftotext -f " + std::to_string(sheetPages + i) + " -l " +
                std::to_string(sheetPages + i) + " '" + path + "' -");
            EXPECT_NE(
                page.find("лист " + std::to_string(i) + " из " + std::to_string(c.templatePages)), std::string::npos);
        }
        // The pages cover the tubes and their ends, the last one not needlessly.
        EXPECT_GE(c.templatePages * kTemplatePageSpanMm, sheet.geometry.lengthMm + 2 * kTemplateEndMm);
        // One page fewer must fall short, which together with the check above pins the count to
        // the smallest that covers the length and both ends.
        EXPECT_LT((c.templatePages - 1) * kTemplatePageSpanMm, sheet.geometry.lengthMm + 2 * kTemplateEndMm);
    }
}

TEST(BuildSheetFile, SvgNamesItsFontInPixelsAndRendersWithRsvg)
{
    EnsureApplication();
    const kvtest::TempDir dir;
    const Design d = ExampleDesign();
    const std::string path = dir / "sheet.svg";
    WriteBuildSheet(d, MakeBuildSheet(d), path, SheetFormat::Svg);
    const std::string svg = kvtest::ReadBytes(path);
    EXPECT_NE(svg.find("DejaVu Sans"), std::string::npos);
    EXPECT_NE(svg.find("Раскрой"), std::string::npos);
    const std::string png = dir / "sheet.png";
    // system gives 0 only when the shell ran the converter and it succeeded. Loading the PNG
    // afterwards shows that it wrote a real image.
    EXPECT_EQ(std::system(("rsvg-convert -o '" + png + "' '" + path + "'").c_str()), 0);
    QImage image(QString::fromStdString(png));
    EXPECT_FALSE(image.isNull());
}

TEST(AntennaView, ZoomKeepsThePointUnderThePointerAndDragPans)
{
    EnsureApplication();
    AntennaView view;
    view.resize(800, 500);
    view.SetGeometry(MakeBuildSheet(ExampleDesign()).geometry);
    const QPointF pointer(600, 300);
    // The plan point under the pointer is taken before the zoom; mapping it again afterwards must
    // land on the same pixel.
    const QPointF planPoint = view.PlanTransform().inverted().map(pointer);
    const double scale = view.PlanTransform().m11();

    // Qt counts 120 units per wheel notch, so 240 is two notches forward.
    QWheelEvent wheel(
        pointer, view.mapToGlobal(pointer), {}, QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns, so the view's new state can be read at once without an
    // event loop.
    QApplication::sendEvent(&view, &wheel);
    EXPECT_GT(view.Zoom(), 1.5);
    EXPECT_GT(view.PlanTransform().m11(), 1.5 * scale);
    const QPointF after = view.PlanTransform().map(planPoint);
    EXPECT_NEAR(after.x(), pointer.x(), 1e-6);
    EXPECT_NEAR(after.y(), pointer.y(), 1e-6);

    const QPointF before = view.PlanTransform().map(QPointF(0, 0));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100), view.mapToGlobal(QPointF(100, 100)), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    // In a move event no button is the cause, while the left one is reported as held; that is how
    // Qt describes a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(130, 90), view.mapToGlobal(QPointF(130, 90)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(130, 90), view.mapToGlobal(QPointF(130, 90)),
        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    QApplication::sendEvent(&view, &move);
    QApplication::sendEvent(&view, &release);
    // The pointer went from (100, 100) to (130, 90), so the plan's origin must shift by 30 and -10
    // pixels.
    const QPointF moved = view.PlanTransform().map(QPointF(0, 0)) - before;
    EXPECT_NEAR(moved.x(), 30, 1e-6);
    EXPECT_NEAR(moved.y(), -10, 1e-6);

    // Minus zooms out, 0 shows the whole antenna again.
    QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"));
    QApplication::sendEvent(&view, &minus);
    EXPECT_LT(view.Zoom(), 2.0);
    QKeyEvent zero(QEvent::KeyPress, Qt::Key_0, Qt::NoModifier, QStringLiteral("0"));
    QApplication::sendEvent(&view, &zero);
    EXPECT_DOUBLE_EQ(view.Zoom(), 1);
    // The scale is back at the value measured before the wheel event, so neither zooming nor
    // dragging leaves a trace in it.
    EXPECT_DOUBLE_EQ(view.PlanTransform().m11(), scale);
}
