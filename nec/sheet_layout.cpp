/*
 * Turns an antenna's geometry and design figures into lists of shapes with coordinates, leaving
 * the actual drawing to whoever reads them. LayOutBuildSheet makes the pages; a Canvas appends
 * shapes to the page it points at, and a Flow keeps the height reached and asks for a new page
 * when the next line would not fit. DrawAntenna serves both the sheet and DrawingShapes, and takes
 * its scale from PlanToTarget. The Canvas holds a pointer into the page list, so each page added
 * must be followed by Retarget before anything more is drawn.
 */
#include "nec/sheet_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

#include "calc/number_text.h"
#include "nec/sheet_font.h"

namespace kvnec {

namespace {

constexpr Rgba kBlack{0, 0, 0};
constexpr Rgba kInk{0x20, 0x20, 0x20};
constexpr Rgba kFeed{0x1a, 0x8a, 0x2e};
constexpr Rgba kTableRule{0x80, 0x80, 0x80};
constexpr Rgba kFrame{0xc0, 0xc0, 0xc0};

Rgba WithAlpha(Rgba c, std::uint8_t alpha)
{
    c.alpha = alpha;
    return c;
}

// The decimal comma is fixed here and does not follow the user's locale: it belongs to the sheet's
// Russian text.
std::string Num(double value, int decimals)
{
    return kv::FixedText(value, decimals, {.separator = ','});
}

// For figures that are changes per millimetre, where the sign tells the direction.
std::string Signed(double value, int decimals)
{
    return kv::FixedText(value, decimals, {.separator = ',', .sign = kv::SignStyle::Plus});
}

// Collects a page's shapes, each clipped to the clip in force.
class Canvas {
public:
    // Keeps the address of the caller's vector, which must stay in place for as long as shapes are
    // added.
    explicit Canvas(std::vector<Shape>& shapes)
        : shapes_(&shapes)
    { }
    // Changes where the next shapes go; the clip in force stays as it was.
    void Retarget(std::vector<Shape>& shapes) { shapes_ = &shapes; }
    // Holds for the shapes added from now on, until the next call; nullopt lifts it.
    void Clip(std::optional<CanvasRect> clip) { clip_ = clip; }

    void Line(CanvasPoint a, CanvasPoint b, const Stroke& stroke) { Add(LineShape{a, b, stroke}); }
    void Rect(const CanvasRect& r, const Stroke& stroke, std::optional<Rgba> fill = {})
    {
        Add(RectShape{r, stroke, fill});
    }
    void Circle(CanvasPoint c, double radius, const Stroke& stroke, std::optional<Rgba> fill = {})
    {
        Add(CircleShape{c, radius, stroke, fill});
    }
    void Polygon(std::vector<CanvasPoint> points, const Stroke& stroke, std::optional<Rgba> fill)
    {
        Add(PolygonShape{std::move(points), stroke, fill});
    }
    void Text(CanvasPoint at, std::string text, double size, Rgba colour, TextAnchor anchor = TextAnchor::Start,
        bool bold = false)
    {
        Add(TextShape{at, std::move(text), size, bold, anchor, colour});
    }

private:
    // Each shape carries its own copy of the clip, so a later Clip() does not touch those already
    // added.
    template <typename T> void Add(T shape) { shapes_->push_back({std::move(shape), clip_}); }

