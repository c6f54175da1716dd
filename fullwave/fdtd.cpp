#include "fullwave/fdtd.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "calc/number_text.h"
#include "nec/build_sheet.h"

namespace kvnec::fdtd {

namespace {

constexpr double kMmPerM = 1000;

// Model::endEnergy of a structure that keeps no static charge. A lone
// dipole's field energy fell to a millionth 6 500 steps in, while its
// port's current still held 0.0016 of its peak (4e-5 at 9 300 steps); the
// energy then stalled at -78 dB. So the step count ends such a run, and the
// criterion only a run whose field has truly gone.
constexpr double kNoStaticEnergy = 1e-8;

// kSpeedOfLight in m * MHz is the same number in mm / ns.
constexpr double kLightMmPerNs = kSpeedOfLight;

double WavelengthMm(double mhz)
{
    return kSpeedOfLight / mhz * kMmPerM;
}

// The cell the rule allows at x: the finest region's cell, grown by the
// distance from it, and never above `largest`. With the cell growing by
// ln(growth) per unit of distance, cells laid along it grow by at most
// `growth` from one to the next.
double AllowedCell(double x, const std::vector<MeshRegion>& regions, double largest, double slope)
{
    double h = largest;
    for (const MeshRegion& r : regions) {
        const double distance = x < r.lo ? r.lo - x : (x > r.hi ? x - r.hi : 0.0);
        h = std::min(h, r.cell + slope * distance);
    }
    return h;
}

// Lines between two fixed lines p < q: as many cells as the rule needs,
// spread so that each takes the same share of the integral of 1 / h.
void FillInterval(double p, double q, const std::vector<MeshRegion>& regions, double largest, double slope,
    std::vector<double>& lines)
{
    constexpr int kSteps = 256;
    std::vector<double> phi(kSteps + 1, 0.0);
    const double step = (q - p) / kSteps;
    for (int i = 0; i < kSteps; ++i) {
        const double mid = p + (i + 0.5) * step;
        phi[i + 1] = phi[i] + step / AllowedCell(mid, regions, largest, slope);
    }
    const int cells = std::max(1, static_cast<int>(std::ceil(phi[kSteps] - 1e-9)));
    int at = 0;
    for (int k = 1; k < cells; ++k) {
        const double want = phi[kSteps] * k / cells;
        while (phi[at + 1] < want)
            ++at;
        const double t = (want - phi[at]) / (phi[at + 1] - phi[at]);
        lines.push_back(p + (at + t) * step);
    }
    lines.push_back(q);
}

// Where a fixed line lands next to a cell of another interval that is more
// than kMeshGrowthLimit times its neighbour, the larger is halved until no
// pair is.
void EvenOutNeighbours(std::vector<double>& lines)
{
    // Each round halves every cell too large for a neighbour; a cascade
    // moves one cell outwards a round. Far more lines than any mesh has
    // means something is wrong.
    while (lines.size() < 1000000) {
        std::vector<double> out{lines.front()};
        bool split = false;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const double cell = lines[i] - lines[i - 1];
            const double before = i >= 2 ? lines[i - 1] - lines[i - 2] : cell;
            const double after = i + 1 < lines.size() ? lines[i + 1] - lines[i] : cell;
            if (cell > kMeshGrowthLimit * before || cell > kMeshGrowthLimit * after) {
                out.push_back(lines[i - 1] + cell / 2);
                split = true;
            }
            out.push_back(lines[i]);
        }
        lines = std::move(out);
        if (!split)
            return;
    }
    throw std::logic_error("the mesh's cells could not be evened out");
}

std::string Num(double v)
{
    return kv::GeneralText(v, 10);
}

std::string PointXml(const char* tag, const Point& p)
{
    return std::string("<") + tag + " X=\"" + Num(p.x) + "\" Y=\"" + Num(p.y) + "\" Z=\"" + Num(p.z) + "\"/>";
}

std::string BoxXml(const Point& a, const Point& b, int priority)
{
    return "<Box Priority=\"" + std::to_string(priority) + "\">" + PointXml("P1", a) + PointXml("P2", b) + "</Box>";
}

std::string LinesXml(const char* tag, const std::vector<double>& lines)
{
    std::string s = std::string("<") + tag + " Qty=\"" + std::to_string(lines.size()) + "\">";
    for (std::size_t i = 0; i < lines.size(); ++i)
        s += (i ? "," : "") + Num(lines[i]);
    return s + "</" + tag + ">";
}

std::string ResistorXml(const std::string& name, const Lumped& l)
{
    return "<LumpedElement Name=\"" + name + "\" Direction=\"1\" Caps=\"1\" R=\"" + Num(l.ohm) + "\"><Primitives>" +
        BoxXml(l.a, l.b, 5) + "</Primitives></LumpedElement>\n";
}

// The box's frequencies in Hz, as the field dumps and nf2ff both list them.
std::string FrequencyList(const FarFieldBox& box)
{
    std::string hz;
    for (double f : box.mhz)
        hz += (hz.empty() ? "" : ",") + Num(f * 1e6);
    return hz;
}

// E (DumpType 10) and H (11) in the frequency domain, interpolated to the
// cells' centres (DumpMode 1), as HDF5 (FileType 1), one dump a face: the
// files nf2ff_E_xn.h5 .. nf2ff_H_zp.h5 that FarFieldFaces names.
std::string FarFieldXml(const FarFieldBox& box)
{
    const std::string hz = FrequencyList(box);
    std::string x;
    const std::array<double Point::*, 3> axis = {&Point::x, &Point::y, &Point::z};
    for (const char* field : {"E", "H"}) {
        for (int face = 0; face < 6; ++face) {
            Point a = box.lo, b = box.hi;
            if (face % 2 == 0)
                b.*axis[face / 2] = a.*axis[face / 2];
            else
                a.*axis[face / 2] = b.*axis[face / 2];
            x += "<DumpBox Name=\"" + FarFieldFaces()[face] + "_" + field + "\" DumpType=\"" +
                (field[0] == 'E' ? "10" : "11") + "\" DumpMode=\"1\" FileType=\"1\"><Primitives>" + BoxXml(a, b, 0) +
                "</Primitives><FD_Samples>" + hz + "</FD_Samples></DumpBox>\n";
        }
    }
    return x;
}

std::string BoundaryXml(Boundary boundary)
{
    const std::string kind = boundary == Boundary::Pml ? "PML_" + std::to_string(kPmlCells) : "MUR";
    std::string x = "<BoundaryCond";
    for (const char* side : {"xmin", "xmax", "ymin", "ymax", "zmin", "zmax"})
        x += std::string(" ") + side + "=\"" + kind + "\"";
    return x + "/>";
}

Point Middle(const Point& a, const Point& b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}

// The lines of three axes within the clearance around the structure's
// extent, each graded by the rule.
struct AxisPlan {
    std::vector<MeshRegion> regions;
    double lo = 0, hi = 0;  // the structure's extent on this axis
};

// A matched layer lies in the mesh's outermost cells: with one, each axis
// gets kPmlCells more cells of its end cell's size at both ends, so that the
// clearance stays clear.
std::array<std::vector<double>, 3> Mesh(
    const std::array<AxisPlan, 3>& axes, double clearance, double largest, const MeshRule& rule, Boundary boundary)
{
    std::array<std::vector<double>, 3> lines;
    for (int i = 0; i < 3; ++i) {
        std::vector<double>& l = lines[i] =
            GradedMeshLines(axes[i].regions, axes[i].lo - clearance, axes[i].hi + clearance, largest, rule.growth);
        if (boundary == Boundary::Pml) {
            const double low = l[1] - l[0], high = l[l.size() - 1] - l[l.size() - 2];
            std::vector<double> out;
            for (int k = kPmlCells; k >= 1; --k)
                out.push_back(l.front() - k * low);
            out.insert(out.end(), l.begin(), l.end());
            for (int k = 1; k <= kPmlCells; ++k)
                out.push_back(l.back() + k * high);
            l = std::move(out);
        }
    }
    return lines;
}

long long Timesteps(const Model& m, double roundTripMm, int roundTrips)
{
    const double ns = PulseLengthNs(m.pulse) + roundTrips * 2 * roundTripMm / kLightMmPerNs;
    return static_cast<long long>(std::ceil(ns / CourantStepNs(m)));
}

// The port's voltage probe runs along its middle and its current probe
// crosses its middle plane: lines there on every axis, which an odd count of
// cells across the gap (or the wire) would otherwise leave out. openEMS
// snaps a probe off the lines to one, or, halfway between two, to none: the
// tube pair with 3 gap cells recorded nothing at all.
void CentrePort(const Lumped& port, double cell, std::array<AxisPlan, 3>& axes)
{
    const double middle[3] = {(port.a.x + port.b.x) / 2, (port.a.y + port.b.y) / 2, (port.a.z + port.b.z) / 2};
    for (int i = 0; i < 3; ++i)
        axes[i].regions.push_back({middle[i], middle[i], cell});
}

// The model's boundary and clearance: its kind's own unless `space` says
// otherwise.
void PlaceBoundary(Model& m, const OpenSpace& space, Boundary own, double ownClearanceMm)
{
    if (space.clearanceWavelengths < 0)
        throw std::invalid_argument("a model's clearance cannot be negative");
    m.boundary = space.boundary.value_or(own);
    m.clearanceMm =
        space.clearanceWavelengths > 0 ? space.clearanceWavelengths * WavelengthMm(m.band.lowMhz) : ownClearanceMm;
}

void CheckRule(const MeshRule& rule)
{
    if (rule.gapCells < 1 || !(rule.growth > 1) || rule.growth > kMeshGrowthLimit || rule.cellsPerWavelength < 1)
        throw std::invalid_argument(
            "the mesh rule needs at least one cell in the gap and a growth above 1, at most 1.5");
}

}  // namespace

