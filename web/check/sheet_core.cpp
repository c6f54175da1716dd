// The page's drawing and build sheet, as C functions for its script
// (web/src/check_sheet_core.ts): the shapes of nec/sheet_layout.h as JSON,
// and the arms' tolerance's two sweeps (nec/build_sheet.h), whose decks
// the page's Workers run as they run the check's.
//
//   kvs_drawing_begin({"inputs":[…6]})  the design the drawing shows
//     -> {"ok":true,"dipoles":6,"lengthMm":840} or {"ok":false,"error":"…"}
//   kvs_drawing_warm({"inputs":[…6]})   the same design laid out and forgotten
//                                        (in idle time: the browser compiles
//                                        a function at its first call)
//   kvs_drawing(x, y, width, height, fontSize, lineWidth)
//     -> {"ok":true,"shapes":[…],"plan":{"scale":…,"left":…,"middle":…}}
//        the drawing placed in that target (the page's pixels)
//   kvs_sheet_begin({"inputs":[…6]})    the sheet's design and its sweeps
//     -> {"ok":true,"runs":[{"first":0,"count":1},…],"runBytes":…} (runs
//        0 to n-1: the arms lengthened, n to 2n-1: shortened; one
//        frequency a run; runBytes as kvc_begin's)
//   kvs_sheet_deck(first, count)         a run's deck (text)
//   kvs_sheet_add(first, read)           the check core's kvc_read answer
//     -> {"ok":true,"done":12,"total":202}
//   kvs_sheet({"armsError":null|"…"})    once every run arrived, or with
//                                        the reason they did not
//     -> {"ok":true,"armsError":null|"…","pages":[{"width":210,
//         "height":297,"shapes":[…]},…]} (mm; the arms' tolerance from
//        the sweeps, absent with the reason when they failed)
//
// A shape: {"kind":"line","x1","y1","x2","y2","stroke"},
// {"kind":"rect","x","y","width","height","stroke","fill"},
// {"kind":"circle","cx","cy","r","stroke","fill"},
// {"kind":"polygon","points":[[x,y],…],"stroke","fill"},
// {"kind":"text","x","y","text","size","bold","anchor":"start"|"middle"|"end","colour"};
// each may carry "clip":[x,y,width,height]. A stroke: null or
// {"colour":"#1f5fb4","opacity":1,"width":…,"cap":"flat"|"square",
// "dash":"solid"|"dash"|"dashdot"}; a fill: null or {"colour","opacity"}.
#include <emscripten/emscripten.h>

#include <array>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "check_request.h"
#include "nec/build_sheet.h"
#include "nec/deck.h"
#include "nec/design.h"
#include "nec/printout.h"
#include "nec/sheet_layout.h"

namespace {

using nlohmann::json;

// The arms moved by this much either way, as on the desktop.
constexpr double kArmStepMm = 3;

struct SheetJob {
    kvnec::Design design;
    kvnec::BuildSheet sheet;
    std::array<kvnec::Deck, 2> decks;
    std::array<std::vector<std::optional<kvnec::FrequencyResult>>, 2> results;
    int done = 0;

