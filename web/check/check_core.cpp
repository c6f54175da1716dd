// The page's check, as C functions for its script (web/src/check_core.ts):
// the same design, deck, printout reader, criteria and report as
// `kvarnis-nec check`, from nec/. nec2c itself runs in the page's Workers;
// this core writes the decks they run and reads the printouts they answer.
//
// One check at a time, as the check window holds one:
//   kvc_set_table(bytes, size)           the design table the page carries
//   kvc_begin({"inputs":["1.4","75","11.5","1","2","8"],"separator":","})
//     -> {"ok":true,"frequencies":[140.0,…],"segments":289,
//         "runBytes":25.4e6,"swrLimit":2.5,"gainAsked":11.5,
//         "gainTolerance":0.5,"fbLimit":15,"swrCeiling":10,"swrShare":0.9,
//         "smith":{"swrRadius":0.4286,"swrLabel":"КСВ 2.5",
//                  "resistance":[{"cx":0.1667,"cy":0,"r":0.8333,
//                                 "x":-0.6667,"label":"0.2"},…],
//                  "reactance":[{"cx":1,"cy":5,"r":5},…]},
//         "patternFrequencies":[140.0,198.0,280.0],
//         "patternFloor":-40,"patternRings":[-30,-20,-10,0],
//         "runs":[{"first":-1,"count":3},{"first":0,"count":1},…]}
//        or {"ok":false,"error":"…"} (the calculation's own message)
//     The run of first -1 is the pattern cuts' (the desktop's three
//     frequencies, every 2 degrees), queued first so that it ends early.
//   kvc_warm(request)                    kvc_begin's request: the functions a
//                                        check calls here run once, their
//                                        results forgotten (in idle time,
//                                        before the first check); the answer
//                                        kvc_begin would give
//   kvc_deck(first, count)               a run's deck, "CM …" (text)
//   kvc_read(printout)                   a run's printout read (in a Worker,
//                                        with no check begun there)
//     -> {"ok":true,"results":[{"mhz":140.0,"re":73.2,"im":-1.2,
//         "forward":…,"backward":…,"peak":…,"average":0.998,
//         "has":[true,true,true,true]}]} (zin, forward, backward, average)
//   kvc_read_patterns(printout, sizes)   the pattern run's printout read (in
//                                        a Worker), as the charts draw it;
//                                        sizes: the rings' labels' [width,
//                                        height] in radii of the outer ring,
//                                        "[[0.31,0.11],…]", one per ring
//     -> {"ok":true,"e":[{"peak":7.9,"beamwidth":64,"angle":[0,2,…,360],
//               "db":[0,-0.01,…,0]}],"h":[…],
//         "eLabels":[{"x":-0.12,"y":0.64},…],"hLabels":[…]}
//        (one cut per frequency of "patternFrequencies", in their order;
//        dB below each cut's peak, no lower than "patternFloor", the cut
//        closed at 360 degrees; beamwidth 0: no -3 dB lobe; a label's
//        centre per ring, in radii, x right and y up)
//   kvc_add(first, results)              kvc_read's answer, runs in any order
//     -> {"ok":true,"done":12,"rows":[{"i":0,"mhz":…,"gain":…,"fb":…,
//         "r":…,"x":…,"swr":…,"power":…,"gre":…,"gim":…}]}
//        (gre, gim: the reflection coefficient against Rвх, for the
//        Smith chart)
//   kvc_refine()                         once every run so far arrived
//     -> {"ok":true,"runs":[{"first":101,"count":1},…]} (the frequencies
//        nec/refine.h adds where neighbours differ, one a run, numbered on
//        from the even sweep's; none once the sweep is resolved)
//   kvc_end()                            once kvc_refine gave no runs
//     -> {"ok":true,"report":"…","met":false,"failures":"gain",
//         "figures":{"gainMean":…,"swrMax":…,"fbMedian":…,"powerMin":…,
//         "powerMax":…,…},"gainAsked":11.5,"rin":75,
//         "verdict":"Обещание таблицы не выполнено.\n…"} (the check
//         window's words, nec/verdict_text.h)
//   kvc_domain()                         once a check has begun: the warning
//                                        that the design lies outside the
//                                        promise's domain, "" inside (text)
//   kvc_failure_text(stopped, error)     a cancel or a solver's error, as the
//                                        check window words it (text)
//   kvc_export(kind)                     once kvc_end: 0 the NEC deck, 1 CSV,
//                                        2 JSON, 3 Touchstone, as kvarnis-nec
//                                        check --deck, --csv, --json, --s1p
//     -> {"ok":true,"text":"…"}
//   kvc_measured_largest()               the largest .s1p read, bytes
//   kvc_measured(name, text)             a measured .s1p laid over, kept
//                                        across checks
//     -> {"ok":true,"message":"Измерение a.s1p: 21 частот"} or
//        {"ok":false,"error":"Измерение a.s1p не прочитано: …"}
//   kvc_measured_rows()                  its rows scored as the check window
//                                        scores them (MeasuredRows): against
//                                        the check's Rвх, before one against
//                                        the file's reference
//     -> {"ok":true,"rows":[{"i":0,"mhz":…,"r":…,"x":…,"swr":…,"gre":…,
//         "gim":…}],"smith":{…}} (gre, gim against that resistance; the
//         Smith grid as kvc_begin's, for a sweep shown before any
//         check)
// Answers are UTF-8 JSON, valid until the next call; their numbers travel
// with 17 digits, so a result read in a Worker is the same double here. The numbers of the
// report use the separator asked for; those of the JSON are plain numbers
// for the charts, and the charts' labels have the point: the page writes
// them with the separator it has when it draws them.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <complex>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "calc/number_text.h"
#include "check_request.h"
#include "nec/chart_values.h"
#include "nec/criteria.h"
#include "nec/deck.h"
#include "nec/design.h"
#include "nec/design_title.h"
#include "nec/export.h"
#include "nec/pattern.h"
#include "nec/printout.h"
#include "nec/refine.h"
#include "nec/report.h"
#include "nec/ring_labels.h"
#include "nec/verdict_text.h"