std::vector<double> GradedMeshLines(
    std::vector<MeshRegion> regions, double from, double to, double largest, double growth)
{
    if (!(to > from) || !(largest > 0) || !(growth > 1))
        throw std::invalid_argument("a mesh axis needs from < to, a positive largest cell and a growth above 1");
    const double tolerance = 1e-9 * (to - from);
    for (MeshRegion& r : regions) {
        if (!(r.cell > 0) || r.lo > r.hi || r.lo < from - tolerance || r.hi > to + tolerance)
            throw std::invalid_argument("a mesh region lies outside its axis or has no positive cell");
        r.cell = std::min(r.cell, largest);
    }
    const double slope = std::log(growth);
    const auto lay = [&] {
        std::vector<double> fixed{from, to};
        for (const MeshRegion& r : regions) {
            fixed.push_back(r.lo);
            fixed.push_back(r.hi);
        }
        std::sort(fixed.begin(), fixed.end());
        fixed.erase(std::unique(fixed.begin(), fixed.end(), [&](double a, double b) { return b - a <= tolerance; }),
            fixed.end());
        std::vector<double> lines{fixed.front()};
        for (std::size_t i = 1; i < fixed.size(); ++i)
            FillInterval(fixed[i - 1], fixed[i], regions, largest, slope, lines);
        return lines;
    };
    // A short interval rounded up to whole cells can end in cells much
    // smaller than its neighbour's. Halving the neighbour alone would halve
    // every cell after it in turn; instead the line between them becomes a
    // fine region of the smaller cell, the neighbour grades up from it, and
    // the axis is laid again. Whatever is left is halved.
    constexpr int kRelays = 8;
    std::vector<double> lines = lay();
    for (int round = 0; round < kRelays; ++round) {
        bool added = false;
        for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
            const double before = lines[i] - lines[i - 1], after = lines[i + 1] - lines[i];
            if (before > kMeshGrowthLimit * after || after > kMeshGrowthLimit * before) {
                regions.push_back({lines[i], lines[i], std::min(before, after)});
                added = true;
            }
        }
        if (!added)
            break;
        lines = lay();
    }
    EvenOutNeighbours(lines);
    return lines;
}