    std::vector<Shape>* shapes_;
    std::optional<CanvasRect> clip_;
};

// ---- The drawing ----

// The lines written right of the feed, top to bottom.
std::array<std::string, 3> FeedLabels(const AntennaGeometry& g)
{
    // RoomFor measures these same strings that DrawAntenna writes, so a changed text gets its room
    // by itself. DrawAntenna picks them by index: 0 goes above the feed's level in the feed's
    // colour, 1 and 2 follow below it.
    return {"точка питания", "D = " + Num(g.spacingMm, 2) + " мм",
        "зазор " + Num(g.gapMm, 2) + " мм, d = " + Num(g.tubeDiameterMm, 1) + " мм"};
}

// Where the feed's lines start, right of the feed point.
double FeedLabelsOffset(const DrawingStyle& style)
{
    // Leaves the spacing's mark free: its vertical line stands 1.5 em right of the feed and its
    // ticks end at 2 em, so the text starts 0.3 em past them.
    return style.fontSize * 2.3;
}

// Room around the plan for the labels: the numbers above, the length's
// dimension below, the feed's lines to the right (as wide as the widest).
struct Margins {
    // In the target's own units, the same as the style's font size.
    double left, top, right, bottom;
};

Margins RoomFor(const DrawingStyle& style, const AntennaGeometry& g)
{
    // The room is counted in lines of 1.4 em. Below a dimensioned plan three lines make 4.2 em:
    // the dimension line lies 1.2 em under the arm tips and its text reaches down to about 2.6 em.
    const double line = style.fontSize * 1.4;
    if (!style.dimensions)
        return {line * 1.8, line * 1.5, line, line};
    double widest = 0;
    for (const std::string& text : FeedLabels(g))
        widest = std::max(widest, DejaVuSansWidth(text, style.fontSize));
    return {line * 1.8, line * 1.5, FeedLabelsOffset(style) + widest + style.fontSize * 0.5, line * 3};
}

// A dimension line from a to b with arrow heads and its text centred beside it.
void Dimension(Canvas& c, CanvasPoint a, CanvasPoint b, const std::string& text, const DrawingStyle& style,
    const Stroke& stroke, bool textBelow)
{
    // The text is shifted from the middle in y alone, so this suits level dimension lines.
    c.Line(a, b, stroke);
    const double head = style.fontSize * 0.6;
    // Each wing 20 degrees off the line, from its tip back along it.
    const double along = std::atan2(b.y - a.y, b.x - a.x);
    constexpr double kWing = 20 * std::numbers::pi / 180;
    // At a the wings open towards b; at b the direction is turned by half a circle, so they open
    // back towards a.
    for (const auto& [tip, angle] : {std::pair{a, along}, std::pair{b, along + std::numbers::pi}})
        for (double side : {kWing, -kWing})
            c.Line(tip, {tip.x + head * std::cos(angle + side), tip.y + head * std::sin(angle + side)}, stroke);
    const CanvasPoint middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
    // A text's y is its baseline. Below the line it must go down by the whole ascent for the
    // letters to clear the line; above it a small gap is enough.
    const double y =
        textBelow ? middle.y + kDejaVuAscent * style.fontSize + style.fontSize * 0.2 : middle.y - style.fontSize * 0.3;
    c.Text({middle.x, y}, text, style.fontSize, kInk, TextAnchor::Middle);
}

void DrawAntenna(Canvas& c, const CanvasRect& target, const AntennaGeometry& g, const DrawingStyle& style)
{
    // The same mapping a caller gets from PlanToTarget with these arguments, so plan points can be
    // found again on the finished drawing. Whatever changes the margins must be done there, not
    // here.
    const PlanTransform t = PlanToTarget(target, g, style);
    const auto at = [&](PlanPoint q) { return t.Map(q); };
    const double line = style.lineWidth;
    const double font = style.fontSize;

    // The tubes, their true width (at least two lines thick).
    for (const SheetTube& tube : g.tubes) {
        const double thick = std::max(g.tubeDiameterMm * t.scale, 2 * line);
        const CanvasPoint a = at(tube.line.a), b = at(tube.line.b);
        // The tube is drawn level at a's height with the width b.x - a.x, so its line must run
        // from the smaller x to the larger.
        c.Rect({a.x, a.y - thick / 2, b.x - a.x, thick}, {TubeColour(tube.number), line},
            WithAlpha(TubeColour(tube.number), 70));
    }

    // The arms in their tube's colour, then the dipole's number by its upper tip.
    for (const SheetDipole& d : g.dipoles) {
        // At least one and a half lines thick, so thin arms stay visible at a small scale. Flat
        // caps end the stroke exactly at the arm's tip, which the length dimension and the numbers
        // are set against.
        for (const SheetArm& arm : d.arms)
            c.Line(at(arm.wire.a), at(arm.wire.b),
                {TubeColour(arm.tube), std::max(g.armDiameterMm * t.scale, 1.5 * line), LineCap::Flat});
        const CanvasPoint tip = at({d.positionMm, d.armMm});
        c.Text({tip.x, tip.y - font * 0.35}, std::to_string(d.number), font, kInk, TextAnchor::Middle);
    }

    // The rear short and the feed's crossing between the tubes, the feed point.
    c.Line(at(g.rearShort.a), at(g.rearShort.b), {kInk, 2.5 * line, LineCap::Flat});
    // Added after the tubes and arms so that the feed lies on top of them.
    const Stroke feedStroke{kFeed, 2 * line, LineCap::Flat};
    c.Line(at(g.feedCrossing.a), at(g.feedCrossing.b), feedStroke);
    const CanvasPoint feed = at(g.feedPoint);
    // The marker grows with the line width, plus one pixel of the style: on the sheet 2.5 * 0.3 +
    // 0.1 = 0.85 mm.
    c.Circle(feed, 2.5 * line + style.pixel, feedStroke, kFeed);

    // The dipoles' numbers are already drawn by now, so they appear without dimensions too;
    // RoomFor makes the same distinction when it sets the margins.
    if (!style.dimensions)
        return;
    const Stroke ink{kInk, line};
    // The length, below the plan; its extension lines start clear of the
    // lowest arm tips.
    const double tips = at({0, -g.HalfWidthMm()}).y;
    // HalfWidthMm() gives the lowest tips of the whole plan, not those of the first or last
    // dipole, so the dimension line clears every arm on its way.
    const double below = tips + font * 1.2;
    const CanvasPoint a{at({0, 0}).x, below}, b{at({g.lengthMm, 0}).x, below};
    for (const CanvasPoint& end : {a, b})
        c.Line({end.x, tips + font * 0.3}, {end.x, below + font * 0.4}, ink);
    Dimension(c, a, b, "L = " + Num(g.lengthMm, 1) + " мм", style, ink, true);

    // The spacing, right of the feed: too small to dimension between the
    // tubes at this scale, so named beside them.
    const double x = feed.x + font * 1.5;
    // Both tubes are needed here, in the order of g.tubes.
    const CanvasPoint top = at({g.lengthMm, g.tubes[0].y}), bottom = at({g.lengthMm, g.tubes[1].y});
    c.Line({feed.x, top.y}, {x + font * 0.5, top.y}, ink);
    c.Line({feed.x, bottom.y}, {x + font * 0.5, bottom.y}, ink);
    c.Line({x, top.y}, {x, bottom.y}, ink);
    // The three baselines lie 1.6 em and 0.3 em above the feed point and 0.9 em below it, which
    // centres the block roughly on the feed.
    const double textX = feed.x + FeedLabelsOffset(style);
    const double textY = feed.y - font * 0.3;
    const std::array<std::string, 3> labels = FeedLabels(g);
    c.Text({textX, textY}, labels[1], font, kInk);
    c.Text({textX, textY + font * 1.2}, labels[2], font, kInk);
    c.Text({textX, textY - font * 1.3}, labels[0], font, kFeed);
    const CanvasPoint rear = at({0, g.tubes[0].y});
    // Anchored at its end, the text grows left into the margin RoomFor leaves there; half an
    // ascent down centres its capitals on the feed's height.
    c.Text({rear.x - font * 0.4, feed.y + kDejaVuAscent * font / 2}, "КЗ", font, kInk, TextAnchor::End);
}

// ---- The sheet, in mm ----

constexpr double kMargin = 15;
// An upright page; the template pages swap the two.
constexpr double kA4Width = 210, kA4Height = 297;
constexpr double kTextSize = 2.8;
constexpr double kHeadingSize = 3.6;
constexpr double kTitleSize = 5.6;
constexpr double kNoteSize = 2.4;
constexpr double kRow = 4.6;
constexpr double kCellInset = 1;

// Writes the sheet's text from top to bottom, starting a new page (when the
// medium has pages) where the next line would not fit.
class Flow {
public:
    // `bottom` is the lowest y that text may reach. An empty `newPage` means a page without end:
    // nothing is then checked against `bottom`.
    Flow(Canvas& c, double bottom, std::function<void()> newPage)
        : c_(c),
          bottom_(bottom),
          newPage_(std::move(newPage))
    { }