namespace {

using nlohmann::json;

using kvweb::kTableDir;

// Frequencies per nec2c run. A process costs the desktop enough that it runs
// two at a time; a fresh WebAssembly instance costs a few milliseconds, so
// the page runs one, for the even share of its Workers and the progress.
constexpr int kRunFrequencies = 1;

// The pattern run's number in place of a first frequency.
constexpr int kPatternRun = -1;

struct Check {
    kvnec::Inputs inputs;
    kvnec::Design design;
    kvnec::Deck deck;
    char separator = '.';
    std::optional<double> gainAsked;
    std::vector<std::optional<kvnec::FrequencyResult>> results;
    std::vector<double> patternMhz;
    int done = 0;
    // The frequencies added where neighbours differ, numbered on from the
    // even sweep's (run n + k is added[k]), and their results as they come.
    std::vector<double> added;
    std::vector<std::optional<kvnec::FrequencyResult>> addedResults;
    int addedDone = 0;

    bool Complete() const
    {
        return done == static_cast<int>(results.size()) && addedDone == static_cast<int>(added.size());
    }
    // The even sweep and the added points, by frequency.
    std::vector<kvnec::FrequencyResult> Sweep() const
    {
        std::vector<kvnec::FrequencyResult> all;
        for (const auto& r : results)
            all.push_back(*r);
        for (const auto& r : addedResults)
            all.push_back(*r);
        std::sort(all.begin(), all.end(),
            [](const kvnec::FrequencyResult& a, const kvnec::FrequencyResult& b) { return a.mhz < b.mhz; });
        return all;
    }
};

std::optional<Check>& Current()
{
    static std::optional<Check> check;
    return check;
}

// A measured sweep laid over the checks, kept across them.
std::optional<kvnec::MeasuredSweep>& Measured()
{
    static std::optional<kvnec::MeasuredSweep> measured;
    return measured;
}

std::string& Answer()
{
    static std::string answer;
    return answer;
}

const char* Reply(const json& j)
{
    Answer() = j.dump(-1, ' ', false, json::error_handler_t::replace);
    return Answer().c_str();
}

const char* Failure(const std::string& error)
{
    return Reply({{"ok", false}, {"error", error}});
}

json RowJson(int index, const kvnec::SweepRow& row, double rin)
{
    const std::complex<double> gamma = kvnec::Reflection(row.zin, rin);
    return {{"i", index}, {"mhz", row.mhz}, {"gain", row.gainDbi}, {"fb", row.fbDb}, {"r", row.zin.real()},
        {"x", row.zin.imag()}, {"swr", row.swr}, {"power", row.power}, {"gre", gamma.real()}, {"gim", gamma.imag()}};
}

// The Smith chart's grid (nec/chart_values.h): each resistance's circle
// labelled where it meets the real axis on the left; the labels with the
// point, which the page writes with its separator as it draws them.
json SmithJson(double swrLimit)
{
    const auto circle = [](const kvnec::SmithCircle& c) {
        return json{{"cx", c.centre.real()}, {"cy", c.centre.imag()}, {"r", c.radius}};
    };
    json resistance = json::array(), reactance = json::array();
    for (double v : kvnec::kSmithGrid) {
        json r = circle(kvnec::ResistanceCircle(v));
        r["x"] = kvnec::Reflection({v, 0}, 1).real();
        r["label"] = kv::GeneralText(v, 6, '.');
        resistance.push_back(std::move(r));
        reactance.push_back(circle(kvnec::ReactanceCircle(v)));
        reactance.push_back(circle(kvnec::ReactanceCircle(-v)));
    }
    return {{"swrRadius", kvnec::SwrCircle(swrLimit).radius}, {"swrLabel", "КСВ " + kv::GeneralText(swrLimit, 6, '.')},
        {"resistance", std::move(resistance)}, {"reactance", std::move(reactance)}};
}

// A cut as drawn (nec/chart_values.h), closed at 360 degrees.
json CutJson(const kvnec::PatternCut& c)
{
    kvnec::PatternTrace t = kvnec::DrawnTrace(c);
    if (!t.db.empty()) {
        t.angleDeg.push_back(360);
        t.db.push_back(t.db.front());
    }
    return {{"peak", kvnec::PatternPeak(c)}, {"beamwidth", c.beamwidthDeg}, {"angle", std::move(t.angleDeg)},
        {"db", std::move(t.db)}};
}

// Where a plane's chart writes its rings' values (nec/ring_labels.h), off
// its cuts, for labels of `sizes` ([width, height] in radii of the outer
// ring, one per ring of PatternRingsDb): their centres in radii, x right
// and y up. The page draws 0 degrees to the right and counter-clockwise,
// the mirror across the diagonal of the desktop's plane (0 degrees up,
// clockwise) in which the labels are placed.
json RingLabelsJson(const std::vector<kvnec::PatternCut>& cuts, const std::vector<kvnec::PlanePoint>& sizes)
{
    std::vector<kvnec::PlanePoint> curves;
    for (const kvnec::PatternCut& c : cuts) {
        const std::vector<kvnec::PlanePoint> points = kvnec::TracePoints(kvnec::DrawnTrace(c), kvnec::kPatternFloorDb);
        curves.insert(curves.end(), points.begin(), points.end());
    }
    std::vector<kvnec::PlanePoint> mirrored;
    for (const kvnec::PlanePoint& s : sizes)
        mirrored.push_back({s.y, s.x});
    json labels = json::array();
    for (const kvnec::LabelBox& b :
        kvnec::PlaceRingLabels(curves, kvnec::PatternRingsDb(), mirrored, kvnec::kPatternFloorDb))
        labels.push_back({{"x", b.centre.y}, {"y", b.centre.x}});
    return labels;
}

json ResultJson(const kvnec::FrequencyResult& r)
{
    return {{"mhz", r.mhz}, {"re", r.zin.real()}, {"im", r.zin.imag()}, {"forward", r.forwardDbi},
        {"backward", r.backwardDbi}, {"peak", r.peakDbi}, {"average", r.averageGain},
        {"has", {r.hasZin, r.hasForward, r.hasBackward, r.hasAverage}}};
}

json FiguresJson(const kvnec::BandFigures& f)
{
    return {{"gainMean", f.gainMean}, {"gainMin", f.gainMin}, {"gainMax", f.gainMax}, {"fbMedian", f.fbMedian},
        {"fbMin", f.fbMin}, {"swrMax", f.swrMax}, {"swrMaxMhz", f.swrMaxMhz}, {"swrShare", f.swrShare},
        {"swrLimit", f.swrLimit}, {"powerMin", f.powerMin}, {"powerMax", f.powerMax}, {"count", f.count}};
}

// A check begun from a request of kvc_begin, and kvc_begin's answer.
std::pair<Check, json> Begin(const char* request)
{
    const json r = json::parse(request);
    Check c;
    c.inputs = kvweb::InputsOf(r.at("inputs").get<std::vector<std::string>>());
    const std::string separator = r.value("separator", ".");
    c.separator = separator == "," ? ',' : '.';
    c.design = kvnec::MakeDesign(c.inputs, kTableDir);
    c.deck = kvnec::WriteDeck(c.design, kvnec::SolverSettings{}, kvnec::FileTitle(c.inputs));
    c.gainAsked = kvnec::GainAsked(c.inputs);
    const int n = static_cast<int>(c.deck.frequenciesMHz.size());
    c.results.assign(static_cast<std::size_t>(n), std::nullopt);
    c.patternMhz = kvnec::PatternFrequencies(c.design);
    json runs = json::array();
    runs.push_back({{"first", kPatternRun}, {"count", c.patternMhz.size()}});
    for (int first = 0; first < n; first += kRunFrequencies)
        runs.push_back({{"first", first}, {"count", std::min(kRunFrequencies, n - first)}});
    json answer = {{"ok", true}, {"frequencies", c.deck.frequenciesMHz}, {"segments", c.deck.totalSegments},
        {"runBytes", kvweb::RunBytes(c.deck.totalSegments)}, {"swrLimit", kvnec::kPromise.swrLimit},
        {"gainTolerance", kvnec::kPromise.gainTolerance}, {"fbLimit", kvnec::kPromise.fbMedianMin},
        {"swrCeiling", kvnec::kSwrCeiling}, {"swrShare", kvnec::kPromise.swrShare},
        {"smith", SmithJson(kvnec::kPromise.swrLimit)}, {"patternFrequencies", c.patternMhz},
        {"patternFloor", kvnec::kPatternFloorDb}, {"patternRings", kvnec::PatternRingsDb()}, {"runs", std::move(runs)}};
    answer["gainAsked"] = c.gainAsked ? json(*c.gainAsked) : json(nullptr);
    return {std::move(c), std::move(answer)};
}

// kvc_read's answer of a run added to check `c`: kvc_add's answer.
json Add(Check& c, int first, const json& read)
{
    const auto failure = [](const std::string& error) { return json{{"ok", false}, {"error", error}}; };
    std::vector<kvnec::FrequencyResult> results;
    for (const json& r : read.at("results"))
        results.push_back(kvweb::ResultOf(r));
    json rows = json::array();
    const int even = static_cast<int>(c.results.size());
    if (first >= even) {
        const std::size_t k = static_cast<std::size_t>(first - even);
        if (k >= c.added.size() || results.size() != 1)
            return failure("nec2c answered " + std::to_string(results.size()) + " frequencies for one");
        results[0].mhz = c.added[k];
        if (!c.addedResults[k])
            ++c.addedDone;
        c.addedResults[k] = results[0];
        kvnec::Deck one;
        one.frequenciesMHz = {c.added[k]};
        rows.push_back(RowJson(first, kvnec::SweepRows(one, {results[0]}, c.design.rin).at(0), c.design.rin));
        return {{"ok", true}, {"done", c.done + c.addedDone}, {"rows", std::move(rows)}};
    }
    for (std::size_t k = 0; k < results.size(); ++k) {
        const std::size_t at = static_cast<std::size_t>(first) + k;
        if (at >= c.results.size())
            break;
        if (!c.results[at])
            ++c.done;
        results[k].mhz = c.deck.frequenciesMHz[at];
        c.results[at] = results[k];
        kvnec::Deck one;
        one.frequenciesMHz = {c.deck.frequenciesMHz[at]};
        rows.push_back(
            RowJson(static_cast<int>(at), kvnec::SweepRows(one, {results[k]}, c.design.rin).at(0), c.design.rin));
    }
    return {{"ok", true}, {"done", c.done + c.addedDone}, {"rows", std::move(rows)}};
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void kvc_set_table(const char* bytes, int size)
{
    std::filesystem::create_directories(kTableDir);
    std::ofstream(std::string(kTableDir) + "/datebase.txt", std::ios::binary | std::ios::trunc).write(bytes, size);
}

EMSCRIPTEN_KEEPALIVE const char* kvc_begin(const char* request)
{
    Current().reset();
    try {
        auto [check, answer] = Begin(request);
        Current() = std::move(check);
        return Reply(answer);
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

// A check of `request` begun, its first run's deck and the pattern run's
// written and a result of its first frequency added, all forgotten: the
// functions a check calls on the page's thread, compiled by the browser
// (its baseline tier compiles a function at its first call) before the
// person's first check. No state of the core changes, nor the answer of
// another function; the answer is kvc_begin's for that request.
EMSCRIPTEN_KEEPALIVE const char* kvc_warm(const char* request)
{
    static std::string warmed;
    try {
        auto [check, answer] = Begin(request);
        warmed = answer.dump(-1, ' ', false, json::error_handler_t::replace);
        kvnec::DeckForFrequencies(check.deck, 0, 1);
        kvnec::WritePatternDeck(check.design, kvnec::SolverSettings{}, check.patternMhz, kvnec::kPatternStepDeg);
        kvnec::FrequencyResult r;
        r.mhz = check.deck.frequenciesMHz.at(0);
        r.zin = {check.design.rin, 0};
        r.hasZin = r.hasForward = r.hasBackward = r.hasAverage = true;
        const json read = {{"ok", true}, {"results", json::array({ResultJson(r)})}};
        Add(check, 0, json::parse(read.dump()));
    } catch (const std::exception& e) {
        warmed = json{{"ok", false}, {"error", e.what()}}.dump(-1, ' ', false, json::error_handler_t::replace);
    }
    return warmed.c_str();
}

// The deck of one run, as text (not JSON): written when a Worker needs it,
// so that no task of the page writes them all.
EMSCRIPTEN_KEEPALIVE const char* kvc_deck(int first, int count)
{
    if (!Current())
        return "";
    if (first == kPatternRun) {
        const Check& c = *Current();
        Answer() =
            kvnec::WritePatternDeck(c.design, kvnec::SolverSettings{}, c.patternMhz, kvnec::kPatternStepDeg).text;
        return Answer().c_str();
    }
    const Check& c = *Current();
    const int even = static_cast<int>(c.deck.frequenciesMHz.size());
    if (first >= even) {
        const std::size_t k = static_cast<std::size_t>(first - even);
        Answer() = k < c.added.size() ? kvnec::DeckAtFrequency(c.deck, c.added[k]) : std::string();
        return Answer().c_str();
    }
    Answer() = kvnec::DeckForFrequencies(c.deck, first, count);
    return Answer().c_str();
}

EMSCRIPTEN_KEEPALIVE const char* kvc_read(const char* printout)
{
    try {
        json results = json::array();
        for (const kvnec::FrequencyResult& r : kvnec::ParseNecOutput(printout))
            results.push_back(ResultJson(r));
        return Reply({{"ok", true}, {"results", std::move(results)}});
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

EMSCRIPTEN_KEEPALIVE const char* kvc_read_patterns(const char* printout, const char* labelSizes)
{
    try {
        const kvnec::PatternCuts cuts = kvnec::ParsePatternCuts(printout);
        std::vector<kvnec::PlanePoint> sizes;
        for (const json& s : json::parse(labelSizes))
            sizes.push_back({s.at(0).get<double>(), s.at(1).get<double>()});
        json answer = {{"ok", true}};
        json e = json::array(), h = json::array();
        for (const kvnec::PatternCut& c : cuts.ePlane)
            e.push_back(CutJson(c));
        for (const kvnec::PatternCut& c : cuts.hPlane)
            h.push_back(CutJson(c));
        answer["e"] = std::move(e);
        answer["h"] = std::move(h);
        answer["eLabels"] = RingLabelsJson(cuts.ePlane, sizes);
        answer["hLabels"] = RingLabelsJson(cuts.hPlane, sizes);
        return Reply(answer);
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

EMSCRIPTEN_KEEPALIVE const char* kvc_add(int first, const char* read)
{
    if (!Current())
        return Failure("no check has begun");
    try {
        return Reply(Add(*Current(), first, json::parse(read)));
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

// Once every run so far has arrived: the runs of the frequencies to add
// where neighbours differ (nec/refine.h, as kvarnis-nec check and the check
// window refine), one frequency each; none when the sweep is resolved.
EMSCRIPTEN_KEEPALIVE const char* kvc_refine()
{
    if (!Current())
        return Failure("no check has begun");
    Check& c = *Current();
    if (!c.Complete())
        return Failure("the sweep is not complete");
    json runs = json::array();
    const std::size_t even = c.deck.frequenciesMHz.size();
    if (even >= 2 && c.deck.referenceOhm > 0) {
        const double evenStep = c.deck.frequenciesMHz[1] / c.deck.frequenciesMHz[0];
        for (double mhz :
            kvnec::FrequenciesToAdd(c.Sweep(), c.deck.referenceOhm, evenStep, static_cast<int>(c.added.size()))) {
            runs.push_back({{"first", static_cast<int>(even + c.added.size())}, {"count", 1}});
            c.added.push_back(mhz);
            c.addedResults.emplace_back();
        }
    }
    return Reply({{"ok", true}, {"runs", std::move(runs)}});
}

EMSCRIPTEN_KEEPALIVE const char* kvc_end()
{
    if (!Current())
        return Failure("no check has begun");
    const Check& c = *Current();
    if (!c.Complete())
        return Failure("the sweep is not complete");
    try {
        const std::vector<kvnec::FrequencyResult> results = c.Sweep();
        const kvnec::BandFigures f = kvnec::Summarise(results, c.design.rin);
        const kvnec::Verdict v = kvnec::Judge(f, c.gainAsked);
        const std::string report = kvnec::FormatReport(c.design, c.deck, results, f, c.gainAsked, v, c.separator);
        json answer = {{"ok", true}, {"report", report}, {"verdict", kvnec::VerdictText(f, v, c.gainAsked)},
            {"met", v.All()}, {"failures", v.Failures()}, {"figures", FiguresJson(f)}, {"rin", c.design.rin}};
        answer["gainAsked"] = c.gainAsked ? json(*c.gainAsked) : json(nullptr);
        return Reply(answer);
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

// ---- The domain in words, a failure, the exports and a measured sweep ----

EMSCRIPTEN_KEEPALIVE const char* kvc_domain()
{
    Answer() = Current() ? kvnec::DomainWarning(Current()->design) : std::string();
    return Answer().c_str();
}

EMSCRIPTEN_KEEPALIVE const char* kvc_failure_text(int stopped, const char* error)
{
    Answer() = kvnec::SweepFailureText(stopped ? kvnec::SweepFailure::Stopped : kvnec::SweepFailure::Solver, error);
    return Answer().c_str();
}

EMSCRIPTEN_KEEPALIVE const char* kvc_export(int kind)
{
    if (!Current() || !Current()->Complete())
        return Failure("the sweep is not complete");
    const Check& c = *Current();
    try {
        const std::string title = kvnec::FileTitle(c.inputs);
        const std::vector<kvnec::FrequencyResult> results = c.Sweep();
        const std::vector<kvnec::SweepRow> rows = kvnec::SweepRows(c.deck, results, c.design.rin);
        std::string text;
        switch (kind) {
        case 0:
            text = kvnec::WriteDeck(c.design, kvnec::SolverSettings{}, title, kvnec::DeckUse::Viewer).text;
            break;
        case 1:
            text = kvnec::SweepCsv(rows);
            break;
        case 2: {
            const kvnec::BandFigures f = kvnec::Summarise(results, c.design.rin);
            text = kvnec::SweepJson(c.design, c.inputs, c.gainAsked, rows, f, kvnec::Judge(f, c.gainAsked));
            break;
        }
        case 3:
            text = kvnec::TouchstoneS1p(rows, c.design.rin, title);
            break;
        default:
            return Failure("no such export");
        }
        return Reply({{"ok", true}, {"text", std::move(text)}});
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

EMSCRIPTEN_KEEPALIVE int kvc_measured_largest()
{
    return static_cast<int>(kvnec::kLargestTouchstoneBytes);
}

EMSCRIPTEN_KEEPALIVE const char* kvc_measured(const char* name, const char* text)
{
    try {
        const std::string bytes = text;
        if (bytes.size() > kvnec::kLargestTouchstoneBytes) {
            throw std::runtime_error("it is larger than the measured sweep can be (" +
                std::to_string(kvnec::kLargestTouchstoneBytes / 1024) + " KiB)");
        }
        kvnec::MeasuredSweep m = kvnec::ParseTouchstoneS1p(bytes);
        const std::size_t points = m.points.size();
        Measured() = std::move(m);
        return Reply({{"ok", true}, {"message", kvnec::MeasuredText(name, points)}});
    } catch (const std::exception& e) {
        return Failure(kvnec::MeasuredRefusalText(name, e.what()));
    }
}

EMSCRIPTEN_KEEPALIVE const char* kvc_measured_rows()
{
    json rows = json::array();
    if (Measured()) {
        const double r0 = kvnec::MeasuredReferenceOhm(
            *Measured(), Current() ? std::optional<double>(Current()->design.rin) : std::nullopt);
        int i = 0;
        for (const kvnec::SweepRow& row : kvnec::MeasuredRows(*Measured(), r0))
            rows.push_back(RowJson(i++, row, r0));
    }
    return Reply({{"ok", true}, {"rows", std::move(rows)}, {"smith", SmithJson(kvnec::kPromise.swrLimit)}});
}

}  // extern "C"