long long CellCount(const Model& model)
{
    long long cells = 1;
    for (const auto& axis : model.lines)
        cells *= static_cast<long long>(axis.size()) - 1;
    return cells;
}

double CourantStepNs(const Model& model)
{
    double sum = 0;
    for (const auto& axis : model.lines) {
        double smallest = axis.back() - axis.front();
        for (std::size_t i = 1; i < axis.size(); ++i)
            smallest = std::min(smallest, axis[i] - axis[i - 1]);
        sum += 1 / (smallest * smallest);
    }
    return 1 / (kLightMmPerNs * std::sqrt(sum));
}

Pulse LinePulse(const Band& band)
{
    return {(band.lowMhz + band.highMhz) / 2, (band.highMhz - band.lowMhz) / 2};
}

Pulse RadiatorPulse(const Band& band)
{
    return {band.highMhz, band.highMhz - band.lowMhz};
}

double PulseLengthNs(const Pulse& pulse)
{
    return 2 * 9 / (2 * std::numbers::pi * pulse.fcMhz / 1000);
}

std::string WriteXml(const Model& m)
{
    const double f0 = m.pulse.f0Mhz * 1e6, fc = m.pulse.fcMhz * 1e6;
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
      << "<openEMS>\n"
      << "<FDTD NumberOfTimesteps=\"" << m.timesteps << "\" endCriteria=\"" << Num(m.endEnergy) << "\" f_max=\""
      << Num(f0 + fc) << "\">\n"
      << "<Excitation Type=\"0\" f0=\"" << Num(f0) << "\" fc=\"" << Num(fc) << "\"/>\n"
      << BoundaryXml(m.boundary) << "\n"
      << "</FDTD>\n"
      << "<ContinuousStructure CoordSystem=\"0\">\n"
      << "<Properties>\n"
      << "<Metal Name=\"metal\"><Primitives>\n";
    for (const Cylinder& c : m.metal) {
        x << "<Cylinder Priority=\"10\" Radius=\"" << Num(c.radius) << "\">" << PointXml("P1", c.a)
          << PointXml("P2", c.b) << "</Cylinder>\n";
    }
    // A box of no thickness in two directions: openEMS holds the field at
    // zero on the mesh edges along it.
    for (const ThinWire& w : m.thinWires)
        x << BoxXml(w.a, w.b, 10) << "\n";
    x << "</Primitives></Metal>\n";
    // The port as openEMS's own lumped port lays it out: the resistor and the
    // excitation on the same edges, the voltage along the middle of the
    // element, the current through its middle plane.
    const Lumped& p = m.port;
    x << ResistorXml("port_resist_1", p)
      << "<Excitation Name=\"port_excite_1\" Type=\"0\" Excite=\"0,-1,0\"><Primitives>" << BoxXml(p.a, p.b, 5)
      << "</Primitives></Excitation>\n";
    const Point mid = Middle(p.a, p.b);
    x << "<ProbeBox Name=\"port_ut1\" Type=\"0\" Weight=\"-1\"><Primitives>"
      << BoxXml({mid.x, p.a.y, mid.z}, {mid.x, p.b.y, mid.z}, 0) << "</Primitives></ProbeBox>\n"
      << "<ProbeBox Name=\"port_it1\" Type=\"1\" Weight=\"1\" NormDir=\"1\"><Primitives>"
      << BoxXml({p.a.x, mid.y, p.a.z}, {p.b.x, mid.y, p.b.z}, 0) << "</Primitives></ProbeBox>\n";
    for (std::size_t i = 0; i < m.loads.size(); ++i)
        x << ResistorXml("load_" + std::to_string(i + 1), m.loads[i]);
    if (m.farField)
        x << FarFieldXml(*m.farField);
    x << "</Properties>\n"
      << "<RectilinearGrid DeltaUnit=\"0.001\" CoordSystem=\"0\">\n"
      << LinesXml("XLines", m.lines[0]) << "\n"
      << LinesXml("YLines", m.lines[1]) << "\n"
      << LinesXml("ZLines", m.lines[2]) << "\n"
      << "</RectilinearGrid>\n"
      << "</ContinuousStructure>\n"
      << "</openEMS>\n";
    return x.str();
}

