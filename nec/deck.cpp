#include "nec/deck.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "calc/number_text.h"
#include "nec/printout.h"

namespace kvnec {

void CheckSegments(double segments)
{
    if (!(segments <= static_cast<double>(kMaxSegments))) {
        throw std::runtime_error("the model has " +
            (std::isfinite(segments) ? kv::FixedText(segments, 0) : "too many") +
            " segments; nec2c is run on at most " + std::to_string(kMaxSegments) +
            ": its memory grows with the square of the segments (about 1 GB at " + std::to_string(kMaxSegments) +
            ") and its time with their cube");
    }
}

double SegmentsOfDeck(const std::string& deck)
{
    // GW ITG NS ...: the second number of each wire card.
    double segments = 0;
    std::size_t at = 0;
    while (at < deck.size()) {
        std::size_t end = deck.find('\n', at);
        if (end == std::string::npos)
            end = deck.size();
        if (deck.compare(at, 3, "GW ") == 0) {
            const auto w = Words(deck.substr(at, std::min<std::size_t>(end - at, 200)));
            const auto n = w.size() < 3 ? std::nullopt : kv::TryReadDecimal(w[2]);
            if (!n)
                throw std::runtime_error("the deck has a wire card without segments");
            segments += *n;
        }
        at = end + 1;
    }
    return segments;
}

std::string CardNumber(double v)
{
    return kv::GeneralText(v, 10);
}

bool SegmentsTooShort(const Deck& deck)
{
    return deck.minSegmentToRadius < kShortestSegmentRadii;
}

std::string SegmentRadiiText(const Deck& deck, char separator)
{
    const double tenths = std::floor(deck.minSegmentToRadius * 10);
    // Rounded down, and never to the limit when the figure is under it.
    const double shown = SegmentsTooShort(deck) ? std::fmin(tenths, kShortestSegmentRadii * 10 - 1) : tenths;
    return kv::FixedText(shown / 10, 1, {.separator = separator});
}

int SegmentsForDipole(double halfLength, double maxSegment)
{
    const double wanted = std::ceil(2.0 * halfLength / maxSegment - 1e-9);
    CheckSegments(wanted);
    int n = static_cast<int>(wanted);
    if (n < 3)
        n = 3;
    if (n % 2 == 0)
        ++n;
    return n;
}

std::string WireCard(int tag, int segments, const WireEnd& from, const WireEnd& to, double radius)
{
    // GW ITG NS XW1 YW1 ZW1 XW2 YW2 ZW2 RAD
    return "GW " + std::to_string(tag) + " " + std::to_string(segments) + " " + CardNumber(from.x) + " " +
        CardNumber(from.y) + " " + CardNumber(from.z) + " " + CardNumber(to.x) + " " + CardNumber(to.y) + " " +
        CardNumber(to.z) + " " + CardNumber(radius) + "\n";
}

std::string SourceCard(int tag, int segment)
{
    // EX 0 ITAG ISEG 0 VR VI: an applied-field voltage source of 1 V.
    return "EX 0 " + std::to_string(tag) + " " + std::to_string(segment) + " 0 1 0\n";
}

std::string GeometryEndCards(DeckUse use)
{
    // GE 0: end of geometry, no ground plane (free space). PT -1: no
    // printing of currents (the output stays small).
    return use == DeckUse::Solver ? "GE 0\nPT -1 0 0 0\n" : "GE 0\n";
}

Deck WriteElementModel(const ElementModel& model, const std::string& title, DeckUse use)
{
    const auto& elements = model.elements;
    const std::size_t n = elements.size();
    const bool line = n > 1;
    if (n == 0)
        throw std::runtime_error("the model has no element");
    if (!(model.radius > 0 && std::isfinite(model.radius)))
        throw std::runtime_error("the model's wires have no radius");
    if (line && !(model.lineZ0 > 0 && std::isfinite(model.lineZ0)))
        throw std::runtime_error("the model's line has no impedance");
    if (line && !(model.velocityFactor > 0 && model.velocityFactor <= 1))
        throw std::runtime_error("the model's line has a velocity factor outside (0, 1]");
    if (model.sourceElement >= n)
        throw std::runtime_error("the model's source lies outside its elements");
    if (model.conductivity && !(*model.conductivity > 0 && std::isfinite(*model.conductivity)))
        throw std::runtime_error("the model's wires have a conductivity that is not positive");
    double total = 0;
    for (const Element& e : elements) {
        if (e.segments < 1 || e.segments % 2 == 0)
            throw std::runtime_error("an element of the model has no odd number of segments");
        if (!(e.halfLength > 0 && std::isfinite(e.halfLength) && std::isfinite(e.x)))
            throw std::runtime_error("an element of the model has no length or no place");
        total += e.segments;
    }
    CheckSegments(total);
    Deck deck;
    deck.inPlaneY0 = true;  // elements along z, the boom along x
    deck.mirrorZ0 = true;   // each element from -l to +l, odd segments, fed and joined at the centre one
    std::string& t = deck.text;
    t += "CM " + title + "\n";
    if (!line) {
        t += "CM a straight wire, centre-fed\n";
    } else {
        t += "CM dipoles: straight wires, centre-fed; line: crossed TL cards, Z0 = " + kv::FixedText(model.lineZ0, 3) +
            " ohm" + (model.velocityFactor != 1 ? ", velocity factor " + CardNumber(model.velocityFactor) : "") + "\n";
        t += std::string("CM ") + (model.rearShuntSiemens ? "rear short: shunt at dipole 1; " : "") +
            "source: dipole " + std::to_string(model.sourceElement + 1) + "\n";
    }
    if (model.conductivity)
        t += "CM wires of conductivity " + CardNumber(*model.conductivity) + " S/m\n";
    t += "CE\n";
    deck.minSegmentToRadius = 1e300;
    for (std::size_t k = 0; k < n; ++k) {
        const Element& e = elements[k];
        deck.segments.push_back(e.segments);
        deck.totalSegments += e.segments;
        deck.minSegmentToRadius = std::fmin(deck.minSegmentToRadius, 2.0 * e.halfLength / e.segments / model.radius);
        t += WireCard(
            static_cast<int>(k + 1), e.segments, {e.x, 0, -e.halfLength}, {e.x, 0, e.halfLength}, model.radius);
    }
    t += GeometryEndCards(use);
    // LD 5 0 0 0 SIGMA: the conductivity of every segment of every wire.
    if (model.conductivity)
        t += "LD 5 0 0 0 " + CardNumber(*model.conductivity) + "\n";
    // TL ITAG1 ISEG1 ITAG2 ISEG2 Z0 LENGTH Y1R Y1I Y2R Y2I. A negative Z0
    // crosses the line (reversed connection at one end). LENGTH 0 takes the
    // straight distance between the two segments, here x_(k+1) - x_k, which
    // is the electrical length of a line at the speed of light; a slower line
    // is given its electrical length, the distance over its velocity factor.
    const std::string z0 = CardNumber(-model.lineZ0);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const int s1 = (elements[k].segments + 1) / 2;
        const int s2 = (elements[k + 1].segments + 1) / 2;
        const std::string length = model.velocityFactor == 1
            ? "0"
            : CardNumber(std::fabs(elements[k + 1].x - elements[k].x) / model.velocityFactor);
        const std::string shunt =
            k == 0 && model.rearShuntSiemens ? CardNumber(*model.rearShuntSiemens) + " 0 0 0" : "0 0 0 0";
        t += "TL " + std::to_string(k + 1) + " " + std::to_string(s1) + " " + std::to_string(k + 2) + " " +
            std::to_string(s2) + " " + z0 + " " + length + " " + shunt + "\n";
    }
    t += SourceCard(static_cast<int>(model.sourceElement + 1), (elements[model.sourceElement].segments + 1) / 2);
    return deck;
}

