// The openEMS side: the mesh rule, the models as their written files show
// them (the tube pair and a design), the probes read back, the decay check,
// the line fit, and the runner with a stand-in openEMS (no real FDTD run:
// those take minutes; see kvarnis-nec fdtd-line).
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "calc/antenna_formulas.h"
#include "calc/number_text.h"
#include "fullwave/fdtd.h"
#include "fullwave/fdtd_run.h"
#include "nec/design.h"
#include "tests/fixture_table.h"
#include "tests/test_support.h"

using namespace kvnec;
using namespace kvnec::fdtd;
namespace fs = std::filesystem;

namespace {

std::vector<double> Numbers(const std::string& list)
{
    std::vector<double> v;
    std::size_t at = 0;
    while (at <= list.size()) {
        std::size_t end = list.find(',', at);
        if (end == std::string::npos)
            end = list.size();
        v.push_back(kv::ReadDecimal(list.substr(at, end - at)));
        at = end + 1;
    }
    return v;
}

// What the written file says, read back as openEMS reads it.
struct WrittenModel {
    std::array<std::vector<double>, 3> lines;
    struct Cyl {
        Point a, b;
        double radius;
    };
    std::vector<Cyl> cylinders;
    std::vector<std::array<Point, 2>> thinWires;  // the metal's boxes
    // Every box of the lumped elements, the excitation and the probes, by
    // the name of its property.
    std::vector<std::pair<std::string, std::array<Point, 2>>> boxes;
    long long timesteps = 0;
};

Point ReadPoint(const std::string& text)
{
    static const std::regex point(R"re(X="([^"]*)" Y="([^"]*)" Z="([^"]*)")re");
    std::smatch m;
    EXPECT_TRUE(std::regex_search(text, m, point)) << text;
    return {kv::ReadDecimal(m[1].str()), kv::ReadDecimal(m[2].str()), kv::ReadDecimal(m[3].str())};
}

WrittenModel ReadWritten(const std::string& xml)
{
    WrittenModel w;
    const char* tags[] = {"XLines", "YLines", "ZLines"};
    for (int i = 0; i < 3; ++i) {
        const std::regex re(std::string("<") + tags[i] + " Qty=\"(\\d+)\">([^<]*)</");
        std::smatch m;
        EXPECT_TRUE(std::regex_search(xml, m, re)) << tags[i];
        w.lines[i] = Numbers(m[2].str());
        EXPECT_EQ(std::to_string(w.lines[i].size()), m[1].str());
    }
    const std::regex cyl(R"re(<Cylinder Priority="10" Radius="([^"]*)">(<P1[^>]*>)(<P2[^>]*>))re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), cyl); it != std::sregex_iterator(); ++it)
        w.cylinders.push_back({ReadPoint((*it)[2].str()), ReadPoint((*it)[3].str()), kv::ReadDecimal((*it)[1].str())});
    const std::regex wire(R"re(<Box Priority="10">(<P1[^>]*>)(<P2[^>]*>))re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), wire); it != std::sregex_iterator(); ++it)
        w.thinWires.push_back({ReadPoint((*it)[1].str()), ReadPoint((*it)[2].str())});
    const std::regex box(R"re(Name="([^"]*)"[^>]*><Primitives><Box Priority="\d+">(<P1[^>]*>)(<P2[^>]*>))re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), box); it != std::sregex_iterator(); ++it)
        w.boxes.push_back({(*it)[1].str(), {ReadPoint((*it)[2].str()), ReadPoint((*it)[3].str())}});
    std::smatch m;
    EXPECT_TRUE(std::regex_search(xml, m, std::regex(R"re(NumberOfTimesteps="(\d+)")re")));
    w.timesteps = std::stoll(m[1].str());
    return w;
}

bool OnLine(const std::vector<double>& lines, double v)
{
    for (double l : lines)
        if (std::fabs(l - v) < 1e-6)
            return true;
    return false;
}

int CellsWithin(const std::vector<double>& lines, double lo, double hi)
{
    int n = 0;
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (lines[i - 1] >= lo - 1e-9 && lines[i] <= hi + 1e-9)
            ++n;
    return n;
}

// The largest ratio of neighbouring cells, and the largest cell.
struct CellFigures {
    double ratio = 1, largest = 0;
};
CellFigures Figures(const std::vector<double>& lines)
{
    CellFigures f;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const double cell = lines[i] - lines[i - 1];
        EXPECT_GT(cell, 0) << "at " << lines[i];
        f.largest = std::max(f.largest, cell);
        if (i >= 2) {
            const double before = lines[i - 1] - lines[i - 2];
            f.ratio = std::max(f.ratio, std::max(cell / before, before / cell));
        }
    }
    return f;
}

// The cells on both sides of the line at v, at most `cell` each.
bool FineBeside(const std::vector<double>& lines, double v, double cell)
{
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        if (std::fabs(lines[i] - v) < 1e-6)
            return lines[i] - lines[i - 1] <= cell + 1e-9 && lines[i + 1] - lines[i] <= cell + 1e-9;
    }
    return false;
}

std::array<Point, 2> BoxOf(const WrittenModel& w, const std::string& name)
{
    for (const auto& [n, b] : w.boxes)
        if (n == name)
            return b;
    ADD_FAILURE() << "no box " << name;
    return {};
}

}  // namespace

TEST(FdtdMesh, GradedLinesKeepEveryRegionFineAndGrowSmoothly)
{
    struct Case {
        std::vector<MeshRegion> regions;
        double from, to, largest, growth;
    };
    const Case cases[] = {
        {{}, 0, 100, 7, 1.3},                                                // no region: even cells
        {{{-2, 2, 0.25}}, -150, 150, 15, 1.3},                               // one gap
        {{{-2, 2, 0.5}, {-22, -22, 0.5}, {22, 22, 0.5}}, -90, 90, 17, 1.4},  // the tube pair across
        {{{0, 0, 0.3}, {0.4, 0.4, 0.3}, {50, 50, 2}}, -10, 60, 10, 1.2},     // lines closer than a cell
        {{{-5, -4.9, 0.01}, {30, 30, 5}}, -40, 40, 8, 1.5},                  // a fine spot beside a coarse one
    };
    for (const Case& c : cases) {
        const std::vector<double> lines = GradedMeshLines(c.regions, c.from, c.to, c.largest, c.growth);
        SCOPED_TRACE(testing::Message() << "from " << c.from << " to " << c.to);
        EXPECT_DOUBLE_EQ(lines.front(), c.from);
        EXPECT_DOUBLE_EQ(lines.back(), c.to);
        const CellFigures f = Figures(lines);
        EXPECT_LE(f.ratio, kMeshGrowthLimit + 1e-9);
        EXPECT_LE(f.largest, c.largest + 1e-9);
        for (const MeshRegion& r : c.regions) {
            EXPECT_TRUE(OnLine(lines, r.lo)) << r.lo;
            EXPECT_TRUE(OnLine(lines, r.hi)) << r.hi;
            for (std::size_t i = 1; i < lines.size(); ++i) {
                if (lines[i - 1] >= r.lo - 1e-9 && lines[i] <= r.hi + 1e-9) {
                    EXPECT_LE(lines[i] - lines[i - 1], r.cell + 1e-9) << "in [" << r.lo << ", " << r.hi << "]";
                }
            }
        }
    }
    EXPECT_THROW(GradedMeshLines({{200, 200, 1}}, 0, 100, 10, 1.3), std::invalid_argument);
    EXPECT_THROW(GradedMeshLines({}, 0, 100, 10, 1), std::invalid_argument);
}

