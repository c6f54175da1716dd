// The openEMS side: the mesh rule, the models as their written files show
// them (the tube pair and a design), the probes read back, the decay check,
// the line fit, and the runner with a stand-in openEMS (no real FDTD run:
// those take minutes; see kvarnis-nec fdtd-line).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "calc/antenna_formulas.h"
#include "calc/number_text.h"
#include "solver/design.h"
#include "solver/fdtd.h"
#include "solver/fdtd_run.h"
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
        {{}, 0, 100, 7, 1.3},                                         // no region: even cells
        {{{-2, 2, 0.25}}, -150, 150, 15, 1.3},                        // one gap
        {{{-2, 2, 0.5}, {-22, -22, 0.5}, {22, 22, 0.5}}, -90, 90, 17, 1.4},  // the tube pair across
        {{{0, 0, 0.3}, {0.4, 0.4, 0.3}, {50, 50, 2}}, -10, 60, 10, 1.2},   // lines closer than a cell
        {{{-5, -4.9, 0.01}, {30, 30, 5}}, -40, 40, 8, 1.5},                // a fine spot beside a coarse one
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
        EXPECT_GE(ns, PulseLengthNs(band) + kRoundTrips * 2 * pair.lengthMm / kSpeedOfLight);
        EXPECT_EQ(CellCount(model), static_cast<long long>((w.lines[0].size() - 1) * (w.lines[1].size() - 1) *
                                                           (w.lines[2].size() - 1)));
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
            EXPECT_TRUE(OnLine(w.lines[2], c.b.z));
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
    EXPECT_LE(w.lines[0].front(), -d.lambdaMax * 1000 / 4);
}

TEST(FdtdModel, DipoleFileHasTwoArmsAndThePortInTheirGap)
{
    for (const WireDipole d : {WireDipole{}, WireDipole{100, 1.5, 75, 4}}) {
        SCOPED_TRACE(testing::Message() << "l " << d.halfLengthMm << " a " << d.radiusMm);
        const Band band = DipoleBand(d);
        const double halfWaveMhz = kSpeedOfLight * 1000 / (4 * d.halfLengthMm);
        EXPECT_NEAR(band.lowMhz, 0.6 * halfWaveMhz, 1e-9);
        EXPECT_NEAR(band.highMhz, 1.4 * halfWaveMhz, 1e-9);
        const Model model = DipoleModel(d, band);
        const WrittenModel w = ReadWritten(WriteXml(model));
        const double a = d.radiusMm, l = d.halfLengthMm, gap = d.gapCells * a / 4;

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
        // Eight cells across the wire, the gap's cells, the tips on lines
        // with the wire's fine cells beside them.
        EXPECT_GE(CellsWithin(w.lines[0], -a, a), 8);
        EXPECT_GE(CellsWithin(w.lines[2], -a, a), 8);
        EXPECT_EQ(CellsWithin(w.lines[1], -gap / 2, gap / 2), d.gapCells);
        EXPECT_TRUE(OnLine(w.lines[1], -l));
        EXPECT_TRUE(OnLine(w.lines[1], l));
        for (std::size_t i = 1; i + 1 < w.lines[1].size(); ++i) {
            if (std::fabs(std::fabs(w.lines[1][i]) - l) < 1e-6) {
                EXPECT_LE(w.lines[1][i] - w.lines[1][i - 1], kMeshGrowthLimit * a / 4 + 1e-9);
                EXPECT_LE(w.lines[1][i + 1] - w.lines[1][i], kMeshGrowthLimit * a / 4 + 1e-9);
            }
        }
        // A quarter of the longest wavelength around it, the cells smooth
        // and at most a twentieth of the shortest.
        const double longest = kSpeedOfLight / band.lowMhz * 1000, shortest = kSpeedOfLight / band.highMhz * 1000;
        EXPECT_GE(model.clearanceMm, longest / 4 - 1e-9);
        EXPECT_LE(w.lines[1].front(), -l - longest / 4 + 1e-9);
        EXPECT_GE(w.lines[0].back(), a + longest / 4 - 1e-9);
        for (const auto& axis : w.lines) {
            const CellFigures f = Figures(axis);
            EXPECT_LE(f.ratio, kMeshGrowthLimit + 1e-9);
            EXPECT_LE(f.largest, shortest / 20 + 1e-9);
        }
        const double ns = w.timesteps * CourantStepNs(model);
        EXPECT_GE(ns, PulseLengthNs(band) + kRoundTrips * 2 * 2 * l / kSpeedOfLight);
    }
    EXPECT_THROW(DipoleModel({10, 3, 50}, DipoleBand({10, 3, 50})), std::invalid_argument);
    EXPECT_THROW(DipoleModel({250, 3, 50}, {300, 200}), std::invalid_argument);
    EXPECT_THROW(DipoleModel({250, 3, 50, 0}, DipoleBand({})), std::invalid_argument);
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
        s.v.push_back(scale * (rise * std::exp(-t / tau) * std::sin(2 * std::numbers::pi * 0.4 * t) + offset * (t > 3)));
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
    StandInOpenEms(const Signal& u, const Signal& i)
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
              << "echo '[@        5s] Timestep:          411 || Speed: 22.7 MC/s'\n"
              << "echo 'Time for 800 iterations with 1000.00 cells : 0.10 sec'\n";
        }
        fs::permissions(root_ / "bin" / "openEMS", fs::perms::owner_all);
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

TEST(FdtdRun, SignalsStillRingingAreRefusedAndTheFolderGoes)
{
    const StandInOpenEms openEms(Ringing(30, 40, 0), Ringing(30, 40, 0, 0.02));
    std::string message;
    try {
        RunOpenEms(SmallModel(), {100}, {});
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    EXPECT_NE(message.find("had not died down"), std::string::npos) << message;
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