    int PerDeck() const { return static_cast<int>(decks[0].frequenciesMHz.size()); }
    int Total() const { return 2 * PerDeck(); }
};

std::optional<kvnec::AntennaGeometry>& Drawn()
{
    static std::optional<kvnec::AntennaGeometry> geometry;
    return geometry;
}

std::optional<SheetJob>& Job()
{
    static std::optional<SheetJob> job;
    return job;
}

const char* Reply(const json& j)
{
    static std::string answer;
    answer = j.dump(-1, ' ', false, json::error_handler_t::replace);
    return answer.c_str();
}

const char* Failure(const std::string& error)
{
    return Reply({{"ok", false}, {"error", error}});
}

kvnec::Design DesignOf(const char* request)
{
    const json r = json::parse(request);
    return kvnec::MakeDesign(kvweb::InputsOf(r.at("inputs").get<std::vector<std::string>>()), kvweb::kTableDir);
}

std::string Hex(kvnec::Rgba c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
    return text;
}

json PaintJson(const std::optional<kvnec::Rgba>& fill)
{
    if (!fill)
        return nullptr;
    return {{"colour", Hex(*fill)}, {"opacity", fill->alpha / 255.0}};
}

json StrokeJson(const kvnec::Stroke& s)
{
    if (s.width <= 0)
        return nullptr;
    const char* dash = s.dash == kvnec::LineDash::Dash ? "dash"
        : s.dash == kvnec::LineDash::DashDot           ? "dashdot"
                                                       : "solid";
    return {{"colour", Hex(s.colour)}, {"opacity", s.colour.alpha / 255.0}, {"width", s.width},
        {"cap", s.cap == kvnec::LineCap::Flat ? "flat" : "square"}, {"dash", dash}};
}

json ShapeJson(const kvnec::Shape& shape)
{
    json j = std::visit(
        [](const auto& s) -> json {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, kvnec::LineShape>) {
                return {{"kind", "line"}, {"x1", s.a.x}, {"y1", s.a.y}, {"x2", s.b.x}, {"y2", s.b.y},
                    {"stroke", StrokeJson(s.stroke)}};
            } else if constexpr (std::is_same_v<T, kvnec::RectShape>) {
                return {{"kind", "rect"}, {"x", s.rect.x}, {"y", s.rect.y}, {"width", s.rect.width},
                    {"height", s.rect.height}, {"stroke", StrokeJson(s.stroke)}, {"fill", PaintJson(s.fill)}};
            } else if constexpr (std::is_same_v<T, kvnec::CircleShape>) {
                return {{"kind", "circle"}, {"cx", s.centre.x}, {"cy", s.centre.y}, {"r", s.radius},
                    {"stroke", StrokeJson(s.stroke)}, {"fill", PaintJson(s.fill)}};
            } else if constexpr (std::is_same_v<T, kvnec::PolygonShape>) {
                json points = json::array();
                for (const kvnec::CanvasPoint& p : s.points)
                    points.push_back({p.x, p.y});
                return {{"kind", "polygon"}, {"points", std::move(points)}, {"stroke", StrokeJson(s.stroke)},
                    {"fill", PaintJson(s.fill)}};
            } else {
                const char* anchor = s.anchor == kvnec::TextAnchor::Middle ? "middle"
                    : s.anchor == kvnec::TextAnchor::End                   ? "end"
                                                                           : "start";
                return {{"kind", "text"}, {"x", s.at.x}, {"y", s.at.y}, {"text", s.text}, {"size", s.size},
                    {"bold", s.bold}, {"anchor", anchor}, {"colour", Hex(s.colour)}};
            }
        },
        shape.what);
    if (shape.clip)
        j["clip"] = {shape.clip->x, shape.clip->y, shape.clip->width, shape.clip->height};
    return j;
}

