// Models for openEMS, the FDTD solver: a full-wave check of what the NEC-2
// deck takes as given, the feed line of two round tubes at D / d 1.1 to 1.4
// with the arms on alternating tubes.
//
// openEMS reads one XML file: the FDTD settings (time steps, the Gaussian
// excitation, the boundaries) and the structure (metal, lumped elements,
// probes, the rectilinear mesh). Lengths are written in millimetres
// (DeltaUnit 0.001), frequencies in Hz.
//
// The tubes are metal cylinders, not boxes: the line impedance of two round
// tubes this close depends on the shape of their facing surfaces, and a
// square tube of the same width gives a lower impedance (more facing area).
// openEMS meets a cylinder in the rectilinear mesh as a staircase; the
// mesh's fine cells in the gap and at the tubes' surfaces keep that
// staircase close to the circle.
//
// The mesh rule (GradedMeshLines): every axis has lines on every edge of the
// structure that matters (the tubes' surfaces, the gap, the ports, the arms'
// tips), cells of at most `cell` inside each fine region, and from a region
// outwards cells that grow by at most `growth` from one cell to the next,
// up to the largest cell, a twentieth of the wavelength at the band's
// highest frequency. The clear gap between the tubes gets at least
// MeshRule::gapCells cells, and so do the tubes' other surfaces (the cell of
// the gap at every surface). No two neighbouring cells differ by more than
// kMeshGrowthLimit.
//
// Boundaries: a bare line, which hardly radiates, gets MUR's first-order
// absorbing boundary on all six sides at a quarter of the shortest
// wavelength but at least five spacings D. An antenna or a dipole gets a
// perfectly matched layer of kPmlCells cells beyond a clearance of a quarter
// of the longest wavelength: with MUR there a lone dipole's resonance moved
// by 1.3 % when the clearance was doubled, and its power check wandered
// from 0.91 to 1.3 over the band; with the layer it stayed within 0.96 to
// 0.98. MUR half a wavelength out kept a dipole's resonance within 0.3 % of
// the layer's, but not its resistance (3 to 4 % low) nor its power check
// (0.93 to 1.04), and a wavelength out cost more than the layer
// (docs/full-wave.md). OpenSpace sets either, for such measurements.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "nec/deck.h"
#include "nec/design.h"