    double Y() const { return y_; }
    // Moves down without asking for room, so a block drawn by hand must be known to fit.
    void Skip(double dy) { y_ += dy; }

    // Call before drawing anything of this height. On the sheet `bottom` is 297 - 15 = 282 mm: a
    // table row of 4.6 mm at y = 278 would end at 282.6, so it goes to the next page at y = 15. A
    // block that ends exactly at `bottom` still fits.
    void Room(double height)
    {
        if (y_ + height <= bottom_ || !newPage_)
            return;
        newPage_();
        y_ = kMargin;
    }

    // One line per call, without wrapping: a long text has to be split by the caller. The baseline
    // lies one size below the line's top and the next line starts 1.5 sizes down, 4.2 mm for the
    // plain text.
    void Line(const std::string& text, double size = kTextSize, bool bold = false)
    {
        Room(size * 1.5);
        c_.Text({kMargin, y_ + size}, text, size, kBlack, TextAnchor::Start, bold);
        y_ += size * 1.5;
    }

    // A table: its heading row repeated on every page it runs onto; numbers
    // aligned right, words left, each cell's text centred in its height.
    struct Column {
        std::string heading;
        double width;
        bool number;
    };
    void Table(const std::vector<Column>& columns, const std::vector<std::vector<std::string>>& rows)
    {
        // Ascent and descent together are 1.164 em, 3.26 mm at a size of 2.8; the 1.34 mm left of
        // the 4.6 mm row is halved above and below, which puts the baseline about 3.27 mm under
        // the row's top.
        const double baseline = (kRow - (kDejaVuAscent + kDejaVuDescent) * kTextSize) / 2 + kDejaVuAscent * kTextSize;
        // Takes a function from column index to text, so that the heading and the body rows are
        // drawn by the same code.
        const auto row = [&](const auto& cellText, bool bold) {
            Room(kRow);
            double x = kMargin;
            for (std::size_t k = 0; k < columns.size(); ++k) {
                const Column& column = columns[k];
                c_.Rect({x, y_, column.width, kRow}, {kTableRule, 0.15});
                const CanvasPoint at{column.number ? x + column.width - kCellInset : x + kCellInset, y_ + baseline};
                c_.Text(at, cellText(k), kTextSize, kBlack, column.number ? TextAnchor::End : TextAnchor::Start, bold);
                x += column.width;
            }
            y_ += kRow;
        };
        const auto heading = [&] { row([&](std::size_t k) { return columns[k].heading; }, true); };
        // Keeps the heading together with the first row: it never stands alone at the foot of a
        // page.
        Room(2 * kRow);
        heading();
        for (const std::vector<std::string>& cells : rows) {
            // Tested here before row() makes its own room, since row() would start the page
            // without a heading. When one row no longer fits, two do not either, so Room(2 * kRow)
            // is sure to turn the page.
            if (y_ + kRow > bottom_ && newPage_) {
                Room(2 * kRow);
                heading();
            }
            // A row with fewer cells than columns is filled up with empty ones, and cells past the
            // last column are left out.
            row([&](std::size_t k) { return k < cells.size() ? cells[k] : std::string(); }, false);
        }
        y_ += kRow / 2;
    }

private:
    Canvas& c_;
    double bottom_;
    std::function<void()> newPage_;
    double y_ = kMargin;
};

// N counts the design's dipoles, while the sheet's other lines count the geometry's, so both must
// come from the same design.
std::string Summary(const Design& d)
{
    return "a = " + Num(d.radiusMm, 2) + " мм, Rвх = " + Num(d.rin, 0) + " Ом, λ = " + Num(d.lambdaMin, 3) + "…" +
        Num(d.lambdaMax, 3) + " м, d = " + Num(d.tubeMm, 1) + " мм; τ = " + Num(d.tauShown, 5) +
        ", N = " + std::to_string(d.dipoles.size()) + ", L = " + Num(d.lengthM, 3) + " м, W = " + Num(d.wShown, 0) +
        " Ом, D = " + Num(d.spacingMm, 2) + " мм";
}

// The cells stand in the order of the column headings in LayOutSheet; change the two together. The
// two arms of a dipole are told apart by the sign of `side`, not by their place in the array, so
// the last two columns are the tube of the arm on the plus side and then that of the other.
std::vector<std::vector<std::string>> DipoleRows(const AntennaGeometry& g)
{
    std::vector<std::vector<std::string>> rows;
    for (const SheetDipole& d : g.dipoles) {
        const SheetArm& up = d.arms[0].side > 0 ? d.arms[0] : d.arms[1];
        const SheetArm& down = d.arms[0].side > 0 ? d.arms[1] : d.arms[0];
        rows.push_back({std::to_string(d.number), Num(d.positionMm, 1), Num(d.armMm, 1), Num(d.tipToTipMm, 1),
            std::to_string(up.tube), std::to_string(down.tube)});
    }
    return rows;
}

// The cells follow the cut list's headings in LayOutSheet.
std::vector<std::vector<std::string>> CutRows(const BuildSheet& sheet)
{
    std::vector<std::vector<std::string>> rows;
    for (const CutItem& item : sheet.cutList)
        rows.push_back({item.part, std::to_string(item.count), Num(item.lengthMm, 1), item.note});
    return rows;
}

// Gives four lines, or two when the arms' influence was not computed: the line's impedance needs
// no nec2c run, so it is given either way.
std::vector<std::string> ToleranceLines(const BuildSheet& sheet)
{
    std::vector<std::string> lines;
    lines.push_back("Волновое сопротивление линии W: " + Num(sheet.ohmPerMmSpacing, 2) +
        " Ом на 1 мм ошибки в расстоянии D между центрами трубок");
    if (!sheet.arms) {
        lines.emplace_back("Влияние длины плеч не рассчитано (нужен расчёт nec2c).");
        return lines;
    }
    const ArmTolerance& a = *sheet.arms;
    // Each edge of the band may be missing on its own; the text then says it lies outside the
    // calculation instead of giving a number.
    const auto edge = [](const std::optional<double>& v) { return v ? Signed(*v, 3) + " МГц" : "вне расчёта"; };
    lines.push_back("На 1 мм удлинения всех плеч (nec2c, плечи ±" + Num(a.stepMm, 1) + " мм):");
    lines.push_back("    нижний край полосы (КСВ = " + Num(a.swrLimit, 1) + "): " + edge(a.lowEdgeMhzPerMm) +
        "; верхний край: " + edge(a.highEdgeMhzPerMm));
    lines.push_back("    средний по полосе КУ: " + Signed(a.gainDbPerMm, 3) + " дБ");
    return lines;
}

// The drawing, the tubes, the tolerances, the dipoles and the cut list.
void LayOutSheet(Canvas& c, const Design& design, const BuildSheet& sheet, Flow& flow)
{
    const AntennaGeometry& g = sheet.geometry;
    const double width = kA4Width - 2 * kMargin;
    const std::string n = std::to_string(g.dipoles.size());
    flow.Line("Кварнис — лист сборки ЛПА", kTitleSize, true);
    flow.Line(Summary(design));
    flow.Skip(2);

    // Placed without Room(), as it always comes near the top of the first page: 15 mm of margin,
    // 8.4 of title, 4.2 of summary and 2 skipped put it at 29.6 mm, and it ends at 119.6. Anything
    // long added above it would need that check.
    const CanvasRect drawing{kMargin, flow.Y(), width, 90};
    c.Rect(drawing, {kFrame, 0.2});
    // The plan keeps 2 mm off the frame on each side, 176 by 86 mm of the 180 by 90.
    DrawAntenna(c, {drawing.x + 2, drawing.y + 2, drawing.width - 4, drawing.height - 4}, g,
        {.fontSize = 2.6, .lineWidth = 0.3, .pixel = 0.1, .dimensions = true});
    // The frame was drawn past the flow, so its height is skipped by hand, with 3 mm of air.
    flow.Skip(drawing.height + 3);
    // Names the colours that TubeColour() gives; change the two together.
    flow.Line("Вид сверху; трубки 1 (синяя) и 2 (красная) разнесены на D, каждое плечо своего цвета "
              "начинается от оси своей трубки.",
        kNoteSize);

    flow.Line("Трубки линии", kHeadingSize, true);
    flow.Line("2 трубки Ø " + Num(g.tubeDiameterMm, 1) + " мм длиной " + Num(g.lengthMm, 1) +
        " мм (от вибратора 1 до вибратора " + n + ")");
    flow.Line("Между центрами трубок D = " + Num(g.spacingMm, 2) + " мм, зазор D − d = " + Num(g.gapMm, 2) + " мм");
    flow.Line(
        "Короткозамыкатель — у вибратора 1; питание — у вибратора " + n + ", кабель переходит с трубки 1 на трубку 2.");

    flow.Line("Допуски", kHeadingSize, true);
    for (const std::string& line : ToleranceLines(sheet))
        flow.Line(line);

    flow.Line("Вибраторы", kHeadingSize, true);
    // The widths add up to the whole: 0.5 + 5 * 1.1 = 6 parts of 30 mm, so one column of 15 mm and
    // five of 33.
    const double w = width / 6;
    flow.Table(
        {{"№", w * 0.5, false}, {"от вибр. 1, мм", w * 1.1, true}, {"плечо l, мм", w * 1.1, true},
            {"2l, мм", w * 1.1, true}, {"плечо + на трубке", w * 1.1, true}, {"плечо − на трубке", w * 1.1, true}},
        DipoleRows(g));

    flow.Line("Раскрой", kHeadingSize, true);
    // The shares add up to 1, which ends the table at the right margin.
    flow.Table({{"деталь", width * 0.34, false}, {"шт.", width * 0.08, true}, {"длина, мм", width * 0.14, true},
                   {"примечание", width * 0.44, false}},
        CutRows(sheet));
    flow.Line("Длина плеча l — от оси трубки до конца плеча.", kNoteSize);
}

// One page of the template, A4 across: both tubes at 1:1 from plan x =
// start on, with the holes of every dipole, joining marks at both edges,
// the 100 mm check bar and the page number.
void LayOutTemplatePage(Canvas& c, const AntennaGeometry& g, int page, int pages, double start)
{
    const double pageWidth = kA4Height, pageHeight = kA4Width;
    const double span = kTemplatePageSpanMm;
    // One millimetre of plan is one of paper, with no scale factor: `start` falls on the left
    // margin and start + span on the right edge, where the next page begins.
    const auto x = [&](double mm) { return kMargin + (mm - start); };
    const double right = kMargin + span;
    const std::string of = std::to_string(page) + " из " + std::to_string(pages);

    c.Text(
        {kMargin, kMargin}, "Шаблон сверловки трубок, 1:1 — лист " + of, kHeadingSize, kBlack, TextAnchor::Start, true);
    c.Text({kMargin, kMargin + 5},
        "Печатать без масштабирования; отрезок ниже — ровно 100 мм. Листы совмещать по линиям стыка.", kTextSize,
        kBlack);
    // The 100 mm check: its ticks at 0, 50 and 100 mm.
    const double barY = pageHeight - kMargin - 4;
    // With a page 210 mm high the bar lies at 191 mm, under the tubes and the joining lines.
    const Stroke bar{kBlack, 0.4};
    c.Line({kMargin, barY}, {kMargin + 100, barY}, bar);
    for (double tick : {0.0, 50.0, 100.0})
        c.Line({kMargin + tick, barY - 2}, {kMargin + tick, barY + 2}, bar);
    c.Text({kMargin + 100 + 3, barY + 1}, "100 мм", kTextSize, kBlack);

    // A thin tube is drawn at least 4 mm high to stay readable. This changes its height alone; the
    // positions along the tube stay true.
    const double tubeHeight = std::max(g.tubeDiameterMm, 4.0);
    // Heights on the paper, chosen for room and not the real spacing D: each tube is marked from
    // its own strip.
    const std::array<double, 2> centre = {70, 130};
    // Every page draws both tubes and all dipoles at full length, and this clip cuts out the
    // page's own part. Without it the neighbours' parts would run through the margins and off the
    // paper.
    c.Clip(CanvasRect{kMargin, 0, span, pageHeight});
    for (int t = 0; t < 2; ++t) {
        const double y = centre[t];
        c.Rect({x(0), y - tubeHeight / 2, g.lengthMm, tubeHeight}, {TubeColour(t + 1), 0.3},
            WithAlpha(TubeColour(t + 1), 40));
        c.Line({x(-kTemplateEndMm), y}, {x(g.lengthMm + kTemplateEndMm), y},
            {kBlack, 0.15, LineCap::Square, LineDash::DashDot});
        const Stroke hole{kBlack, 0.3};
        for (const SheetDipole& d : g.dipoles) {
            // Takes arms[t] as the arm on tube t + 1, so the arms must be stored in the tubes'
            // order; DipoleRows goes by `side` instead.
            const SheetArm& arm = d.arms[t];
            const double hx = x(d.positionMm);
            c.Line({hx, y - tubeHeight / 2 - 6}, {hx, y + tubeHeight / 2 + 6}, hole);
            // A fixed 1.5 mm radius, whatever the arm's diameter: it marks the place, not the size
            // of the hole.
            c.Circle({hx, y}, 1.5, hole);
            c.Text({hx + 1.2, y - tubeHeight / 2 - 7}, std::to_string(d.number) + (arm.side > 0 ? " ↑" : " ↓"),
                kTextSize, kBlack);
            c.Text({hx + 1.2, y + tubeHeight / 2 + 9.5}, Num(d.positionMm, 1), kTextSize, kBlack);
        }
        // On the first page `start` is -kTemplateEndMm, so the title begins at dipole 1; on later
        // pages it begins at the page's left edge, as further left it would be clipped away.
        c.Text({x(std::max(start, 0.0)) + 1, y - tubeHeight / 2 - 14},
            "Трубка " + std::to_string(t + 1) + " (x от вибратора 1, мм; ↑/↓ — куда смотрит плечо)", kTextSize,
            TubeColour(t + 1), TextAnchor::Start, true);
    }
    // Lifted before the joining marks, whose triangles reach 3 mm past the edges and would be cut
    // in half.
    c.Clip(std::nullopt);

    // Joining lines: this page's edges, each with the neighbour's number.
    const Stroke join{kBlack, 0.2, LineCap::Square, LineDash::Dash};
    // The first and last pages get both lines as well; just the notes below depend on there being
    // a neighbour. The triangles point down at each tube's centre line with their tips 3 mm above
    // it, at the same heights on every page, so they meet when two sheets are laid together.
    for (double edge : {kMargin, right}) {
        c.Line({edge, 40}, {edge, 160}, join);
        for (double y : centre)
            c.Polygon({{edge, y - 3}, {edge - 3, y - 7}, {edge + 3, y - 7}}, join, kBlack);
    }
    if (page > 1)
        c.Text({kMargin + 1, 165}, "← стык с листом " + std::to_string(page - 1), kNoteSize, kBlack);
    if (page < pages)
        c.Text({right - 33, 165}, "стык с листом " + std::to_string(page + 1) + " →", kNoteSize, kBlack);
    c.Text({pageWidth - kMargin - 20, pageHeight - kMargin + 4}, "лист " + of, kNoteSize, kBlack);
}

}  // namespace

// Any number other than 1 gets the second tube's colour. The sheet's caption names both colours in
// words.
Rgba TubeColour(int tube)
{
    return tube == 1 ? Rgba{0x1f, 0x5f, 0xb4} : Rgba{0xc0, 0x39, 0x2b};
}

// Takes the smaller of the two scales so that the whole plan fits, and centres it in the room
// left. With 200 by 100 free, a plan 1000 mm long with arms of 400 mm allows 0.2 and 0.125: at
// 0.125 it is 125 long, with 37.5 free on each side. The lower bounds keep the scale finite and
// positive for an empty plan or a target smaller than its margins. The offsets are where plan
// point (0, 0) falls, the line between the two halves being at mid-height.
PlanTransform PlanToTarget(const CanvasRect& target, const AntennaGeometry& g, const DrawingStyle& style)
{
    const Margins m = RoomFor(style, g);
    const double width = std::max(target.width - m.left - m.right, 1.0);
    const double height = std::max(target.height - m.top - m.bottom, 1.0);
    const double planWidth = std::max(g.lengthMm, 1e-3);
    const double planHeight = 2 * std::max(g.HalfWidthMm(), 1e-3);
    const double scale = std::min(width / planWidth, height / planHeight);
    return {scale, target.x + m.left + (width - planWidth * scale) / 2, target.y + m.top + height / 2};
}

std::vector<Shape> DrawingShapes(const CanvasRect& target, const AntennaGeometry& g, const DrawingStyle& style)
{
    std::vector<Shape> shapes;
    Canvas c(shapes);
    DrawAntenna(c, target, g, style);
    return shapes;
}

// Counts the tube with kTemplateEndMm added at both ends, a part page as a whole one. For an
// antenna over the length limit it gives 0, and LayOutBuildSheet then adds no template at all.
int TemplatePageCount(const AntennaGeometry& g)
{
    if (g.lengthMm > kTemplateMaxLengthMm)
        return 0;
    return static_cast<int>(std::ceil((g.lengthMm + 2 * kTemplateEndMm) / kTemplatePageSpanMm));
}

std::vector<SheetPage> LayOutBuildSheet(const Design& design, const BuildSheet& sheet, SheetMedium medium)
{
    std::vector<SheetPage> pages;
    if (medium == SheetMedium::OnePage) {
        // The page is made tall enough beforehand, because without page breaks nothing stops the
        // text at its end. The 220 mm cover all but the tables' rows, which takes about 185 mm
        // with four tolerance lines; a new section may need more. With 20 dipoles and 10 cut
        // items, 34 rows give 220 + 156.4 + 15 = 391.4 mm.
        const double rows = static_cast<double>(sheet.geometry.dipoles.size() + sheet.cutList.size() + 4);
        const double height = std::max(kA4Height, 220 + rows * kRow + kMargin);
        pages.push_back({kA4Width, height, {}});
        Canvas c(pages.back().shapes);
        Flow flow(c, height - kMargin, {});
        LayOutSheet(c, design, sheet, flow);
        return pages;
    }
    pages.push_back({kA4Width, kA4Height, {}});
    Canvas c(pages.back().shapes);
    // push_back may move the pages, which leaves the canvas pointing at freed memory, so Retarget
    // comes straight after it. The lambda refers to `pages` and `c`, which both outlive the flow.
    Flow flow(c, kA4Height - kMargin, [&] {
        pages.push_back({kA4Width, kA4Height, {}});
        c.Retarget(pages.back().shapes);
    });
    LayOutSheet(c, design, sheet, flow);
    const int count = TemplatePageCount(sheet.geometry);
    for (int page = 1; page <= count; ++page) {
        // A4 across, so width and height change places. Page 1 starts kTemplateEndMm before dipole
        // 1 and each next one a full span further, so one page's right edge is the next one's
        // left.
        pages.push_back({kA4Height, kA4Width, {}});
        c.Retarget(pages.back().shapes);
        LayOutTemplatePage(c, sheet.geometry, page, count, -kTemplateEndMm + (page - 1) * kTemplatePageSpanMm);
    }
    return pages;
}

}  // namespace kvnec