namespace {

// A design's element model: its dipoles with the segments `settings` ask,
// the line, the rear short and the source at dipole N. An antenna has two
// dipoles at least; a lone dipole (`alone`) has no line.
ElementModel ModelOfDesign(const Design& design, const SolverSettings& settings, bool alone = false)
{
    if (alone ? design.dipoles.size() != 1 : design.dipoles.size() < 2) {
        throw std::runtime_error("a log-periodic array needs two dipoles at least");
    }
    if (settings.segmentsPerHalfWave < 1 || settings.frequencies < 2 || settings.patternStepDeg < 1 ||
        180 % settings.patternStepDeg != 0) {
        throw std::runtime_error("bad solver settings");
    }
    const double maxSegment = design.lambdaMin / (2.0 * settings.segmentsPerHalfWave);
    // The whole model is weighed before any dipole gets its count.
    double wanted = 0;
    for (const Dipole& dip : design.dipoles)
        wanted += std::fmax(3.0, std::ceil(2.0 * dip.halfLength / maxSegment - 1e-9));
    CheckSegments(wanted);
    ElementModel model;
    for (const Dipole& dip : design.dipoles)
        model.elements.push_back({dip.x, dip.halfLength, SegmentsForDipole(dip.halfLength, maxSegment)});
    model.radius = design.radiusMm / 1000.0;
    model.lineZ0 = design.lineZ;
    model.sourceElement = design.dipoles.size() - 1;
    if (!alone)
        model.rearShuntSiemens = settings.shortSiemens;
    return model;
}

// The pattern card of every sweep and the end of the deck.
void AppendPatternCard(Deck& deck, int step, DeckUse use)
{
    // RP 0 NTH NPH XNDA THETA0 PHI0 DTH DPH: whole sphere, power gain; A = 1
    // (XNDA 1001) asks for the average power gain. The solver's half of a
    // planar model's sphere holds the same average (Deck::inPlaneY0), as
    // does the upper half of a model symmetric about z = 0
    // (Deck::mirrorZ0); both keep the directions the front-to-back ratio
    // needs. A viewer's deck keeps the whole sphere.
    const bool solver = use == DeckUse::Solver;
    const int phiSpan = solver && deck.inPlaneY0 ? 180 : 360;
    const int thetaSpan = solver && deck.mirrorZ0 && 90 % step == 0 ? 90 : 180;
    deck.text += "RP 0 " + std::to_string(thetaSpan / step + 1) + " " + std::to_string(phiSpan / step + 1) +
        (solver ? " 1001" : " 1000") + " 0 0 " + std::to_string(step) + " " + std::to_string(step) + "\n";
    deck.text += "EN\n";
}

}  // namespace