std::string WriteNf2ffXml(const FarFieldBox& box)
{
    const auto list = [](int count, double step) {
        std::string s;
        for (int k = 0; k < count; ++k)
            s += (k ? "," : "") + kv::GeneralText(k * step, 12);
        return s;
    };
    const double step = kFarFieldStepDegrees * std::numbers::pi / 180;
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
                    "<nf2ff Outfile=\"nf2ff.h5\" freq=\"" +
        FrequencyList(box) +
        "\" Radius=\"1\">\n"
        "<theta>" +
        list(FarFieldThetas(), step) +
        "</theta>\n"
        "<phi>" +
        list(FarFieldPhis(), step) + "</phi>\n";
    for (const std::string& face : FarFieldFaces())
        x += "<Planes E_Field=\"" + face + "_E.h5\" H_Field=\"" + face + "_H.h5\"/>\n";
    return x + "</nf2ff>\n";
}

const std::array<std::string, 6>& FarFieldFaces()
{
    static const std::array<std::string, 6> faces = {
        "nf2ff_xn", "nf2ff_xp", "nf2ff_yn", "nf2ff_yp", "nf2ff_zn", "nf2ff_zp"};
    return faces;
}

void AddFarField(Model& m, std::vector<double> mhz)
{
    if (mhz.empty())
        throw std::invalid_argument("a far field needs a frequency");
    for (double f : mhz) {
        // The band's ends as a sweep computes them may differ in the last digits.
        const double slack = 1e-9 * m.band.highMhz;
        if (!(f >= m.band.lowMhz - slack && f <= m.band.highMhz + slack))
            throw std::invalid_argument("a far field's frequencies lie in the model's band");
    }
    const std::size_t inset = kFarFieldInset + (m.boundary == Boundary::Pml ? kPmlCells : 0);
    for (const auto& axis : m.lines) {
        if (axis.size() < 2 * inset + 2)
            throw std::invalid_argument("a far-field box needs more mesh lines");
    }
    FarFieldBox box;
    box.lo = {m.lines[0][inset], m.lines[1][inset], m.lines[2][inset]};
    const auto inner = [inset](const std::vector<double>& axis) { return axis[axis.size() - 1 - inset]; };
    box.hi = {inner(m.lines[0]), inner(m.lines[1]), inner(m.lines[2])};
    box.mhz = std::move(mhz);
    m.farField = std::move(box);
}

