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
//         "runs":[{"first":0,"count":1},…]}
//        or {"ok":false,"error":"…"} (the calculation's own message)
//   kvc_deck(first, count)               a run's deck, "CM …" (text)
//   kvc_read(printout)                   a run's printout read (in a Worker,
//                                        with no check begun there)
//     -> {"ok":true,"results":[{"mhz":140.0,"re":73.2,"im":-1.2,
//         "forward":…,"backward":…,"peak":…,"average":0.998,
//         "has":[true,true,true,true]}]} (zin, forward, backward, average)
//   kvc_add(first, results)              kvc_read's answer, runs in any order
//     -> {"ok":true,"done":12,"rows":[{"i":0,"mhz":…,"gain":…,"fb":…,
//         "r":…,"x":…,"swr":…,"power":…}]}
//   kvc_end()                            once every frequency arrived
//     -> {"ok":true,"report":"…","met":false,"failures":"gain",
//         "figures":{"gainMean":…,"swrMax":…,"fbMedian":…,"powerMin":…,
//         "powerMax":…,…},"gainAsked":11.5,"rin":75,
//         "summary":"forward gain: mean …"} (the report's lines after
//         its frequency table)
// Answers are UTF-8 JSON, valid until the next call; their numbers travel
// with 17 digits, so a result read in a Worker is the same double here. The numbers of the
// report use the separator asked for; those of the JSON are plain numbers
// for the charts.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "nec/criteria.h"
#include "nec/deck.h"
#include "nec/design.h"
#include "nec/design_title.h"
#include "nec/export.h"
#include "nec/printout.h"
#include "nec/report.h"