TEST(FdtdMesh, AShortIntervalDoesNotHalveTheCellsBeyondIt)
{
    // From 0 to 1.2 the rule rounds up to two cells of 0.6; the cells beyond
    // must grow from those (0.6 * 1.3^k up to 10: about 11 cells to 34, then
    // 7 of 10), not be halved one after another to the axis' end (twice
    // the cells).
    const std::vector<double> lines = GradedMeshLines({{0, 0, 1}, {1.2, 1.2, 1}}, 0, 100, 10, 1.3);
    EXPECT_LE(Figures(lines).ratio, kMeshGrowthLimit + 1e-9);
    EXPECT_LE(lines.size(), 24u);
}

TEST(FdtdModel, ThePortsMiddleLiesOnLinesWhateverTheCellsAcrossTheGap)
{
    // The voltage probe runs along the port's middle, the current probe
    // crosses its middle plane: with an odd count of cells across the gap
    // (or the wire) no line falls there by itself.
    kvtest::TempDir dir;
    kvtest::WriteBytes(dir / "datebase.txt", kvtest::FixtureTableBytes());
    const Design design = MakeDesign({"5", "75", "8", "1", "2", "12"}, dir.path());
    for (int cells : {3, 4, 5}) {
        SCOPED_TRACE(cells);
        MeshRule rule;
        rule.gapCells = cells;
        TubePair pair;
        WireDipole dipole;
        dipole.gapCells = cells;
        dipole.cellsAcross = cells + 4;
        for (const Model& m : {TubePairModel(pair, TubePairBand(pair), rule), DesignModel(design, rule),
                 DipoleModel(dipole, DipoleBand(dipole))}) {
            const Point a = m.port.a, b = m.port.b;
            EXPECT_TRUE(OnLine(m.lines[0], (a.x + b.x) / 2));
            EXPECT_TRUE(OnLine(m.lines[1], (a.y + b.y) / 2));
            EXPECT_TRUE(OnLine(m.lines[2], (a.z + b.z) / 2));
            EXPECT_TRUE(OnLine(m.lines[1], a.y) && OnLine(m.lines[1], b.y));
        }
    }
}

TEST(FdtdModel, TubePairFileHasTheTubesThePortAndAFineGap)
{
    for (double ratio : {1.1, 1.2, 1.4}) {
        SCOPED_TRACE(testing::Message() << "D/d " << ratio);
        TubePair pair;
        pair.spacingMm = ratio * pair.tubeMm;
        const Band band = TubePairBand(pair);
        const MeshRule rule;
        const Model model = TubePairModel(pair, band, rule);
        const WrittenModel w = ReadWritten(WriteXml(model));
        EXPECT_NE(WriteXml(model).find("<BoundaryCond xmin=\"MUR\" xmax=\"MUR\""), std::string::npos);
        // Its static charge never lets the energy fall far: the step count ends it.
        EXPECT_NE(WriteXml(model).find("endCriteria=\"1e-09\""), std::string::npos);
        const double r = pair.tubeMm / 2, half = pair.spacingMm / 2, gap = pair.spacingMm - pair.tubeMm;

        // The tubes: two cylinders of radius d/2 along x at y = -+D/2.
        ASSERT_EQ(w.cylinders.size(), 2u);
        for (const auto& c : w.cylinders) {
            EXPECT_DOUBLE_EQ(c.radius, r);
            EXPECT_DOUBLE_EQ(c.a.x, 0);
            EXPECT_DOUBLE_EQ(c.b.x, pair.lengthMm);
            EXPECT_DOUBLE_EQ(std::fabs(c.a.y), half);
        }
        // The port across the gap at the near end, on lines of the mesh;
        // the load at the far end; the probes on the port.
        const auto port = BoxOf(w, "port_resist_1");
        EXPECT_DOUBLE_EQ(port[0].x, 0);
        EXPECT_DOUBLE_EQ(port[0].y, -gap / 2);
        EXPECT_DOUBLE_EQ(port[1].y, gap / 2);
        EXPECT_DOUBLE_EQ(BoxOf(w, "port_excite_1")[1].y, gap / 2);
        EXPECT_DOUBLE_EQ(BoxOf(w, "port_ut1")[0].y, -gap / 2);
        EXPECT_DOUBLE_EQ(BoxOf(w, "load_1")[0].x, pair.lengthMm);
        for (const Point& p : {port[0], port[1]}) {
            EXPECT_TRUE(OnLine(w.lines[0], p.x));
            EXPECT_TRUE(OnLine(w.lines[1], p.y));
            EXPECT_TRUE(OnLine(w.lines[2], p.z));
        }
        EXPECT_TRUE(OnLine(w.lines[0], pair.lengthMm));
        // The gap has its cells, the tubes' surfaces their lines.
        EXPECT_GE(CellsWithin(w.lines[1], -gap / 2, gap / 2), rule.gapCells);
        EXPECT_GE(CellsWithin(w.lines[2], -gap / 2, gap / 2), rule.gapCells);
        for (double y : {-half - r, half + r})
            EXPECT_TRUE(OnLine(w.lines[1], y));
        for (double z : {-r, r})
            EXPECT_TRUE(OnLine(w.lines[2], z));
        // The mesh covers the structure with the clearance, grows smoothly
        // and is at most a twentieth of the shortest wavelength anywhere.
        const double lambdaMm = kSpeedOfLight / band.highMhz * 1000;
        EXPECT_LE(w.lines[0].front(), -model.clearanceMm + 1e-9);
        EXPECT_GE(w.lines[0].back(), pair.lengthMm + model.clearanceMm - 1e-9);
        EXPECT_LE(w.lines[1].front(), -half - r - model.clearanceMm + 1e-9);
        EXPECT_GE(w.lines[2].back(), r + model.clearanceMm - 1e-9);
        EXPECT_GE(model.clearanceMm, lambdaMm / 4 - 1e-9);
        for (const auto& axis : w.lines) {
            const CellFigures f = Figures(axis);
            EXPECT_LE(f.ratio, kMeshGrowthLimit + 1e-9);
            EXPECT_LE(f.largest, lambdaMm / 20 + 1e-9);
        }
        // Time enough for the pulse and the round trips along the line.
        const double ns = w.timesteps * CourantStepNs(model);
        EXPECT_GE(ns, PulseLengthNs(model.pulse) + kRoundTrips * 2 * pair.lengthMm / kSpeedOfLight);
        EXPECT_EQ(CellCount(model),
            static_cast<long long>((w.lines[0].size() - 1) * (w.lines[1].size() - 1) * (w.lines[2].size() - 1)));
    }
}