Band TubePairBand(const TubePair& pair)
{
    const double quarterWaveMhz = kSpeedOfLight * kMmPerM / (4 * pair.lengthMm);
    return {quarterWaveMhz / 20, 3 * quarterWaveMhz};
}

Model TubePairModel(const TubePair& pair, const Band& band, const MeshRule& rule, const OpenSpace& space)
{
    CheckRule(rule);
    if (!(pair.tubeMm > 0) || !(pair.spacingMm > pair.tubeMm) || !(pair.lengthMm > 0) || !(pair.portOhm > 0) ||
        !(pair.loadOhm > 0) || !(band.lowMhz > 0) || !(band.highMhz > band.lowMhz)) {
        throw std::invalid_argument("a tube pair needs D > d > 0, a length, resistances and a band");
    }
    Model m;
    m.band = band;
    m.pulse = LinePulse(band);
    const double r = pair.tubeMm / 2;
    const double half = pair.spacingMm / 2;
    const double gap = pair.spacingMm - pair.tubeMm;
    const double fine = gap / rule.gapCells;
    m.metal = {{{0, -half, 0}, {pair.lengthMm, -half, 0}, r}, {{0, half, 0}, {pair.lengthMm, half, 0}, r}};
    m.port = {{0, -gap / 2, 0}, {0, gap / 2, 0}, pair.portOhm};
    m.loads = {{{pair.lengthMm, -gap / 2, 0}, {pair.lengthMm, gap / 2, 0}, pair.loadOhm}};

    std::array<AxisPlan, 3> axes;
    axes[0] = {{{0, 0, fine}, {pair.lengthMm, pair.lengthMm, fine}}, 0, pair.lengthMm};
    axes[1] = {
        {{-gap / 2, gap / 2, fine}, {-half - r, -half - r, fine}, {half + r, half + r, fine}}, -half - r, half + r};
    axes[2] = {{{-gap / 2, gap / 2, fine}, {-r, -r, fine}, {r, r, fine}}, -r, r};
    CentrePort(m.port, fine, axes);
    const double largest = WavelengthMm(band.highMhz) / rule.cellsPerWavelength;
    PlaceBoundary(m, space, Boundary::Mur, std::max(WavelengthMm(band.highMhz) / 4, 5 * pair.spacingMm));
    m.lines = Mesh(axes, m.clearanceMm, largest, rule, m.boundary);
    m.timesteps = Timesteps(m, pair.lengthMm, kRoundTrips);
    return m;
}