json ShapesJson(const std::vector<kvnec::Shape>& shapes)
{
    json j = json::array();
    for (const kvnec::Shape& s : shapes)
        j.push_back(ShapeJson(s));
    return j;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* kvs_drawing_begin(const char* request)
{
    Drawn().reset();
    try {
        const kvnec::Design design = DesignOf(request);
        Drawn() = kvnec::MakeBuildSheet(design).geometry;
        return Reply({{"ok", true}, {"dipoles", Drawn()->dipoles.size()}, {"lengthMm", Drawn()->lengthMm}});
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

// The drawing's design of `request` laid out and forgotten: its functions
// compiled by the browser before the first check shows a drawing.
EMSCRIPTEN_KEEPALIVE void kvs_drawing_warm(const char* request)
{
    try {
        kvnec::MakeBuildSheet(DesignOf(request));
    } catch (const std::exception&) {
        // A design the table does not give warms only the functions it reached.
    }
}

EMSCRIPTEN_KEEPALIVE const char* kvs_drawing(
    double x, double y, double width, double height, double fontSize, double lineWidth)
{
    if (!Drawn())
        return Failure("no design to draw");
    const kvnec::CanvasRect target{x, y, width, height};
    const kvnec::DrawingStyle style{.fontSize = fontSize, .lineWidth = lineWidth, .pixel = 1, .dimensions = true};
    const kvnec::PlanTransform t = kvnec::PlanToTarget(target, *Drawn(), style);
    return Reply({{"ok", true}, {"shapes", ShapesJson(kvnec::DrawingShapes(target, *Drawn(), style))},
        {"plan", {{"scale", t.scale}, {"left", t.left}, {"middle", t.middle}}}});
}

EMSCRIPTEN_KEEPALIVE const char* kvs_sheet_begin(const char* request)
{
    Job().reset();
    try {
        SheetJob job;
        job.design = DesignOf(request);
        job.sheet = kvnec::MakeBuildSheet(job.design);
        job.decks = kvnec::ArmToleranceDecks(job.design, kvnec::SolverSettings{}, kArmStepMm);
        for (int k = 0; k < 2; ++k)
            job.results[k].assign(job.decks[k].frequenciesMHz.size(), std::nullopt);
        json runs = json::array();
        for (int first = 0; first < job.Total(); ++first)
            runs.push_back({{"first", first}, {"count", 1}});
        Job() = std::move(job);
        return Reply(
            {{"ok", true}, {"runs", std::move(runs)}, {"runBytes", kvweb::RunBytes(Job()->decks[0].totalSegments)}});
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

EMSCRIPTEN_KEEPALIVE const char* kvs_sheet_deck(int first, int count)
{
    static std::string deck;
    deck.clear();
    if (Job() && first >= 0 && first < Job()->Total()) {
        const int n = Job()->PerDeck();
        deck = kvnec::DeckForFrequencies(Job()->decks[first / n], first % n, count);
    }
    return deck.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* kvs_sheet_add(int first, const char* read)
{
    if (!Job() || first < 0 || first >= Job()->Total())
        return Failure("no such run of the arms' sweeps");
    SheetJob& job = *Job();
    try {
        const json answer = json::parse(read);
        const json& results = answer.at("results");
        if (results.size() != 1)
            return Failure("nec2c answered " + std::to_string(results.size()) + " frequencies for one");
        const int n = job.PerDeck();
        kvnec::FrequencyResult f = kvweb::ResultOf(results.at(0));
        f.mhz = job.decks[first / n].frequenciesMHz[first % n];
        auto& slot = job.results[first / n][first % n];
        if (!slot)
            ++job.done;
        slot = f;
        return Reply({{"ok", true}, {"done", job.done}, {"total", job.Total()}});
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

EMSCRIPTEN_KEEPALIVE const char* kvs_sheet(const char* request)
{
    if (!Job())
        return Failure("no build sheet has begun");
    SheetJob& job = *Job();
    try {
        const json r = json::parse(request);
        json armsError = r.value("armsError", json(nullptr));
        kvnec::BuildSheet sheet = job.sheet;
        if (armsError.is_null() && job.done != job.Total())
            armsError = "the arms' sweeps are not complete";
        if (armsError.is_null()) {
            std::array<std::vector<kvnec::FrequencyResult>, 2> sweeps;
            for (int k = 0; k < 2; ++k)
                for (const auto& result : job.results[k])
                    sweeps[k].push_back(*result);
            try {
                sheet.arms = kvnec::ArmToleranceFromSweeps(job.design, kArmStepMm, sweeps[0], sweeps[1]);
            } catch (const std::exception& e) {
                armsError = e.what();
            }
        }
        json pages = json::array();
        for (const kvnec::SheetPage& page : kvnec::LayOutBuildSheet(job.design, sheet, kvnec::SheetMedium::Pages))
            pages.push_back({{"width", page.widthMm}, {"height", page.heightMm}, {"shapes", ShapesJson(page.shapes)}});
        return Reply({{"ok", true}, {"armsError", armsError}, {"pages", std::move(pages)}});
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

}  // extern "C"