TEST(FdtdModel, DesignFilePutsArmsOnAlternatingTubesAndThePortAtTheFeed)
{
    kvtest::TempDir dir;
    kvtest::WriteBytes(dir / "datebase.txt", kvtest::FixtureTableBytes());
    const Design d = MakeDesign({"5", "75", "8", "1", "2", "12"}, dir.path());
    const int n = static_cast<int>(d.dipoles.size());
    const Model model = DesignModel(d);
    const WrittenModel w = ReadWritten(WriteXml(model));
    const double half = d.spacingMm / 2, gap = d.spacingMm - d.tubeMm;
    const double feedX = d.dipoles.back().x * 1000;
    // Two tubes, 2N arms, the rear short.
    ASSERT_EQ(w.cylinders.size(), static_cast<std::size_t>(2 + 2 * n + 1));
    for (int k = 1; k <= n; ++k) {
        const Dipole& dip = d.dipoles[k - 1];
        int up = 0, down = 0;
        for (const auto& c : w.cylinders) {
            if (std::fabs(c.a.x - dip.x * 1000) > 1e-6 || c.a.x != c.b.x || c.a.y != c.b.y)
                continue;
            EXPECT_DOUBLE_EQ(c.radius, d.radiusMm);
            EXPECT_NEAR(std::fabs(c.b.z), dip.halfLength * 1000, 1e-6);
            // Its tip on a line, the arm's own cell (half its radius) beside it.
            EXPECT_TRUE(FineBeside(w.lines[2], c.b.z, kMeshGrowthLimit * d.radiusMm / 2)) << "dipole " << k;
            // The arm toward +z hangs on the first tube (+D/2) for odd k.
            const bool onFirst = c.a.y > 0;
            EXPECT_EQ(onFirst == (c.b.z > 0), k % 2 == 1) << "dipole " << k;
            (c.b.z > 0 ? up : down)++;
        }
        EXPECT_EQ(up, 1) << "dipole " << k;
        EXPECT_EQ(down, 1) << "dipole " << k;
    }
    const auto port = BoxOf(w, "port_resist_1");
    EXPECT_NEAR(port[0].x, feedX, 1e-6);
    EXPECT_DOUBLE_EQ(port[0].y, -gap / 2);
    EXPECT_DOUBLE_EQ(port[1].y, gap / 2);
    EXPECT_TRUE(OnLine(w.lines[0], port[0].x));
    EXPECT_TRUE(OnLine(w.lines[1], port[0].y));
    EXPECT_TRUE(OnLine(w.lines[1], port[1].y));
    EXPECT_GE(CellsWithin(w.lines[1], -gap / 2, gap / 2), MeshRule{}.gapCells);
    EXPECT_EQ(model.port.ohm, d.rin);
    EXPECT_DOUBLE_EQ(std::fabs(w.cylinders[0].a.y), half);
    const double lambdaMinMm = d.lambdaMin * 1000;
    for (const auto& axis : w.lines) {
        const CellFigures f = Figures(axis);
        EXPECT_LE(f.ratio, kMeshGrowthLimit + 1e-9);
        EXPECT_LE(f.largest, lambdaMinMm / 20 + 1e-9);
    }
    EXPECT_LE(w.lines[0][kPmlCells], -d.lambdaMax * 1000 / 4);
    EXPECT_EQ(model.boundary, Boundary::Pml);
    EXPECT_NE(WriteXml(model).find("endCriteria=\"1e-08\""), std::string::npos);
    // Each round trip asked for more runs the light twice along the longer
    // of the boom and a whole dipole; none is refused.
    const double boomMm = feedX, dipoleMm = 2 * d.dipoles.front().halfLength * 1000;
    const double tripNs = 2 * std::max(boomMm, dipoleMm) / kSpeedOfLight;
    const double moreNs =
        (DesignModel(d, {}, kRadiatorRoundTrips + 10).timesteps - model.timesteps) * CourantStepNs(model);
    EXPECT_NEAR(moreNs, 10 * tripNs, CourantStepNs(model));
    EXPECT_THROW(DesignModel(d, {}, 0), std::invalid_argument);
}

TEST(FdtdModel, DipoleFileHasTwoArmsAndThePortInTheirGap)
{
    for (const WireDipole d : {WireDipole{}, WireDipole{100, 1.5, 75, 4}, WireDipole{100, 1.5, 75, 3, 12}}) {
        SCOPED_TRACE(testing::Message() << "l " << d.halfLengthMm << " a " << d.radiusMm);
        const Band band = DipoleBand(d);
        const double halfWaveMhz = kSpeedOfLight * 1000 / (4 * d.halfLengthMm);
        EXPECT_NEAR(band.lowMhz, 0.6 * halfWaveMhz, 1e-9);
        EXPECT_NEAR(band.highMhz, 1.4 * halfWaveMhz, 1e-9);
        const Model model = DipoleModel(d, band);
        const WrittenModel w = ReadWritten(WriteXml(model));
        const double a = d.radiusMm, l = d.halfLengthMm, fine = 2 * a / d.cellsAcross, gap = d.gapCells * fine;

        // Two arms along y on the axis x = z = 0, from the gap to the tips.
        ASSERT_EQ(w.cylinders.size(), 2u);
        for (const auto& c : w.cylinders) {
            EXPECT_DOUBLE_EQ(c.radius, a);
            EXPECT_DOUBLE_EQ(c.a.x, 0);
            EXPECT_DOUBLE_EQ(c.a.z, 0);
            EXPECT_DOUBLE_EQ(std::max(std::fabs(c.a.y), std::fabs(c.b.y)), l);
            EXPECT_DOUBLE_EQ(std::min(std::fabs(c.a.y), std::fabs(c.b.y)), gap / 2);
            EXPECT_GT(c.a.y * c.b.y, 0);
        }
        // The port fills the gap, on lines of the mesh, with the port's
        // resistance.
        const auto port = BoxOf(w, "port_resist_1");
        EXPECT_DOUBLE_EQ(port[0].y, -gap / 2);
        EXPECT_DOUBLE_EQ(port[1].y, gap / 2);
        for (const Point& p : {port[0], port[1]}) {
            EXPECT_TRUE(OnLine(w.lines[0], p.x));
            EXPECT_TRUE(OnLine(w.lines[1], p.y));
            EXPECT_TRUE(OnLine(w.lines[2], p.z));
        }
        EXPECT_NE(WriteXml(model).find("R=\"" + kv::GeneralText(d.portOhm, 10) + "\""), std::string::npos);
        // The cells across the wire, the gap's cells, the tips on lines
        // with the wire's fine cells beside them.
        EXPECT_GE(CellsWithin(w.lines[0], -a, a), d.cellsAcross);
        EXPECT_GE(CellsWithin(w.lines[2], -a, a), d.cellsAcross);
        // An odd count gets the port's middle line too.
        EXPECT_GE(CellsWithin(w.lines[1], -gap / 2, gap / 2), d.gapCells);
        EXPECT_LE(CellsWithin(w.lines[1], -gap / 2, gap / 2), d.gapCells + 1);
        EXPECT_TRUE(FineBeside(w.lines[1], -l, kMeshGrowthLimit * fine));
        EXPECT_TRUE(FineBeside(w.lines[1], l, kMeshGrowthLimit * fine));
        // A quarter of the longest wavelength around it, the cells smooth
        // and at most a twentieth of the shortest.
        const double longest = kSpeedOfLight / band.lowMhz * 1000, shortest = kSpeedOfLight / band.highMhz * 1000;
        // The matched layer beyond that.
        EXPECT_NE(WriteXml(model).find("endCriteria=\"1e-08\""), std::string::npos);
        EXPECT_GE(model.clearanceMm, longest / 4 - 1e-9);
        EXPECT_LE(w.lines[1][kPmlCells], -l - longest / 4 + 1e-9);
        EXPECT_GE(w.lines[0][w.lines[0].size() - 1 - kPmlCells], a + longest / 4 - 1e-9);
        EXPECT_NE(WriteXml(model).find("xmin=\"PML_8\" xmax=\"PML_8\" ymin=\"PML_8\" ymax=\"PML_8\" zmin=\"PML_8\" "
                                       "zmax=\"PML_8\""),
            std::string::npos);
        for (const auto& axis : w.lines) {
            const CellFigures f = Figures(axis);
            EXPECT_LE(f.ratio, kMeshGrowthLimit + 1e-9);
            EXPECT_LE(f.largest, shortest / 20 + 1e-9);
        }
        const double ns = w.timesteps * CourantStepNs(model);
        EXPECT_GE(ns, PulseLengthNs(model.pulse) + kRadiatorRoundTrips * 2 * 2 * l / kSpeedOfLight);
    }
    EXPECT_THROW(DipoleModel({10, 3, 50}, DipoleBand({10, 3, 50})), std::invalid_argument);
    EXPECT_THROW(DipoleModel({250, 3, 50}, {300, 200}), std::invalid_argument);
    EXPECT_THROW(DipoleModel({250, 3, 50, 0}, DipoleBand({})), std::invalid_argument);
}