namespace kvnec::fdtd {

// No cell may be more than this many times its neighbour.
inline constexpr double kMeshGrowthLimit = 1.5;

struct MeshRule {
    int gapCells = 8;             // across the clear gap D - d, at least
    double growth = 1.3;          // from one cell to the next away from a fine region
    int cellsPerWavelength = 20;  // far from the structure, at the highest frequency
};

// Cells of at most `cell` within [lo, hi] (a single line when lo == hi),
// lines at lo and hi.
struct MeshRegion {
    double lo = 0, hi = 0, cell = 0;
};

// The lines of one axis from `from` to `to` (both lines) by the mesh rule
// above: fine in the regions, growing by `growth` away from them up to
// `largest`. Throws std::invalid_argument for a region outside [from, to],
// a cell that is not positive or a growth not above 1.
std::vector<double> GradedMeshLines(
    std::vector<MeshRegion> regions, double from, double to, double largest, double growth);

struct Point {
    double x = 0, y = 0, z = 0;
};

struct Cylinder {
    Point a, b;  // the ends of its axis
    double radius = 0;
};

// A conductor with no thickness: the mesh's edges from a to b, a line of
// the mesh, held at zero field. In the field it behaves as a round wire of
// a radius that is a share of the cells around it (kThinWireRadiusPerCell).
struct ThinWire {
    Point a, b;
};

// A lumped element along y from a to b (a.y < b.y), a line of the mesh's
// edges when a and b share x and z: a resistor, and for the port also the
// excitation, a voltage probe along it and a current probe across its
// middle (the files port_ut1 and port_it1).
struct Lumped {
    Point a, b;
    double ohm = 50;
};

struct Band {
    double lowMhz = 0, highMhz = 0;
};

// The far field: openEMS records E and H in the frequency domain, at these
// frequencies, on the six faces of a box around the structure; openEMS's
// program nf2ff turns those into the field at a distance.
struct FarFieldBox {
    Point lo, hi;
    std::vector<double> mhz;
};

// The grid of directions the far field is computed on: theta 0 to 180 and
// phi 0 to 355 degrees, both in steps of kFarFieldStepDegrees.
inline constexpr int kFarFieldStepDegrees = 5;
inline constexpr int FarFieldThetas()
{
    return 180 / kFarFieldStepDegrees + 1;
}
inline constexpr int FarFieldPhis()
{
    return 360 / kFarFieldStepDegrees;
}

// The Gaussian pulse openEMS excites a model with: centre f0 and half-width
// fc, its spectrum 20 dB down at f0 +- fc.
struct Pulse {
    double f0Mhz = 0, fcMhz = 0;
};

// A line's pulse: centred on its band, as wide as the band.
Pulse LinePulse(const Band& band);

// A dipole's or an antenna's pulse, whose far field is read: f0 at the
// band's top and fc the band's width, 20 dB down at the band's bottom.
// openEMS records the field dumps the far field is made of at the pulse's
// Nyquist rate, 2 (f0 + fc). With the line's pulse the band's top met its
// own alias there, and the far field at the top came out twice too strong;
// from the top, the top's alias lies 80 dB down. A pulse centred on the
// band but 2.5 half-widths wide cleared the alias too, but rang a mode below
// the band (175 MHz on a 200 to 300 MHz antenna: 7 dB down in that pulse,
// 31 dB in this one) that held the port at 0.008 of its peak after 25 000
// steps.
Pulse RadiatorPulse(const Band& band);

// A ThinWire in the field, calibrated on a lone dipole (l 250 mm) at cells
// of 10 to 30 mm against nec2c's resonance of round wires
// (docs/full-wave.md): a round wire of kThinWireRadiusPerCell of the side
// of the square cells around it (the published values lie between 0.14 and
// 0.23), and longer than drawn by kThinWireTipCells of a cell at each free
// end (the field at the last node reaches past it). The four runs fit both
// within 0.16 MHz; with the radius 0.2 the tip's share is 0.43 and the fit
// twice as loose.
inline constexpr double kThinWireRadiusPerCell = 0.25;
inline constexpr double kThinWireTipCells = 0.36;

enum class Boundary { Mur, Pml };
inline constexpr int kPmlCells = 8;

// Where a model's space ends, when not where its kind puts it: the boundary,
// and the clearance from the structure to it (the layer's inner face) in
// wavelengths at the band's lowest frequency. A line, a dipole and an
// antenna each have their own (above); the ladder's runs measure the others
// against them (docs/full-wave.md).
struct OpenSpace {
    std::optional<Boundary> boundary;
    double clearanceWavelengths = 0;  // 0: the model's own
};

struct Model {
    std::vector<Cylinder> metal;
    std::vector<ThinWire> thinWires;
    Lumped port;
    std::vector<Lumped> loads;
    std::array<std::vector<double>, 3> lines;  // x, y, z, mm
    Band band;
    long long timesteps = 0;
    double clearanceMm = 0;  // from the structure to the boundaries (the layer's inner face)
    Pulse pulse;
    Boundary boundary = Boundary::Mur;
    // openEMS stops once the field's energy has fallen to this share of its
    // peak. A tube pair closed by resistors keeps a static charge from the
    // pulse's DC content and never gets there, so its run ends at the step
    // count. A dipole or an antenna keeps none, but the field's energy is
    // not the port's signal: a dipole's energy was down to a millionth while
    // its port's current still held 0.0016 of its peak. Their runs end at
    // 1e-8 or, as so far every time, at the step count. The runner checks
    // the port's decay in every case.
    double endEnergy = 1e-9;
    std::optional<FarFieldBox> farField;
};

// The far-field box on the mesh lines kFarFieldInset cells inside the
// boundaries (inside the matched layer, when there is one), where the
// boundary's own error is small and the structure is well inside,
// recording at `mhz`. Throws std::invalid_argument for no frequency, or
// frequencies outside the band.
inline constexpr int kFarFieldInset = 4;
// The faces' names, -x, +x, -y, +y, -z, +z: openEMS writes NAME_E.h5 and
// NAME_H.h5 for each.
const std::array<std::string, 6>& FarFieldFaces();
void AddFarField(Model& model, std::vector<double> mhz);

// The model's cells, the product of the three axes' cells.
long long CellCount(const Model& model);

// The time step by the Courant limit of the model's smallest cells, ns:
// openEMS's own step is at least this long.
double CourantStepNs(const Model& model);

// The pulse's length, which openEMS makes 2 * 9 / (2 pi fc).
double PulseLengthNs(const Pulse& pulse);

// The openEMS file of a model; numbers through calc/number_text.h.
std::string WriteXml(const Model& model);

// nf2ff's file for a model's far-field box: the faces' dumps, the
// frequencies, the grid of directions in radians, the result into
// nf2ff.h5.
std::string WriteNf2ffXml(const FarFieldBox& box);

// Two parallel tubes along x from 0 to lengthMm at y = -D/2 and +D/2, fed
// at x = 0 by the port across the gap at z = 0 and closed at x = lengthMm
// by a resistor across it.
struct TubePair {
    double tubeMm = 20;     // d
    double spacingMm = 24;  // D, centre to centre
    double lengthMm = 250;
    double portOhm = 50;
    double loadOhm = 50;
};

// The band a tube pair is measured over: from a twentieth of the line's
// quarter-wave frequency to three times it, the line from short to 3/4
// wavelength long.
Band TubePairBand(const TubePair& pair);

// The number of round trips along the line (or the antenna) simulated after
// the pulse: the signals at the port must have died down by then, which the
// runner checks.
inline constexpr int kRoundTrips = 8;
// A dipole or an antenna rings down more slowly than a line: with 8 round
// trips after a wide pulse a lone dipole's port still held 0.0011 of its
// peak. A design with a narrow resonance of its own rings longer still (the
// first antenna's, near 255 MHz, lost e in amplitude in about 110 ns, 10
// round trips): DesignModel takes the count.
inline constexpr int kRadiatorRoundTrips = 12;

Model TubePairModel(const TubePair& pair, const Band& band, const MeshRule& rule = {}, const OpenSpace& space = {});

// A design as it is built: the two tubes along x from dipole 1 (x = 0, the
// rear short) to dipole N (the feed), at y = -D/2 (tube 2) and +D/2 (tube
// 1); every arm a cylinder of radius a from its tube's axis to its tip at
// z = +l or -l on the tube the wire model puts it; the rear short a bar of
// the tubes' diameter across them at x = 0; the port of Rвх across the gap
// at dipole N; the design's band; `roundTrips` along the longer of the
// boom and a dipole after the pulse. Throws std::invalid_argument for fewer
// than one round trip.
Model DesignModel(
    const Design& design, const MeshRule& rule = {}, int roundTrips = kRadiatorRoundTrips, const OpenSpace& space = {});

// One straight dipole of round wire along y, from -l to +l, fed at its
// centre by the port across a gap of a few fine cells: the element the NEC-2
// deck is made of, where openEMS and nec2c should agree. The fine cell is
// the diameter over cellsAcross. The port lies on the wire's axis: spread
// over the wire's cross-section it moved the resonance by 0.06 %.
//
// Or the wire as a ThinWire on cells of radiusMm / thinWireRadiusPerCell
// around and along it, each arm drawn thinWireTipCells of a cell short of
// l, the feed gap one such cell: far fewer and larger cells than the wire
// resolved (cellsAcross is then not used).
struct WireDipole {
    double halfLengthMm = 250;  // l, centre to tip
    double radiusMm = 3;        // a
    double portOhm = 50;
    int gapCells = 2;     // the feed gap's length in fine cells
    int cellsAcross = 8;  // fine cells across the wire's diameter
    bool thinWire = false;
    double thinWireRadiusPerCell = kThinWireRadiusPerCell;
    double thinWireTipCells = kThinWireTipCells;
};

// From 0.6 to 1.4 times the frequency at which the dipole is half a
// wavelength long: its first resonance and the reactance on both sides.
Band DipoleBand(const WireDipole& dipole);

Model DipoleModel(const WireDipole& dipole, const Band& band, const MeshRule& rule = {}, const OpenSpace& space = {});

}  // namespace kvnec::fdtd