Model DesignModel(const Design& design, const MeshRule& rule, int roundTrips, const OpenSpace& space)
{
    if (roundTrips < 1)
        throw std::invalid_argument("a design's run needs at least one round trip after the pulse");
    CheckRule(rule);
    const BuildSheet sheet = MakeBuildSheet(design);
    const AntennaGeometry& g = sheet.geometry;
    Model m;
    m.band = {kSpeedOfLight / design.lambdaMax, kSpeedOfLight / design.lambdaMin};
    m.pulse = RadiatorPulse(m.band);
    const double r = g.tubeDiameterMm / 2;
    const double a = g.armDiameterMm / 2;
    const double gap = g.gapMm;
    const double fine = gap / rule.gapCells;
    const double lambdaMinMm = design.lambdaMin * kMmPerM;
    // The tips set the dipoles' resonances: they get the arms' own cell, as
    // across them. A lone dipole's resonance came 1.3 % lower with a
    // sixtieth of the shortest wavelength there.
    const double armCell = a / 2;
    // The plan's tube 1 lies at +D/2, tube 2 at -D/2.
    const std::array<double, 2> tubeY = {g.tubes[0].y, g.tubes[1].y};
    for (int t = 0; t < 2; ++t)
        m.metal.push_back({{0, tubeY[t], 0}, {g.lengthMm, tubeY[t], 0}, r});
    double reach = r;
    std::array<AxisPlan, 3> axes;
    axes[0] = {{}, -r, g.lengthMm};
    axes[1] = {{{-gap / 2, gap / 2, fine}, {-g.spacingMm / 2 - r, -g.spacingMm / 2 - r, fine},
                   {g.spacingMm / 2 + r, g.spacingMm / 2 + r, fine}},
        -g.spacingMm / 2 - r, g.spacingMm / 2 + r};
    axes[2] = {{{-gap / 2, gap / 2, fine}, {-r, -r, fine}, {r, r, fine}}, 0, 0};
    for (int t = 0; t < 2; ++t)
        axes[1].regions.push_back({tubeY[t] - a, tubeY[t] + a, std::min(fine, armCell)});
    for (const SheetDipole& d : g.dipoles) {
        for (const SheetArm& arm : d.arms) {
            const double y = tubeY[arm.tube - 1];
            m.metal.push_back({{d.positionMm, y, 0}, {d.positionMm, y, arm.side * d.armMm}, a});
            axes[2].regions.push_back({arm.side * d.armMm, arm.side * d.armMm, armCell});
        }
        axes[0].regions.push_back({d.positionMm - a, d.positionMm + a, armCell});
        reach = std::max(reach, d.armMm);
    }
    axes[2].lo = -reach;
    axes[2].hi = reach;
    // The rear short: a bar of the tubes' diameter, as the wire model's
    // cross wire, across both tubes at dipole 1.
    m.metal.push_back({{0, tubeY[1], 0}, {0, tubeY[0], 0}, r});
    axes[0].regions.push_back({-r, -r, fine});
    // The feed across the gap at dipole N, where the wire model's source is.
    m.port = {{g.lengthMm, -gap / 2, 0}, {g.lengthMm, gap / 2, 0}, design.rin};
    axes[0].regions.push_back({g.lengthMm, g.lengthMm, fine});
    CentrePort(m.port, fine, axes);
    const double largest = lambdaMinMm / rule.cellsPerWavelength;
    PlaceBoundary(m, space, Boundary::Pml, design.lambdaMax * kMmPerM / 4);
    m.endEnergy = kNoStaticEnergy;
    m.lines = Mesh(axes, m.clearanceMm, largest, rule, m.boundary);
    m.timesteps = Timesteps(m, std::max(g.lengthMm, 2 * reach), roundTrips);
    return m;
}