TEST(FdtdModel, OpenSpaceSetsTheBoundaryAndTheClearanceOfEveryKind)
{
    kvtest::TempDir dir;
    kvtest::WriteBytes(dir / "datebase.txt", kvtest::FixtureTableBytes());
    const Design design = MakeDesign({"5", "75", "8", "1", "2", "12"}, dir.path());
    const TubePair pair;
    const WireDipole dipole;
    struct Case {
        OpenSpace space;
        const char* card;             // every side's
        double clearanceWavelengths;  // 0: the kind's own
    };
    const Case cases[] = {
        {{}, nullptr, 0},  // each kind's own
        {{Boundary::Mur, 0}, "MUR", 0},
        {{Boundary::Pml, 0}, "PML_8", 0},
        {{Boundary::Mur, 0.5}, "MUR", 0.5},
        {{std::nullopt, 1}, nullptr, 1},
    };
    for (const Case& c : cases) {
        const Model own[] = {
            TubePairModel(pair, TubePairBand(pair)), DipoleModel(dipole, DipoleBand(dipole)), DesignModel(design)};
        const Model spaced[] = {TubePairModel(pair, TubePairBand(pair), {}, c.space),
            DipoleModel(dipole, DipoleBand(dipole), {}, c.space),
            DesignModel(design, {}, kRadiatorRoundTrips, c.space)};
        for (int kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << c.clearanceWavelengths << " wavelengths");
            const Model& m = spaced[kind];
            const Boundary boundary = c.space.boundary.value_or(own[kind].boundary);
            EXPECT_EQ(m.boundary, boundary);
            const std::string card = c.card ? c.card : (boundary == Boundary::Pml ? "PML_8" : "MUR");
            std::string cards = "<BoundaryCond";
            for (const char* side : {"xmin", "xmax", "ymin", "ymax", "zmin", "zmax"})
                cards += std::string(" ") + side + "=\"" + card + "\"";
            EXPECT_NE(WriteXml(m).find(cards + "/>"), std::string::npos);
            const double longestMm = kSpeedOfLight / m.band.lowMhz * 1000;
            EXPECT_NEAR(m.clearanceMm,
                c.clearanceWavelengths > 0 ? c.clearanceWavelengths * longestMm : own[kind].clearanceMm,
                1e-9 * longestMm);
            // The clearance is clear of the layer: the layer's cells lie
            // outside it, on every side of every axis.
            const std::size_t layer = boundary == Boundary::Pml ? kPmlCells : 0;
            for (const auto& axis : m.lines) {
                ASSERT_GT(axis.size(), 2 * layer + 1);
                EXPECT_GE(axis[axis.size() - 1 - layer] - axis[layer], 2 * m.clearanceMm - 1e-9);
                EXPECT_LE(Figures(axis).ratio, kMeshGrowthLimit + 1e-9);
            }
        }
    }
    EXPECT_THROW(DipoleModel(dipole, DipoleBand(dipole), {}, {Boundary::Mur, -1}), std::invalid_argument);
}

