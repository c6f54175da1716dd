// The NEC-2 input decks: an antenna given by its elements, and a design,
// which is written as one.
//
// An element model (ElementModel) is what a published model lists: straight
// centre-fed wires along Z at X = x_k, one radius for all, segments per
// element; neighbouring elements joined at their centre segments by
// transmission lines (TL cards) of one impedance and velocity factor,
// crossed (negative Z0); a voltage source at the centre of one element;
// optionally a wire conductivity (LD 5) and a shunt across the line's rear
// end. Free space. A design is the element model of its dipoles: the
// segments its settings ask, the line impedance, the rear short as the
// shunt at dipole 1 and the source at the centre of dipole N. One RP card
// covers the whole sphere, so that nec2c prints the average power gain (the
// power check) and the gains forward (+X) and backward (-X) for every
// frequency.
//
// The deck a person takes on to another solver (DeckUse::Viewer) is the same
// model without the two cards only a batch run wants: PT (keeps nec2c's
// printout small) and the average-gain request of RP (the power check).
// Graphical NEC-2 solvers stop at both: xnec2c's card reader refuses RP with
// a gain-averaging digit and halts at PT, since it prints nothing.
//
// The transposed feeder is that of the classical LPDA (R. L. Carrel, "The
// design of log-periodic dipole antennas", IRE Int. Conv. Rec., 1961).
// Card formats: NEC-2 User's Guide (G. J. Burke, A. J. Poggio, "Numerical
// Electromagnetics Code - Method of Moments", Part III, 1981): GW, GE, PT,
// LD, TL, EX, FR, RP, EN.
//
// Why not the wire model the program saves for MMANA: its two tubes sit at
// D / d = cosh(W / 120), about 1.1 to 1.4, nearly touching, where a thin-wire
// solver no longer sees the right line impedance (nothing warns; only the
// power check drifts to 0.6 or 1.4).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "nec/criteria.h"
#include "nec/design.h"