void AppendSweepCards(Deck& deck, double lambdaMin, double lambdaMax, const SolverSettings& settings, DeckUse use)
{
    // FR 1 NFRQ 0 0 FMHZ DELFRQ: multiplicative steps, log-spaced over the band.
    const double f0 = kSpeedOfLight / lambdaMax;
    const double f1 = kSpeedOfLight / lambdaMin;
    const double ratio = std::pow(f1 / f0, 1.0 / (settings.frequencies - 1));
    deck.frequenciesMHz.clear();
    for (int i = 0; i < settings.frequencies; ++i) {
        deck.frequenciesMHz.push_back(f0 * std::pow(ratio, i));
    }
    deck.text += "FR 1 " + std::to_string(settings.frequencies) + " 0 0 " + CardNumber(f0) + " " +
        kv::GeneralText(ratio, 15) + "\n";
    AppendPatternCard(deck, settings.patternStepDeg, use);
}

void AppendStepSweepCards(Deck& deck, double firstMhz, double stepMhz, int count, int patternStepDeg, DeckUse use)
{
    if (count < 1 || !(firstMhz > 0) || !(stepMhz >= 0) || patternStepDeg < 1 || 180 % patternStepDeg != 0)
        throw std::runtime_error("bad sweep settings");
    // FR 0 NFRQ 0 0 FMHZ DELFRQ: additive steps.
    deck.frequenciesMHz.clear();
    for (int i = 0; i < count; ++i)
        deck.frequenciesMHz.push_back(firstMhz + i * stepMhz);
    deck.text += "FR 0 " + std::to_string(count) + " 0 0 " + CardNumber(firstMhz) + " " + CardNumber(stepMhz) + "\n";
    AppendPatternCard(deck, patternStepDeg, use);
}