TEST(FdtdModel, ThinWireDipoleIsTwoLinesOfEdgesOnSquareCellsOfItsEquivalentRadius)
{
    struct Case {
        double perCell, tipCells;
    };
    for (const Case c : {Case{0.14, 0}, Case{kThinWireRadiusPerCell, kThinWireTipCells}, Case{0.3, 0.5}}) {
        SCOPED_TRACE(testing::Message() << c.perCell << " " << c.tipCells);
        WireDipole d;
        d.thinWire = true;
        d.thinWireRadiusPerCell = c.perCell;
        d.thinWireTipCells = c.tipCells;
        const Model model = DipoleModel(d, DipoleBand(d));
        const WrittenModel w = ReadWritten(WriteXml(model));
        const double cell = d.radiusMm / c.perCell, l = d.halfLengthMm - c.tipCells * cell;
        constexpr double kWritten = 1e-6;  // the file's ten digits
        // No resolved wire: two conductors of no thickness on the axis x = z
        // = 0, on lines, from the gap of one cell to the tips, drawn short
        // by the share of a cell they reach past them.
        EXPECT_TRUE(w.cylinders.empty());
        ASSERT_EQ(w.thinWires.size(), 2u);
        for (const auto& [a, b] : w.thinWires) {
            EXPECT_DOUBLE_EQ(a.x, 0);
            EXPECT_DOUBLE_EQ(b.x, 0);
            EXPECT_DOUBLE_EQ(a.z, 0);
            EXPECT_DOUBLE_EQ(b.z, 0);
            EXPECT_NEAR(std::min(std::fabs(a.y), std::fabs(b.y)), cell / 2, kWritten);
            EXPECT_NEAR(std::max(std::fabs(a.y), std::fabs(b.y)), l, kWritten);
            EXPECT_GT(a.y * b.y, 0);
            EXPECT_TRUE(OnLine(w.lines[1], a.y) && OnLine(w.lines[1], b.y));
        }
        EXPECT_TRUE(OnLine(w.lines[0], 0));
        EXPECT_TRUE(OnLine(w.lines[2], 0));
        const auto port = BoxOf(w, "port_resist_1");
        EXPECT_NEAR(port[1].y - port[0].y, cell, kWritten);
        // Square cells of the calibrated size on both sides of the wire
        // and along it; the port's middle line halves the gap's.
        for (int axis : {0, 2}) {
            const auto& lines = w.lines[axis];
            for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
                if (std::fabs(lines[i]) < kWritten) {
                    EXPECT_NEAR(lines[i + 1] - lines[i], cell, kWritten);
                    EXPECT_NEAR(lines[i] - lines[i - 1], cell, kWritten);
                }
            }
        }
        for (std::size_t i = 1; i < w.lines[1].size(); ++i) {
            if (w.lines[1][i - 1] >= -l - kWritten && w.lines[1][i] <= l + kWritten) {
                const double along = w.lines[1][i] - w.lines[1][i - 1];
                EXPECT_LE(along, cell + kWritten);
                EXPECT_GE(along, cell / 2 - kWritten);
            }
        }
        // Far fewer cells than the wire resolved.
        EXPECT_LT(CellCount(model), CellCount(DipoleModel({}, DipoleBand({}))) / 2);
    }
    WireDipole bad;
    bad.thinWire = true;
    bad.thinWireRadiusPerCell = 0;
    EXPECT_THROW(DipoleModel(bad, DipoleBand(bad)), std::invalid_argument);
    bad.thinWireRadiusPerCell = kThinWireRadiusPerCell;
    bad.thinWireTipCells = -0.1;
    EXPECT_THROW(DipoleModel(bad, DipoleBand(bad)), std::invalid_argument);
}

TEST(FdtdProbe, ReadsOpenEmsProbesAndRefusesOtherText)
{
    const Signal s = ReadProbe("% time-domain voltage\n% t/s\tvoltage\n0\t-0\n1.5e-10\t-3.1e-07\n", "port_ut1");
    ASSERT_EQ(s.t.size(), 2u);
    EXPECT_DOUBLE_EQ(s.t[1], 1.5e-10);
    EXPECT_DOUBLE_EQ(s.v[1], -3.1e-07);
    EXPECT_THROW(ReadProbe("% only a comment\n0 1\n", "port_ut1"), std::runtime_error);
    EXPECT_THROW(ReadProbe("0 1\n1 nan\n", "port_ut1"), std::runtime_error);
}

namespace {

// A pulse that starts smoothly and rings down with time constant tau (ns)
// over `ns`, riding on a step to `offset` (the static charge the pulse
// leaves); sampled every 0.05 ns from `shift` on.
Signal Ringing(double tau, double ns, double offset, double scale = 1, double shift = 0)
{
    Signal s;
    for (double t = shift; t <= ns; t += 0.05) {
        s.t.push_back(t * 1e-9);
        const double rise = 1 - std::exp(-t * t / 0.25);
        s.v.push_back(
            scale * (rise * std::exp(-t / tau) * std::sin(2 * std::numbers::pi * 0.4 * t) + offset * (t > 3)));
    }
    return s;
}

std::string ProbeText(const Signal& s)
{
    std::string text = "% t/s\tvalue\n";
    for (std::size_t i = 0; i < s.t.size(); ++i)
        text += kv::GeneralText(s.t[i], 17) + "\t" + kv::GeneralText(s.v[i], 17) + "\n";
    return text;
}

}  // namespace

TEST(FdtdProbe, DecayIsJudgedAboutTheStaticLevel)
{
    EXPECT_LT(TailToPeak(Ringing(1, 40, 0)), kDecayLimit);
    EXPECT_LT(TailToPeak(Ringing(1, 40, 0.3)), kDecayLimit);  // a static level is no ringing
    EXPECT_GT(TailToPeak(Ringing(10, 40, 0)), kDecayLimit);
}