namespace kvnec {

inline constexpr double kSpeedOfLight = 299.792458;  // m * MHz

// The most segments a deck may have. nec2c keeps the n x n interaction
// matrix of complex numbers in memory, 16 bytes an element, so its memory
// grows with the square of the segments: measured peaks 6.5 MB at 500
// segments, 18.5 MB at 1000, 65.5 MB at 2000, 144 MB at 3000, about 1 GB
// at 8000, where one frequency already takes hours. The largest designs of
// the table have about 1500.
inline constexpr long long kMaxSegments = 8000;

// Throws std::runtime_error, saying the limit and why, when a model has more
// than kMaxSegments segments (`segments` may be any size a model can ask).
void CheckSegments(double segments);

// The segments of an NEC-2 deck: the sum over its GW cards.
double SegmentsOfDeck(const std::string& deck);

struct SolverSettings {
    int segmentsPerHalfWave = 10;  // at the highest frequency of the band
    // log-spaced from c / lambda_max to c / lambda_min, dense enough for the criteria
    int frequencies = kPromise.denseFrequencies;
    int patternStepDeg = 5;     // full-sphere pattern step
    double shortSiemens = 1e6;  // shunt conductance of the rear short
};

enum class DeckUse {
    Solver,  // a nec2c batch run: PT -1, RP with the average power gain
    Viewer,  // a deck nec2c and xnec2c both open as it is
};

struct Deck {
    std::string text;
    std::vector<int> segments;  // per dipole (odd)
    int totalSegments = 0;
    double minSegmentToRadius = 0;  // segment length / wire radius, smallest
    std::vector<double> frequenciesMHz;
    // The resistance the sweep's SWR is judged against (the design's Rвх;
    // 0 for a model that has none): what a refined sweep (nec/refine.h)
    // measures the reflection's changes with.
    double referenceOhm = 0;
    // Every wire lies in the plane y = 0. A structure with all its currents
    // in one plane radiates the same power at (theta, phi) and at its mirror
    // image (theta, -phi), so the solver deck's pattern for the average gain
    // covers phi 0..180 only: the same average to every printed digit, at
    // the same angular step, in half the directions.
    bool inPlaneY0 = false;
    // Every wire's mirror image through the plane z = 0 is a wire of the
    // model with the same segments, and the source and the line sit on the
    // centre segments: the currents, and so the power radiated, are the same
    // at theta and at 180 - theta. The solver deck's pattern then covers
    // theta 0..90 only, the horizon (where the front-to-back ratio is read)
    // included: again the same average and peak in half the directions.
    bool mirrorZ0 = false;
};

// The thin-wire kernel wants segments at least this many wire radii long;
// a model with shorter ones gets doubtful figures. The report and the doubts
// about a saved model both judge and word it with these two.
inline constexpr double kShortestSegmentRadii = 4;
bool SegmentsTooShort(const Deck& deck);
// The shortest segment over its radius to 0.1, rounded down: a figure under
// the limit never reads as the limit itself ("3.9", not "4.0", for 3.96).
std::string SegmentRadiiText(const Deck& deck, char separator);

// An antenna given by its elements, dipole 1 (the rear) first.
struct Element {
    double x = 0;           // position along the boom, m
    double halfLength = 0;  // m
    int segments = 0;       // odd: the line and a source sit on the centre segment
};

struct ElementModel {
    std::vector<Element> elements;
    double radius = 0;  // of every wire, m
    // The line between the centres of neighbouring elements (none for a lone
    // element): its impedance, and its velocity factor, which makes its
    // electrical length the distance of the centres over the factor.
    double lineZ0 = 0;  // ohm
    double velocityFactor = 1;
    std::size_t sourceElement = 0;       // index of the element fed at its centre
    std::optional<double> conductivity;  // of every wire, S/m; lossless without
    // A shunt conductance across the line's end at elements[0] (a short
    // behind the rear element); the line's end is open without.
    std::optional<double> rearShuntSiemens;
};

// The model's cards up to the frequency cards, titled `title`. A solver's
// deck adds PT -1 (no currents printed). Throws std::runtime_error for a
// model that is no antenna (no element, a wire without length or radius, an
// even or no number of segments, a line without impedance or with a velocity
// factor outside (0, 1], a source outside the elements, a conductivity that
// is not positive) and for one of more than kMaxSegments segments.
Deck WriteElementModel(const ElementModel& model, const std::string& title, DeckUse use = DeckUse::Solver);

// The cards every model is written with, each rule once: a straight wire
// (GW) from one end to the other, a 1 V source at one segment (EX 0), the
// end of the geometry in free space and, for a solver's deck, no currents
// printed (GE 0, PT -1).
struct WireEnd {
    double x = 0, y = 0, z = 0;  // m
};
std::string WireCard(int tag, int segments, const WireEnd& from, const WireEnd& to, double radius);
std::string SourceCard(int tag, int segment);
std::string GeometryEndCards(DeckUse use);

// Segments of a dipole of arm length l when segments of at most `maxSegment`
// are wanted: odd (so that a centre segment carries the feed), at least 3.
int SegmentsForDipole(double halfLength, double maxSegment);

// A number on a card: ten significant digits ("%.10g"), far finer than
// anything the solver resolves, and short enough for its card reader.
std::string CardNumber(double v);

Deck WriteDeck(
    const Design& design, const SolverSettings& settings, const std::string& title, DeckUse use = DeckUse::Solver);

// The frequency and pattern cards of a sweep over the band (FR, RP, EN):
// `settings.frequencies` log-spaced from c / lambda_max to c / lambda_min,
// stored in deck.frequenciesMHz and appended to deck.text.
void AppendSweepCards(Deck& deck, double lambdaMin, double lambdaMax, const SolverSettings& settings, DeckUse use);

// The frequency and pattern cards of a sweep in equal steps: `count`
// frequencies from `firstMhz` on, `stepMhz` apart (FR 0), with the pattern
// card of AppendSweepCards at `patternStepDeg`.
void AppendStepSweepCards(Deck& deck, double firstMhz, double stepMhz, int count, int patternStepDeg, DeckUse use);

// A design of a single dipole (its first), alone: the same wire, segments,
// source, sweep and pattern cards as in an antenna's solver deck, and no
// line. Throws std::runtime_error for any other number of dipoles.
Deck WriteDipoleDeck(const Design& design, const SolverSettings& settings);

// The radiation pattern cuts of a design at a few frequencies (one FR card
// each, in one nec2c run): the E plane (the dipoles' plane, XZ: theta 0 to
// 180 at phi 0 and 180) and the H plane (XY: theta 90, phi 0 to 360), every
// `stepDeg` degrees. The E-plane card also asks for the average gain over
// its cut, only so that every frequency block has what the sweep's reader
// expects; that average is not a power check.
Deck WritePatternDeck(
    const Design& design, const SolverSettings& settings, const std::vector<double>& mhz, int stepDeg);
// The same cuts of an element model.
Deck WritePatternDeck(const ElementModel& model, const std::vector<double>& mhz, int stepDeg);

// The deck with its frequency card cut to `count` of its frequencies from
// index `first` on (the same step, log or equal).
std::string DeckForFrequencies(const Deck& deck, int first, int count);

// The deck at the one frequency `mhz` (FR 0 1 0 0 MHZ 0), any frequency
// between or beside the sweep's: how a refined sweep runs an added point.
std::string DeckAtFrequency(const Deck& deck, double mhz);

}  // namespace kvnec