namespace {

using nlohmann::json;

// Where the design table lies for the calculate command: a folder of the
// core's own file system in memory.
const char* const kTableDir = "/kvarnis";

// Frequencies per nec2c run. A process costs the desktop enough that it runs
// two at a time; a fresh WebAssembly instance costs a few milliseconds, so
// the page runs one, for the even share of its Workers and the progress.
constexpr int kRunFrequencies = 1;

struct Check {
    kvnec::Inputs inputs;
    kvnec::Design design;
    kvnec::Deck deck;
    char separator = '.';
    std::optional<double> gainAsked;
    std::vector<std::optional<kvnec::FrequencyResult>> results;
    int done = 0;
};

std::optional<Check>& Current()
{
    static std::optional<Check> check;
    return check;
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

// The memory one nec2c instance takes for a deck of `segments`: its n x n
// interaction matrix of complex numbers (16 bytes each) and a few MB more,
// as measured natively (nec/deck.h: 6.5 MB at 500 segments, 65.5 MB at
// 2000), and the 16 MB a WebAssembly instance starts with.
double RunBytes(int segments)
{
    const double n = segments;
    return 16.0 * n * n + 24.0 * (1 << 20);
}

json RowJson(int index, const kvnec::SweepRow& row)
{
    return {{"i", index}, {"mhz", row.mhz}, {"gain", row.gainDbi}, {"fb", row.fbDb}, {"r", row.zin.real()},
        {"x", row.zin.imag()}, {"swr", row.swr}, {"power", row.power}};
}

json ResultJson(const kvnec::FrequencyResult& r)
{
    return {{"mhz", r.mhz}, {"re", r.zin.real()}, {"im", r.zin.imag()}, {"forward", r.forwardDbi},
        {"backward", r.backwardDbi}, {"peak", r.peakDbi}, {"average", r.averageGain},
        {"has", {r.hasZin, r.hasForward, r.hasBackward, r.hasAverage}}};
}

kvnec::FrequencyResult ResultOf(const json& j)
{
    kvnec::FrequencyResult r;
    r.mhz = j.at("mhz").get<double>();
    r.zin = {j.at("re").get<double>(), j.at("im").get<double>()};
    r.forwardDbi = j.at("forward").get<double>();
    r.backwardDbi = j.at("backward").get<double>();
    r.peakDbi = j.at("peak").get<double>();
    r.averageGain = j.at("average").get<double>();
    const json& has = j.at("has");
    r.hasZin = has.at(0).get<bool>();
    r.hasForward = has.at(1).get<bool>();
    r.hasBackward = has.at(2).get<bool>();
    r.hasAverage = has.at(3).get<bool>();
    return r;
}

json FiguresJson(const kvnec::BandFigures& f)
{
    return {{"gainMean", f.gainMean}, {"gainMin", f.gainMin}, {"gainMax", f.gainMax}, {"fbMedian", f.fbMedian},
        {"fbMin", f.fbMin}, {"swrMax", f.swrMax}, {"swrMaxMhz", f.swrMaxMhz}, {"swrShare", f.swrShare},
        {"swrLimit", f.swrLimit}, {"powerMin", f.powerMin}, {"powerMax", f.powerMax}, {"count", f.count}};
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
        const json r = json::parse(request);
        Check c;
        const auto typed = r.at("inputs").get<std::vector<std::string>>();
        if (typed.size() != 6)
            return Failure("six inputs expected");
        c.inputs.radius = typed[0];
        c.inputs.inputResistance = typed[1];
        c.inputs.gain = typed[2];
        c.inputs.lambdaMin = typed[3];
        c.inputs.lambdaMax = typed[4];
        c.inputs.tubeDiameter = typed[5];
        const std::string separator = r.value("separator", ".");
        c.separator = separator == "," ? ',' : '.';
        c.design = kvnec::MakeDesign(c.inputs, kTableDir);
        c.deck = kvnec::WriteDeck(c.design, kvnec::SolverSettings{}, kvnec::FileTitle(c.inputs));
        c.gainAsked = kvnec::GainAsked(c.inputs);
        const int n = static_cast<int>(c.deck.frequenciesMHz.size());
        c.results.assign(static_cast<std::size_t>(n), std::nullopt);
        json runs = json::array();
        for (int first = 0; first < n; first += kRunFrequencies)
            runs.push_back({{"first", first}, {"count", std::min(kRunFrequencies, n - first)}});
        json answer = {{"ok", true}, {"frequencies", c.deck.frequenciesMHz}, {"segments", c.deck.totalSegments},
            {"runBytes", RunBytes(c.deck.totalSegments)}, {"swrLimit", kvnec::kPromise.swrLimit},
            {"runs", std::move(runs)}};
        answer["gainAsked"] = c.gainAsked ? json(*c.gainAsked) : json(nullptr);
        Current() = std::move(c);
        return Reply(answer);
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

// The deck of one run, as text (not JSON): written when a Worker needs it,
// so that no task of the page writes them all.
EMSCRIPTEN_KEEPALIVE const char* kvc_deck(int first, int count)
{
    if (!Current())
        return "";
    Answer() = kvnec::DeckForFrequencies(Current()->deck, first, count);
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

EMSCRIPTEN_KEEPALIVE const char* kvc_add(int first, const char* read)
{
    if (!Current())
        return Failure("no check has begun");
    Check& c = *Current();
    try {
        const json answer = json::parse(read);
        std::vector<kvnec::FrequencyResult> results;
        for (const json& r : answer.at("results"))
            results.push_back(ResultOf(r));
        json rows = json::array();
        for (std::size_t k = 0; k < results.size(); ++k) {
            const std::size_t at = static_cast<std::size_t>(first) + k;
            if (at >= c.results.size())
                break;
            if (!c.results[at])
                ++c.done;
            c.results[at] = results[k];
            kvnec::Deck one;
            one.frequenciesMHz = {c.deck.frequenciesMHz[at]};
            rows.push_back(RowJson(static_cast<int>(at), kvnec::SweepRows(one, {results[k]}, c.design.rin).at(0)));
        }
        return Reply({{"ok", true}, {"done", c.done}, {"rows", std::move(rows)}});
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

EMSCRIPTEN_KEEPALIVE const char* kvc_end()
{
    if (!Current())
        return Failure("no check has begun");
    const Check& c = *Current();
    if (c.done != static_cast<int>(c.results.size()))
        return Failure("the sweep is not complete");
    try {
        std::vector<kvnec::FrequencyResult> results;
        for (const auto& r : c.results)
            results.push_back(*r);
        const kvnec::BandFigures f = kvnec::Summarise(results, c.design.rin);
        const kvnec::Verdict v = kvnec::Judge(f, c.gainAsked);
        const std::string report = kvnec::FormatReport(c.design, c.deck, results, f, c.gainAsked, v, c.separator);
        // The band's figures and the verdict: the report from its first line
        // after the frequency table on.
        const std::size_t table = report.find("\n\n", report.find("   f MHz"));
        json answer = {{"ok", true}, {"report", report},
            {"summary", table == std::string::npos ? report : report.substr(table + 2)}, {"met", v.All()},
            {"failures", v.Failures()}, {"figures", FiguresJson(f)}, {"rin", c.design.rin}};
        answer["gainAsked"] = c.gainAsked ? json(*c.gainAsked) : json(nullptr);
        return Reply(answer);
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

}  // extern "C"