Band DipoleBand(const WireDipole& dipole)
{
    const double halfWaveMhz = kSpeedOfLight * kMmPerM / (4 * dipole.halfLengthMm);
    return {0.6 * halfWaveMhz, 1.4 * halfWaveMhz};
}

Model DipoleModel(const WireDipole& dipole, const Band& band, const MeshRule& rule, const OpenSpace& space)
{
    CheckRule(rule);
    const double l = dipole.halfLengthMm, a = dipole.radiusMm;
    const double fine = dipole.thinWire ? a / dipole.thinWireRadiusPerCell : 2 * a / dipole.cellsAcross;
    const double gap = dipole.thinWire ? fine : dipole.gapCells * fine;
    const double tip = dipole.thinWire ? l - dipole.thinWireTipCells * fine : l;
    if (!(a > 0) || !(l > 4 * a) || !(dipole.portOhm > 0) || dipole.gapCells < 1 || dipole.cellsAcross < 2 ||
        !(dipole.thinWireRadiusPerCell > 0) || !(dipole.thinWireTipCells >= 0) || !(gap < tip) || !(band.lowMhz > 0) ||
        !(band.highMhz > band.lowMhz)) {
        throw std::invalid_argument(
            "a dipole needs a radius, arms longer than four radii and its gap, a port and a band");
    }
    Model m;
    m.band = band;
    m.pulse = RadiatorPulse(band);
    m.port = {{0, -gap / 2, 0}, {0, gap / 2, 0}, dipole.portOhm};
    std::array<AxisPlan, 3> axes;
    if (dipole.thinWire) {
        // Square cells of `fine` around the wire and along it, as the
        // equivalent radius was calibrated with; the port's middle line
        // halves the gap's cell.
        m.thinWires = {{{0, -tip, 0}, {0, -gap / 2, 0}}, {{0, gap / 2, 0}, {0, tip, 0}}};
        axes[0] = {{{-fine, fine, fine}}, 0, 0};
        axes[1] = {{{-tip, tip, fine}, {-gap / 2, gap / 2, fine}}, -tip, tip};
    } else {
        m.metal = {{{0, -l, 0}, {0, -gap / 2, 0}, a}, {{0, gap / 2, 0}, {0, l, 0}, a}};
        // The tips get the wire's fine cells too: the end of the metal sets
        // the resonance, and with a sixtieth of the shortest wavelength there
        // (12 mm on the default dipole) openEMS put it 1.3 % lower still.
        axes[0] = {{{-a, a, fine}}, -a, a};
        axes[1] = {{{-gap / 2, gap / 2, fine}, {-l, -l, fine}, {l, l, fine}}, -l, l};
    }
    axes[2] = axes[0];
    CentrePort(m.port, fine, axes);
    PlaceBoundary(m, space, Boundary::Pml, WavelengthMm(band.lowMhz) / 4);
    m.endEnergy = kNoStaticEnergy;
    m.lines = Mesh(axes, m.clearanceMm, WavelengthMm(band.highMhz) / rule.cellsPerWavelength, rule, m.boundary);
    m.timesteps = Timesteps(m, 2 * l, kRadiatorRoundTrips);
    return m;
}

}  // namespace kvnec::fdtd