TEST(FdtdFit, RecoversTheLineAndItsEnds)
{
    struct Case {
        double z0, lengthMm, nh, pf, loadOhm;
    };
    const Case cases[] = {
        {53.2, 256, 4, 0.8, 50},
        {74.6, 255.6, 5.9, 0.57, 50},
        {104, 262, 8, 0.3, 50},
        {74.6, 250, 0, 0, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Z0 " << c.z0);
        std::vector<PortPoint> points;
        for (double f : BandFrequencies({15, 900}, 101))
            points.push_back({f, LineInput(c.z0, c.lengthMm, {c.nh, c.pf}, c.loadOhm, f), 0});
        const LineFit fit = FitLine(points, c.loadOhm, 250);
        EXPECT_NEAR(fit.z0, c.z0, c.z0 * 1e-4);
        EXPECT_NEAR(fit.lengthMm, c.lengthMm, 0.05);
        EXPECT_NEAR(fit.ends.seriesNh, c.nh, 0.01);
        EXPECT_NEAR(fit.ends.shuntPf, c.pf, 0.01);
        EXPECT_LT(fit.rms, 1e-5);
    }
}

TEST(FdtdFit, EndsAreNeverNegative)
{
    // Points made by the line a coarse gap's measurement once settled on,
    // negative ends and a 250 mm line 340 mm long: matched exactly only by
    // ends no lead or end face has, the fit settles on the bound.
    std::vector<PortPoint> points;
    for (double f : BandFrequencies({15, 900}, 101))
        points.push_back({f, LineInput(98.6, 340, {-1.86, -0.69}, 50, f), 0});
    const LineFit fit = FitLine(points, 50, 250);
    EXPECT_GE(fit.ends.seriesNh, 0);
    EXPECT_GE(fit.ends.shuntPf, 0);
    EXPECT_TRUE(std::isfinite(fit.z0) && std::isfinite(fit.rms));
}

TEST(FdtdFit, FirstResonanceIsTheUpwardCrossingOfTheReactance)
{
    // A series circuit of 70 ohm, 100 nH and 3 pF: resonant at
    // 1 / (2 pi sqrt(LC)) = 290.6 MHz. With points 1 MHz apart the linear
    // interpolation is within a kilohertz of it.
    const double ohm = 70, henry = 100e-9, farad = 3e-12;
    const double f0 = 1 / (2 * std::numbers::pi * std::sqrt(henry * farad)) / 1e6;
    std::vector<PortPoint> points;
    for (double f = 200; f <= 400; f += 1) {
        const double w = 2 * std::numbers::pi * f * 1e6;
        points.push_back({f, {ohm, w * henry - 1 / (w * farad)}, 0});
    }
    const auto r = FirstResonance(points);
    ASSERT_TRUE(r.has_value());
    EXPECT_NEAR(r->mhz, f0, 1e-3);
    EXPECT_DOUBLE_EQ(r->ohm, ohm);
    // Going down through zero (a parallel resonance) is not it, and a
    // reactance that never crosses gives none.
    std::vector<PortPoint> falling(points.rbegin(), points.rend());
    for (std::size_t i = 0; i < falling.size(); ++i)
        falling[i].mhz = points[i].mhz;
    EXPECT_FALSE(FirstResonance(falling).has_value());
    EXPECT_FALSE(FirstResonance({points.begin(), points.begin() + 50}).has_value());
}

namespace {

// A stand-in "openEMS", first on PATH while this lives: it puts the probe
// files it was given into the folder it runs in, and says its steps as
// openEMS does. Scratch folders go under a folder of the test's own.
class StandInOpenEms {
public:
    // `awaitAbort`: after its first step line it waits for the file ABORT
    // (at most a minute) and fails without it, as a run that would never
    // have ended by itself.
    StandInOpenEms(const Signal& u, const Signal& i, bool awaitAbort = false)
        : root_(dir_.path()),
          oldPath_(std::getenv("PATH"))
    {
        const char* tmp = std::getenv("TMPDIR");
        oldTmp_ = tmp ? tmp : "";
        fs::create_directories(root_ / "bin");
        fs::create_directories(Scratch());
        kvtest::WriteBytes((root_ / "port_ut1").string(), ProbeText(u));
        kvtest::WriteBytes((root_ / "port_it1").string(), ProbeText(i));
        {
            std::ofstream f(root_ / "bin" / "openEMS");
            f << "#!/bin/sh\ntest -f model.xml || exit 3\ncp '" << (root_ / "port_ut1").string() << "' '"
              << (root_ / "port_it1").string() << "' .\n"
              << "case \"$*\" in *--disable-dumps*) ;; *) grep -q DumpBox model.xml && touch nf2ff_zp_H.h5 ;; esac\n"
              << "echo '[@        5s] Timestep:          411 || Speed: 22.7 MC/s'\n";
            if (awaitAbort) {
                f << "n=0; while [ ! -f ABORT ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n+1)); done\n"
                  << "test -f ABORT || exit 4\n";
            }
            f << "echo 'Time for 800 iterations with 1000.00 cells : 0.10 sec'\n";
        }
        fs::permissions(root_ / "bin" / "openEMS", fs::perms::owner_all);
        // nf2ff puts the result the test left beside the probes, if any.
        {
            std::ofstream f(root_ / "bin" / "nf2ff");
            f << "#!/bin/sh\ntest -f \"$1\" && test -f nf2ff_zp_H.h5 || exit 3\ncp '" << (root_ / "nf2ff.h5").string()
              << "' .\n";
        }
        fs::permissions(root_ / "bin" / "nf2ff", fs::perms::owner_all);
        setenv("PATH", ((root_ / "bin").string() + ":" + oldPath_).c_str(), 1);
        setenv("TMPDIR", Scratch().c_str(), 1);
    }
    ~StandInOpenEms()
    {
        setenv("PATH", oldPath_.c_str(), 1);
        if (oldTmp_.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", oldTmp_.c_str(), 1);
    }
    fs::path Scratch() const { return root_ / "tmp"; }
    fs::path Bin() const { return root_ / "bin"; }
    // Where the stand-in nf2ff takes its result from.
    std::string Nf2ffResult() const { return (root_ / "nf2ff.h5").string(); }

private:
    kvtest::TempDir dir_;
    fs::path root_;
    std::string oldPath_, oldTmp_;
};

Model SmallModel()
{
    TubePair pair;
    return TubePairModel(pair, TubePairBand(pair));
}

}  // namespace

TEST(FdtdRun, ReadsThePortAndLeavesNoFolder)
{
    // The current sampled half a step after the voltage, as openEMS does:
    // 50 ohm at every frequency once each sample's own time is used.
    const Signal u = Ringing(1, 40, 0);
    const StandInOpenEms openEms(u, Ringing(1, 40, 0, 1.0 / 50, 0.025));
    FdtdRunOptions o;
    const FdtdResult r = RunOpenEms(SmallModel(), {100, 300, 500}, o);
    ASSERT_EQ(r.points.size(), 3u);
    for (const PortPoint& p : r.points) {
        EXPECT_NEAR(p.z.real(), 50, 0.01);
        EXPECT_NEAR(p.z.imag(), 0, 0.01);
        EXPECT_NEAR(p.swr, 1, 1e-3);
    }
    EXPECT_EQ(r.figures.stepsRun, 800);
    EXPECT_TRUE(fs::is_empty(openEms.Scratch()));
}

TEST(FdtdRun, EndAtDecayEndsOpenEmsThroughItsAbortFile)
{
    const Signal u = Ringing(1, 40, 0);
    const StandInOpenEms openEms(u, Ringing(1, 40, 0, 1.0 / 50, 0.025), true);
    FdtdRunOptions o;
    o.endAtDecay = true;
    std::string kept;
    o.keepDir = &kept;
    const FdtdResult r = RunOpenEms(SmallModel(), {300}, o);
    EXPECT_TRUE(fs::exists(fs::path(kept) / "ABORT"));
    ASSERT_EQ(r.points.size(), 1u);
    EXPECT_NEAR(r.points[0].z.real(), 50, 0.01);
    fs::remove_all(kept);
}

TEST(FdtdProbe, APortHasRungDownOnceThePulseHasPassedAndBothSignalsDiedDown)
{
    struct Case {
        Signal u, i;
        double settleNs;
        bool rungDown;
    };
    const Case cases[] = {
        {Ringing(1, 40, 0), Ringing(1, 40, 0, 0.02), 10, true},
        {Ringing(1, 40, 0.3), Ringing(1, 40, 0, 0.02), 10, true},  // a static charge left is no ringing
        {Ringing(1, 40, 0), Ringing(1, 40, 0, 0.02), 45, false},   // the record not yet past the pulse
        {Ringing(30, 40, 0), Ringing(1, 40, 0, 0.02), 10, false},  // the voltage still rings
        {Ringing(1, 40, 0), Ringing(30, 40, 0, 0.02), 10, false},  // the current still rings
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortRungDown(c.u, c.i, c.settleNs), c.rungDown) << c.settleNs;
    // Ended there, the decay check passes with room to spare.
    EXPECT_LE(TailToPeak(Ringing(1, 40, 0)), kEndAtDecay);
}

TEST(FdtdRun, SignalsStillRingingAreRefusedAndTheFolderGoes)
{
    const StandInOpenEms openEms(Ringing(30, 40, 0), Ringing(30, 40, 0, 0.02));
    std::string message;
    try {
        RunOpenEms(SmallModel(), {100}, {});
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    // The stand-in stops at 800 steps, before the model's count, as
    // openEMS does at its energy criterion: the message says which.
    EXPECT_NE(message.find("had not died down when openEMS stopped after 800 of at most " +
                  std::to_string(SmallModel().timesteps) + " steps"),
        std::string::npos)
        << message;
    EXPECT_TRUE(fs::is_empty(openEms.Scratch()));
}

TEST(FdtdRun, APortThatRecordedNothingIsRefused)
{
    Signal zero = Ringing(1, 40, 0);
    std::fill(zero.v.begin(), zero.v.end(), 0.0);
    const StandInOpenEms openEms(zero, zero);
    try {
        RunOpenEms(SmallModel(), {100}, {});
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("recorded no signal"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_empty(openEms.Scratch()));
}

TEST(FdtdRun, AMissingOpenEmsNamesItsPackage)
{
    const StandInOpenEms openEms(Ringing(1, 40, 0), Ringing(1, 40, 0));
    // Nothing on PATH but the stand-in's folder, now empty.
    fs::remove(openEms.Bin() / "openEMS");
    setenv("PATH", openEms.Bin().c_str(), 1);
    try {
        RunOpenEms(SmallModel(), {100}, {});
        FAIL() << "no error";
    } catch (const SolverNotFound& e) {
        EXPECT_NE(std::string(e.what()).find("apt install openems"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_empty(openEms.Scratch()));
}

namespace {

// Radiation intensity on the far-field grid (phi-major) from a pattern
// given by theta and phi in radians, per unit area at 1 m.
std::vector<double> OnGrid(const std::function<double(double, double)>& pattern)
{
    std::vector<double> v;
    const double step = kFarFieldStepDegrees * std::numbers::pi / 180;
    for (int i = 0; i < 360 / kFarFieldStepDegrees; ++i)
        for (int j = 0; j <= 180 / kFarFieldStepDegrees; ++j)
            v.push_back(pattern(j * step, i * step));
    return v;
}

}  // namespace

TEST(FdtdFarField, RadiatorsPulseKeepsTheBandsTopClearOfItsAliasAndLittleBelowTheBand)
{
    // The pulse's spectrum falls as 20 dB ((f - f0) / fc)^2; the field
    // dumps are sampled at 2 (f0 + fc), where the band's top frequency has
    // its alias at 2 (f0 + fc) - top.
    const auto down = [](const Pulse& p, double mhz) { return 20 * std::pow((mhz - p.f0Mhz) / p.fcMhz, 2); };
    for (const Band band : {Band{200, 300}, Band{200, 400}, Band{100, 400}, DipoleBand({})}) {
        SCOPED_TRACE(testing::Message() << band.lowMhz << " .. " << band.highMhz);
        const Pulse p = RadiatorPulse(band);
        const double alias = 2 * (p.f0Mhz + p.fcMhz) - band.highMhz;
        EXPECT_NEAR(down(p, alias) - down(p, band.highMhz), 80, 1e-6);
        EXPECT_NEAR(down(p, band.lowMhz), 20, 1e-6);
        // A quarter of the band's width below it, 31 dB down.
        EXPECT_GE(down(p, band.lowMhz - (band.highMhz - band.lowMhz) / 4), 31);
    }
    // A tube pair keeps a pulse centred on its band and as wide, and the
    // written excitations are the models' pulses.
    TubePair pair;
    const Band line = TubePairBand(pair);
    const Model tubes = TubePairModel(pair, line);
    EXPECT_DOUBLE_EQ(tubes.pulse.f0Mhz, (line.lowMhz + line.highMhz) / 2);
    EXPECT_DOUBLE_EQ(tubes.pulse.fcMhz, (line.highMhz - line.lowMhz) / 2);
    const Model dipole = DipoleModel({}, DipoleBand({}));
    EXPECT_DOUBLE_EQ(dipole.pulse.f0Mhz, DipoleBand({}).highMhz);
    for (const Model* m : {&tubes, &dipole}) {
        EXPECT_NE(WriteXml(*m).find("<Excitation Type=\"0\" f0=\"" + kv::GeneralText(m->pulse.f0Mhz * 1e6, 10) +
                      "\" fc=\"" + kv::GeneralText(m->pulse.fcMhz * 1e6, 10) + "\"/>"),
            std::string::npos);
    }
}

TEST(FdtdFarField, KnownPatternsGiveTheirGainAndBalance)
{
    // A short dipole along y: intensity 1 - (sin theta sin phi)^2, radiating
    // 8 pi / 3 in all, directivity 1.5 (1.761 dBi) broadside, toward +x
    // and -x alike. A cardioid toward +x, (1 + sin theta cos phi)^2:
    // 16 pi / 3 in all, directivity 3 (4.771 dBi) forward and nothing
    // backward (nec2c's floor). The 5-degree grid integrates both within
    // a few parts in a million.
    struct Case {
        const char* name;
        std::function<double(double, double)> pattern;
        double total, forwardDbi, backwardDbi;
    };
    const Case cases[] = {
        {"short dipole", [](double t, double p) { return 1 - std::pow(std::sin(t) * std::sin(p), 2); },
            8 * std::numbers::pi / 3, 10 * std::log10(1.5), 10 * std::log10(1.5)},
        {"cardioid", [](double t, double p) { return std::pow(1 + std::sin(t) * std::cos(p), 2); },
            16 * std::numbers::pi / 3, 10 * std::log10(3.0), -999.99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The port accepted what the sphere radiated, and then half that.
        for (double share : {1.0, 0.5}) {
            const FarFieldPoint p = FarFieldFromIntensity(300, OnGrid(c.pattern), 1, c.total * share);
            EXPECT_EQ(p.mhz, 300);
            EXPECT_NEAR(p.radiatedOverAccepted, 1 / share, 1e-5);
            const double more = 10 * std::log10(1 / share);
            EXPECT_NEAR(p.forwardDbi, c.forwardDbi + more, 5e-3);
            EXPECT_NEAR(p.peakDbi, c.forwardDbi + more, 5e-3);
            EXPECT_NEAR(p.backwardDbi, c.backwardDbi + (c.backwardDbi > -999 ? more : 0), 5e-3);
        }
        // The same field recorded at 10 m is a hundredth per unit area.
        std::vector<double> far = OnGrid(c.pattern);
        for (double& v : far)
            v /= 100;
        EXPECT_NEAR(FarFieldFromIntensity(300, far, 10, c.total).forwardDbi, c.forwardDbi, 5e-3);
    }
    const std::vector<double> grid = OnGrid([](double, double) { return 1.0; });
    EXPECT_THROW(FarFieldFromIntensity(300, {grid.begin() + 1, grid.end()}, 1, 1), std::invalid_argument);
    EXPECT_THROW(FarFieldFromIntensity(300, grid, 1, 0), std::invalid_argument);
}

TEST(FdtdFarField, DumpsLieOnTheBoxFacesAndNf2ffReadsThemAll)
{
    WireDipole d;
    const Band band = DipoleBand(d);
    Model model = DipoleModel(d, band);
    EXPECT_EQ(WriteXml(model).find("DumpBox"), std::string::npos);
    EXPECT_THROW(AddFarField(model, {}), std::invalid_argument);
    EXPECT_THROW(AddFarField(model, {band.highMhz * 1.01}), std::invalid_argument);
    AddFarField(model, {band.lowMhz, 300});
    ASSERT_TRUE(model.farField);
    const FarFieldBox& box = *model.farField;
    const std::array<double Point::*, 3> axis = {&Point::x, &Point::y, &Point::z};
    // Inside the matched layer, by a few cells.
    for (int k = 0; k < 3; ++k) {
        const auto& lines = model.lines[k];
        EXPECT_EQ(box.lo.*axis[k], lines[kPmlCells + kFarFieldInset]);
        EXPECT_EQ(box.hi.*axis[k], lines[lines.size() - 1 - kPmlCells - kFarFieldInset]);
    }
    // Around the whole wire and its clearance's better part.
    EXPECT_LT(box.hi.y, d.halfLengthMm + model.clearanceMm);
    EXPECT_GT(box.hi.y, d.halfLengthMm + model.clearanceMm / 2);

    const std::string xml = WriteXml(model);
    const WrittenModel w = ReadWritten(xml);
    const std::string hz = "<FD_Samples>" + kv::GeneralText(band.lowMhz * 1e6, 10) + ",300000000</FD_Samples>";
    const std::string nf2ff = WriteNf2ffXml(box);
    for (int face = 0; face < 6; ++face) {
        for (const char* field : {"E", "H"}) {
            const std::string name = FarFieldFaces()[face] + "_" + field;
            SCOPED_TRACE(name);
            const auto b = BoxOf(w, name);
            // Flat across its own axis, on the box's side of it, whole
            // across the other two.
            for (int k = 0; k < 3; ++k) {
                if (k == face / 2) {
                    EXPECT_EQ(b[0].*axis[k], b[1].*axis[k]);
                    EXPECT_NEAR(b[0].*axis[k], face % 2 ? box.hi.*axis[k] : box.lo.*axis[k], 1e-6);
                } else {
                    EXPECT_NEAR(b[0].*axis[k], box.lo.*axis[k], 1e-6);
                    EXPECT_NEAR(b[1].*axis[k], box.hi.*axis[k], 1e-6);
                }
            }
            const std::size_t at = xml.find("Name=\"" + name + "\"");
            EXPECT_NE(xml.find(std::string("DumpType=\"") + (field[0] == 'E' ? "10" : "11"), at), std::string::npos);
            EXPECT_EQ(xml.find(hz, at), xml.find("<FD_Samples>", at));
            EXPECT_NE(nf2ff.find(name + ".h5"), std::string::npos);
        }
    }
    EXPECT_NE(nf2ff.find("freq=\"" + kv::GeneralText(band.lowMhz * 1e6, 10) + ",300000000\""), std::string::npos);
    // The grid in radians: 37 thetas to pi, 72 phis short of 2 pi.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(nf2ff, m, std::regex("<theta>([^<]*)</theta>")));
    const std::vector<double> thetas = Numbers(m[1].str());
    ASSERT_EQ(thetas.size(), 37u);
    EXPECT_NEAR(thetas.back(), std::numbers::pi, 1e-9);
    ASSERT_TRUE(std::regex_search(nf2ff, m, std::regex("<phi>([^<]*)</phi>")));
    const std::vector<double> phis = Numbers(m[1].str());
    ASSERT_EQ(phis.size(), 72u);
    EXPECT_NEAR(phis.back(), 2 * std::numbers::pi * 71 / 72, 1e-9);
}

namespace {

// A dataset of doubles at `path` (its groups made on the way) in an open
// HDF5 file.
void PutDataset(hid_t file, const std::string& path, const std::vector<hsize_t>& dims, const std::vector<double>& v)
{
    const hid_t link = H5Pcreate(H5P_LINK_CREATE);
    H5Pset_create_intermediate_group(link, 1);
    const hid_t space = H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr);
    const hid_t set = H5Dcreate2(file, path.c_str(), H5T_IEEE_F64LE, space, link, H5P_DEFAULT, H5P_DEFAULT);
    H5Dwrite(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
    H5Dclose(set);
    H5Sclose(space);
    H5Pclose(link);
}

}  // namespace

TEST(FdtdRun, FarFieldIsReadFromNf2ffsResult)
{
    // The port sees 50 ohm (as above), so it accepts 1/2 Re(U I*) with
    // openEMS's spectra, twice Spectrum's: 2 |U|^2 / 50. nf2ff's result, as
    // it lays it out (phi-major), says a cardioid toward +x radiated all of
    // that at the first frequency and half of it at the second.
    const Signal u = Ringing(1, 40, 0);
    const StandInOpenEms openEms(u, Ringing(1, 40, 0, 1.0 / 50, 0.025));
    Model model = SmallModel();
    const std::vector<double> mhz = {200, 400};
    AddFarField(model, mhz);
    {
        const hid_t f = H5Fcreate(openEms.Nf2ffResult().c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        const double step = kFarFieldStepDegrees * std::numbers::pi / 180;
        std::vector<double> thetas, phis;
        for (int j = 0; j <= 180 / kFarFieldStepDegrees; ++j)
            thetas.push_back(j * step);
        for (int i = 0; i < 360 / kFarFieldStepDegrees; ++i)
            phis.push_back(i * step);
        PutDataset(f, "/Mesh/r", {1}, {1});
        PutDataset(f, "/Mesh/theta", {thetas.size()}, thetas);
        PutDataset(f, "/Mesh/phi", {phis.size()}, phis);
        for (std::size_t n = 0; n < mhz.size(); ++n) {
            const double accepted = 2 * std::norm(Spectrum(u, mhz[n] * 1e6)) / 50;
            const double share = n == 0 ? 1.0 : 0.5;
            std::vector<double> p =
                OnGrid([](double t, double ph) { return std::pow(1 + std::sin(t) * std::cos(ph), 2); });
            for (double& v : p)
                v *= share * accepted / (16 * std::numbers::pi / 3);
            PutDataset(f, "/nf2ff/P_rad/FD/f" + std::to_string(n), {phis.size(), thetas.size()}, p);
        }
        H5Fclose(f);
    }
    const FdtdResult r = RunOpenEms(model, {300}, {});
    ASSERT_EQ(r.farField.size(), 2u);
    for (std::size_t n = 0; n < 2; ++n) {
        SCOPED_TRACE(mhz[n]);
        const FarFieldPoint& p = r.farField[n];
        const double share = n == 0 ? 1.0 : 0.5;
        EXPECT_EQ(p.mhz, mhz[n]);
        EXPECT_NEAR(p.radiatedOverAccepted, share, 1e-4);
        EXPECT_NEAR(p.forwardDbi, 10 * std::log10(3 * share), 5e-3);
        EXPECT_EQ(p.backwardDbi, -999.99);
    }
    EXPECT_TRUE(fs::is_empty(openEms.Scratch()));

    // Without its result nf2ff fails, and says so; the folder goes too.
    fs::remove(openEms.Nf2ffResult());
    try {
        RunOpenEms(model, {300}, {});
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("nf2ff failed"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_empty(openEms.Scratch()));
}
