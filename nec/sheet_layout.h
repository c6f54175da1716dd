// What the antenna's drawing and the build sheet put where, for every front
// end: lines, rectangles, circles, polygons and texts with their sizes,
// anchors and colours, on pages in millimetres (the sheet) or in a target's
// own units (the drawing on a screen). The desktop renders them with Qt
// (plots/shape_painter.h), the page with SVG and pdf-lib
// (web/src/check_drawing.ts, check_sheet.ts); neither decides a place, a
// size, a colour or a word of them.
//
// Texts are laid out for DejaVu Sans (the font both front ends draw with):
// the layout measures with its advance widths and vertical metrics
// (nec/sheet_font.h); a renderer places a text by its anchor with its own
// measure of the same font.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "nec/build_sheet.h"
#include "nec/design.h"

namespace kvnec {

struct Rgba {
    std::uint8_t red = 0, green = 0, blue = 0;
    std::uint8_t alpha = 255;
};

// A point of a page or a target, y down.
struct CanvasPoint {
    double x = 0, y = 0;
};

struct CanvasRect {
    double x = 0, y = 0, width = 0, height = 0;
};

// Square: the stroke runs half its width past either end.
enum class LineCap { Flat, Square };
// Dash: 4 widths on, 2 off; DashDot: 4 on, 2 off, 1 on, 2 off.
enum class LineDash { Solid, Dash, DashDot };

struct Stroke {
    Rgba colour;
    double width = 0;  // 0: no stroke
    LineCap cap = LineCap::Square;
    LineDash dash = LineDash::Solid;
};

struct LineShape {
    CanvasPoint a, b;
    Stroke stroke;
};

struct RectShape {
    CanvasRect rect;
    Stroke stroke;
    std::optional<Rgba> fill;
};

struct CircleShape {
    CanvasPoint centre;
    double radius = 0;
    Stroke stroke;
    std::optional<Rgba> fill;
};

struct PolygonShape {
    std::vector<CanvasPoint> points;
    Stroke stroke;
    std::optional<Rgba> fill;
};

// Start: the text begins at `at`; Middle: is centred on it; End: ends there.
enum class TextAnchor { Start, Middle, End };

struct TextShape {
    CanvasPoint at;  // on the baseline
    std::string text;
    double size = 0;  // the font's em
    bool bold = false;
    TextAnchor anchor = TextAnchor::Start;
    Rgba colour;
};

struct Shape {
    std::variant<LineShape, RectShape, CircleShape, PolygonShape, TextShape> what;
    std::optional<CanvasRect> clip;  // drawn only within
};

// ---- The antenna's drawing ----

struct DrawingStyle {
    double fontSize = 11;  // labels, in the target's units
    double lineWidth = 1;  // thinnest line, in the target's units
    double pixel = 1;      // the device's pixel, in the target's units
    bool dimensions = true;
};

// The plan (mm, y up) to the target: x' = left + scale x, y' = middle - scale y.
struct PlanTransform {
    double scale = 1, left = 0, middle = 0;
    CanvasPoint Map(PlanPoint p) const { return {left + scale * p.x, middle - scale * p.y}; }
};

// The plan to `target` at one scale for both axes, the design centred, with
// room around it for the numbers and the dimensions.
PlanTransform PlanToTarget(const CanvasRect& target, const AntennaGeometry& geometry, const DrawingStyle& style = {});

// The antenna drawn into `target` at PlanToTarget's scale: both tubes,
// every dipole numbered with its arms on alternating tubes, the rear short,
// the feed's crossing and feed point, the length and the tube spacing
// dimensioned.
std::vector<Shape> DrawingShapes(
    const CanvasRect& target, const AntennaGeometry& geometry, const DrawingStyle& style = {});

// Each tube and its arms share one colour, so the alternation shows at a glance.
Rgba TubeColour(int tube);

// ---- The build sheet ----

// The drilling template: only up to this length of the tubes, mm.
inline constexpr double kTemplateMaxLengthMm = 2000;
// The length of tube each template page shows (A4 across, less its margins)
// and what the template adds at either end beyond dipoles 1 and N, mm.
inline constexpr double kTemplatePageSpanMm = 267;
inline constexpr double kTemplateEndMm = 10;

// The template's page count: 0 beyond kTemplateMaxLengthMm.
int TemplatePageCount(const AntennaGeometry& geometry);

struct SheetPage {
    double widthMm = 0, heightMm = 0;  // wider than high: A4 across
    std::vector<Shape> shapes;         // in mm from the page's top left
};

enum class SheetMedium {
    Pages,    // A4 pages: the sheet, then the drilling template (up to kTemplateMaxLengthMm)
    OnePage,  // one page as tall as the tables need, no template
};

// The sheet in Russian: the drawing, the tubes, the tolerances, the dipoles
// with the tube that carries each arm and the cut list; on pages also the
// tiled 1:1 drilling template with its joining marks and 100 mm check bar.
std::vector<SheetPage> LayOutBuildSheet(const Design& design, const BuildSheet& sheet, SheetMedium medium);

}  // namespace kvnec