Deck WriteDeck(const Design& design, const SolverSettings& settings, const std::string& title, DeckUse use)
{
    Deck deck = WriteElementModel(ModelOfDesign(design, settings), title, use);
    AppendSweepCards(deck, design.lambdaMin, design.lambdaMax, settings, use);
    deck.referenceOhm = design.rin;
    return deck;
}

Deck WriteDipoleDeck(const Design& design, const SolverSettings& settings)
{
    Deck deck = WriteElementModel(ModelOfDesign(design, settings, true), "one wire dipole");
    AppendSweepCards(deck, design.lambdaMin, design.lambdaMax, settings, DeckUse::Solver);
    return deck;
}

Deck WritePatternDeck(const Design& design, const SolverSettings& settings, const std::vector<double>& mhz, int stepDeg)
{
    return WritePatternDeck(ModelOfDesign(design, settings), mhz, stepDeg);
}

Deck WritePatternDeck(const ElementModel& model, const std::vector<double>& mhz, int stepDeg)
{
    if (stepDeg < 1 || 180 % stepDeg != 0 || mhz.empty())
        throw std::runtime_error("bad pattern settings");
    Deck deck = WriteElementModel(model, "pattern cuts");
    std::string& t = deck.text;
    const std::string step = std::to_string(stepDeg);
    for (double f : mhz) {
        deck.frequenciesMHz.push_back(f);
        // FR 0 1 0 0 FMHZ 0: one frequency.
        t += "FR 0 1 0 0 " + CardNumber(f) + " 0\n";
        // E plane: theta 0..180 at phi 0 and 180 (the full XZ circle).
        t += "RP 0 " + std::to_string(180 / stepDeg + 1) + " 2 1001 0 0 " + step + " 180\n";
        // H plane: theta 90, phi 0 .. 360 - step.
        t += "RP 0 1 " + std::to_string(360 / stepDeg) + " 1000 90 0 0 " + step + "\n";
    }
    t += "EN\n";
    return deck;
}

std::string DeckForFrequencies(const Deck& deck, int first, int count)
{
    const int total = static_cast<int>(deck.frequenciesMHz.size());
    if (first < 0 || count < 1 || first + count > total)
        throw std::runtime_error("frequency range outside the deck");
    std::istringstream in(deck.text);
    std::string out, line;
    bool found = false;
    while (std::getline(in, line)) {
        if (line.rfind("FR ", 0) == 0) {
            // FR IFRQ NFRQ 0 0 FMHZ DELFRQ: keep the step, move the start.
            std::istringstream w(line);
            std::string fr, ifrq, nfrq, i3, i4, fmhz, step;
            w >> fr >> ifrq >> nfrq >> i3 >> i4 >> fmhz >> step;
            line = "FR " + ifrq + " " + std::to_string(count) + " " + i3 + " " + i4 + " " +
                CardNumber(deck.frequenciesMHz[first]) + " " + step;
            found = true;
        }
        out += line + "\n";
    }
    if (!found)
        throw std::runtime_error("the deck has no frequency card");
    return out;
}

std::string DeckAtFrequency(const Deck& deck, double mhz)
{
    std::istringstream in(deck.text);
    std::string out, line;
    bool found = false;
    while (std::getline(in, line)) {
        if (line.rfind("FR ", 0) == 0) {
            line = "FR 0 1 0 0 " + CardNumber(mhz) + " 0";
            found = true;
        }
        out += line + "\n";
    }
    if (!found)
        throw std::runtime_error("the deck has no frequency card");
    return out;
}

}  // namespace kvnec
