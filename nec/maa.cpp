/*
 * Reads a saved antenna model, recovers the log-periodic design behind its wires, writes the
 * solver deck for it and lists reasons to doubt the result. ParseMaa walks the text strictly from
 * top to bottom and throws at the first line that does not fit, so the later steps can rely on
 * positive radii, wires of some length and a valid source wire. DesignOfSavedModel supplies the
 * band limits from which WriteMaaDeck takes its segment length and sweep. ThinWireDoubts then
 * needs the model, its deck and the solver's results. Wire numbers count from 1 in the model and
 * the cards, but from 0 in the vectors.
 */
#include "nec/maa.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>

#include "calc/antenna_formulas.h"
#include "calc/cp1251.h"
#include "calc/number_text.h"
#include "nec/criteria.h"
#include "nec/report.h"
#include "nec/text_file.h"

namespace kvnec {

namespace {

std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return "";
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// The values of a line split at commas; a line ending in ", " (as every wire
// line of the program's files does) has no empty last value.
std::vector<std::string> Fields(const std::string& line)
{
    // Only empty values at the end are dropped: "1, , 2, " gives "1", "" and "2". A blank line
    // gives no values at all, so callers must test the size before they index.
    std::vector<std::string> v;
    std::stringstream in(line);
    std::string item;
    while (std::getline(in, item, ','))
        v.push_back(Trim(item));
    while (!v.empty() && v.back().empty())
        v.pop_back();
    return v;
}

// A cursor over the decoded text that hands out one line at a time and remembers its number for
// error messages. Next returns a reference to a buffer that the following call overwrites, so a
// caller that needs the text for longer has to copy it.
class Lines {
public:
    // Split as they are asked for: a file of nothing but line breaks costs
    // no more than its text.
    explicit Lines(const std::string& bytes)
        : text_(kv::DecodeCp1251(bytes))
    { }
    // After a last line without a line break the position is one past the size, hence >= and not
    // ==.
    bool AtEnd() const { return at_ >= text_.size(); }
    const std::string& Next(const char* what)
    {
        if (AtEnd())
            throw std::runtime_error(std::string("the model ends before ") + what);
        std::size_t end = text_.find('\n', at_);
        if (end == std::string::npos)
            end = text_.size();
        line_.assign(text_, at_, end - at_);
        // Files with CR LF line ends leave the CR on the line; it is removed here so that the
        // title does not carry it.
        if (!line_.empty() && line_.back() == '\r')
            line_.pop_back();
        at_ = end + 1;
        // Counted when a line is handed out, so Fail names the line just read, counting from 1.
        ++next_;
        return line_;
    }
    void Expect(const std::string& heading)
    {
        const std::string& l = Next(heading.c_str());
        if (Trim(l) != heading)
            Fail("expected \"" + heading + "\", found \"" + Quoted(l) + "\"");
    }
    [[noreturn]] void Fail(const std::string& why) const
    {
        throw std::runtime_error("model line " + std::to_string(next_) + ": " + why);
    }
    double Number(const std::string& text)
    {
        // The program writes the frequency with the regional decimal
        // separator; everything else carries a point.
        const auto v = kv::TryReadDecimal(text);
        if (!v)
            Fail("'" + Quoted(text) + "' is not a number");
        return *v;
    }
    int Whole(const std::string& text)
    {
        const double v = Number(text);
        // NaN fails the first test because it equals nothing, and infinity fails the second. The
        // limit also keeps the cast to int in range.
        if (v != std::floor(v) || std::fabs(v) > 1e6)
            Fail("'" + Quoted(text) + "' is not a whole number");
        return static_cast<int>(v);
    }

private:
    std::string text_;
    std::size_t at_ = 0;
    std::string line_;
    std::size_t next_ = 0;
};

struct Vec {
    double x, y, z;
};
Vec Sub(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double Dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec Cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Norm(Vec a)
{
    return std::sqrt(Dot(a, a));
}

}  // namespace

double MaaWire::Length() const
{
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1) + (z2 - z1) * (z2 - z1));
}

MaaModel ParseMaa(const std::string& bytes)
{
    Lines in(bytes);
    MaaModel m;
    m.title = in.Next("the title");
    // The line has to be there, but its content is not checked.
    in.Next("the \"*\" line");
    m.mhz = in.Number(Trim(in.Next("the frequency")));
    if (!(m.mhz > 0))
        in.Fail("the frequency must be positive");
    if (m.mhz < kMaaLowestMhz || m.mhz > kMaaHighestMhz) {
        const char sep = PrintedSeparator();
        in.Fail("a frequency of " + kv::GeneralText(m.mhz, 10, sep) + " MHz is outside what a model can mean (" +
            kv::GeneralText(kMaaLowestMhz, 10, sep) + " .. " + kv::GeneralText(kMaaHighestMhz, 10, sep) + " MHz)");
    }
    in.Expect("***Wires***");
    const int count = in.Whole(Trim(in.Next("the number of wires")));
    if (count < 1)
        in.Fail("the model has no wires");
    // Each wire is a segment at least.
    if (count > kMaxSegments) {
        in.Fail("the model has " + std::to_string(count) + " wires; nec2c is run on at most " +
            std::to_string(kMaxSegments) + " segments");
    }
    for (int i = 0; i < count; ++i) {
        const auto f = Fields(in.Next("the last wire"));
        if (f.size() != 8)
            in.Fail("a wire needs 8 values (X1, Y1, Z1, X2, Y2, Z2, R, Seg), found " + std::to_string(f.size()));
        // Values in braces are evaluated from left to right, so the first bad one in the line is
        // the one reported.
        MaaWire w{in.Number(f[0]), in.Number(f[1]), in.Number(f[2]), in.Number(f[3]), in.Number(f[4]), in.Number(f[5]),
            in.Number(f[6]), in.Whole(f[7])};
        for (double v : {w.x1, w.y1, w.z1, w.x2, w.y2, w.z2, w.radius}) {
            if (std::fabs(v) > kMaaLargestMetres) {
                const char sep = PrintedSeparator();
                in.Fail("a coordinate or radius of " + kv::GeneralText(v, 10, sep) +
                    " m is outside what a model can mean (up to " + kv::GeneralText(kMaaLargestMetres, 10, sep) +
                    " m)");
            }
        }
        if (!(w.radius > 0))
            in.Fail("a wire needs a positive radius");
        // Later steps divide by a wire's length and radius, so neither may be zero in an accepted
        // model.
        if (!(w.Length() > 0))
            in.Fail("a wire of zero length");
        m.wires.push_back(w);
    }
    in.Expect("***Source***");
    const auto head = Fields(in.Next("the number of sources"));
    if (head.empty() || in.Whole(head[0]) != 1)
        in.Fail("one source is read, the model has " + (head.empty() ? "none" : Quoted(head[0])));
    const auto src = Fields(in.Next("the source"));
    // The shortest source is three characters, such as "w3c": the letter w, the wire number and
    // the place. The number is what lies between the first and last character.
    if (src.empty() || src[0].size() < 3 || (src[0][0] != 'w' && src[0][0] != 'W'))
        in.Fail("a source is w<wire><c|b|e>");
    m.sourcePlace = static_cast<char>(std::tolower(static_cast<unsigned char>(src[0].back())));
    if (m.sourcePlace != 'c' && m.sourcePlace != 'b' && m.sourcePlace != 'e')
        in.Fail("a source sits at c, b or e of its wire");
    m.sourceWire = in.Whole(src[0].substr(1, src[0].size() - 2));
    // The deck writer uses this number minus 1 as an index, so it must name one of the wires read.
    if (m.sourceWire < 1 || m.sourceWire > count)
        in.Fail("the source names wire " + std::to_string(m.sourceWire) + " of " + std::to_string(count));
    in.Expect("***Load***");
    const auto loads = Fields(in.Next("the number of loads"));
    if (loads.empty() || in.Whole(loads[0]) != 0)
        in.Fail("loads are not simulated; the model has " + (loads.empty() ? std::string("?") : Quoted(loads[0])));
    in.Expect("***Segmentation***");
    in.Next("the segmentation");
    in.Expect("***G/H/M/R/AzEl/X***");
    const auto last = Fields(in.Next("the ground and reference line"));
    if (last.size() < 4)
        in.Fail("expected ground, height, material and the reference resistance");
    // The second and third values, height and material, must be present but are not used.
    m.ground = in.Whole(last[0]);
    if (m.ground != 0)
        in.Fail("only a model in free space (ground 0) is simulated");
    m.referenceOhm = in.Number(last[3]);
    if (!(m.referenceOhm > 0))
        in.Fail("the reference resistance must be positive");
    return m;
}

Design DesignOfSavedModel(const MaaModel& m)
{
    // The integer key brings the two arms of a dipole together, and the map's order puts the
    // dipole with the smallest X first. The code below takes that one as dipole 1.
    std::map<long long, double> arms;  // X in micrometres -> longest arm at that X
    double armRadius = 0, tubeRadius = 0, spacing = 0;
    for (const MaaWire& w : m.wires) {
        // An arm runs along Z and has one end at Z = 0; a tube of the line runs along X at Z = 0.
        // Wires of neither kind are passed over.
        const bool alongZ = w.x1 == w.x2 && w.y1 == w.y2 && w.z1 != w.z2;
        const bool alongX = w.y1 == w.y2 && w.z1 == 0 && w.z2 == 0 && w.x1 != w.x2;
        if (alongZ && (w.z1 == 0 || w.z2 == 0)) {
            double& l = arms[std::llround(w.x1 * 1e6)];
            // With one end at zero, the absolute sum is the arm length: 0 and -0.75 give 0.75. A
            // new map entry starts at 0, so the first arm sets it and a longer one at the same X
            // replaces it.
            l = std::max(l, std::fabs(w.z1 + w.z2));
            armRadius = w.radius;
        } else if (alongX) {
            tubeRadius = w.radius;
            // The largest distance from Y = 0 is taken as the spacing, which is the axis distance
            // when the other tube lies at Y = 0.
            spacing = std::max(spacing, std::fabs(w.y1));
        }
    }
    // At least two dipoles are needed, since tau is a ratio of neighbours and the mean ratio below
    // divides by n - 1.
    if (arms.size() < 2 || tubeRadius <= 0 || spacing <= 0) {
        throw std::runtime_error("the wires are not a log-periodic array of the program's shape "
                                 "(dipoles along Z, a two-wire line along X)");
    }
    Design d;
    for (const auto& [x, l] : arms)
        d.dipoles.push_back({l, x / 1e6});
    const double l1 = d.dipoles.front().halfLength, lN = d.dipoles.back().halfLength;
    const int n = static_cast<int>(d.dipoles.size());
    d.radiusMm = armRadius * 1000;
    d.tubeMm = 2 * tubeRadius * 1000;
    d.spacingMm = spacing * 1000;
    d.rin = m.referenceOhm;
    // The program makes l_k = l_(k-1) tau rounded to 0.00001 m, so each pair
    // bounds tau within half that step; the bounds of all pairs meet in a
    // narrow range. A file from elsewhere may not fit: then the mean ratio.
    const double halfStep = 0.5 * std::pow(10.0, kv::formulas::kLengthDigit);
    // Each pair narrows the range from both sides. Arms of 0.5 and 0.42335 m with a half step of
    // 0.000005 m allow tau from 0.84669 to 0.84671.
    double lo = 0, hi = 1e300;
    for (int k = 1; k < n; ++k) {
        const double prev = d.dipoles[k - 1].halfLength, cur = d.dipoles[k].halfLength;
        lo = std::max(lo, (cur - halfStep) / prev);
        hi = std::min(hi, (cur + halfStep) / prev);
    }
    // The middle of the range is taken if the bounds meet. If they cross, the mean ratio is
    // geometric: arms from 1 m to 0.25 m over three dipoles give the square root of 0.25, or 0.5.
    const double tau = lo <= hi ? 0.5 * (lo + hi) : std::pow(lN / l1, 1.0 / (n - 1));
    d.tauShown = std::round(tau * 1e5) / 1e5;
    d.lambdaMax = kv::formulas::LongestWavelength(l1);
    // Needs lambdaMax from the line before, as the shortest wave is worked out from the model's
    // frequency and the longest wave together.
    d.lambdaMin = kv::formulas::ShortestWavelength(m.mhz, d.lambdaMax);
    if (!(d.lambdaMin > 0 && std::isfinite(d.lambdaMin)))
        throw std::runtime_error("the model's frequency lies below the band of its largest dipole");
    // The acosh in the line impedance needs a spacing above the tube diameter; for tubes that
    // touch or overlap the value stays 0.
    d.lineZ = d.spacingMm > d.tubeMm ? kv::formulas::LineImpedance(d.spacingMm, d.tubeMm) : 0;
    d.wShown = std::round(d.lineZ);
    // The last dipole's X plus one arm diameter, which is the full length when dipole 1 sits at X
    // = 0.
    d.lengthM = d.dipoles.back().x + 2 * armRadius;
    return d;
}

Deck WriteMaaDeck(const MaaModel& m, const Design& design, const SolverSettings& settings)
{
    Deck deck;
    // The longest segment allowed, set by the shortest wave: with lambdaMin 1 m and 20 segments
    // per half wave it is 0.025 m.
    const double maxSegment = design.lambdaMin / (2.0 * settings.segmentsPerHalfWave);
    deck.text = "CM saved model: " + std::to_string(m.wires.size()) + " wires, as they stand\nCE\n";
    deck.minSegmentToRadius = 1e300;
    // The whole model is weighed before any wire gets its count.
    double wanted = 0;
    // The small subtraction keeps a quotient that rounding pushed just above a whole number from
    // costing an extra segment. The sum is a double, so very long wires can be weighed before any
    // count is cast to int.
    for (const MaaWire& w : m.wires)
        wanted += std::fmax(1.0, std::ceil(w.Length() / maxSegment - 1e-9));
    CheckSegments(wanted);
    for (std::size_t i = 0; i < m.wires.size(); ++i) {
        const MaaWire& w = m.wires[i];
        int n = std::max(1, static_cast<int>(std::ceil(w.Length() / maxSegment - 1e-9)));
        // An even number of segments has none in the middle, so a wire fed at its centre gets one
        // more. At 0.025 m a 0.3 m wire goes from 12 to 13 segments, and the source then sits on
        // segment 7.
        if (static_cast<int>(i) + 1 == m.sourceWire && m.sourcePlace == 'c' && n % 2 == 0)
            ++n;
        deck.segments.push_back(n);
        deck.totalSegments += n;
        // Keeps the smallest ratio of segment length to wire radius in the deck, starting from a
        // value that the first wire replaces.
        deck.minSegmentToRadius = std::min(deck.minSegmentToRadius, w.Length() / n / w.radius);
        deck.text += WireCard(static_cast<int>(i + 1), n, {w.x1, w.y1, w.z1}, {w.x2, w.y2, w.z2}, w.radius);
    }
    deck.inPlaneY0 =
        std::all_of(m.wires.begin(), m.wires.end(), [](const MaaWire& w) { return w.y1 == 0 && w.y2 == 0; });
    deck.text += GeometryEndCards(DeckUse::Solver);
    // Read from the stored counts, so it includes the segment that may have been added for a
    // centre source.
    const int n = deck.segments[m.sourceWire - 1];
    // Segments count from 1 at the wire's first end, so b is segment 1 and e is segment n.
    const int seg = m.sourcePlace == 'c' ? (n + 1) / 2 : m.sourcePlace == 'b' ? 1 : n;
    deck.text += SourceCard(m.sourceWire, seg);
    AppendSweepCards(deck, design.lambdaMin, design.lambdaMax, settings, DeckUse::Solver);
    return deck;
}

std::vector<std::string> ThinWireDoubts(
    const MaaModel& m, const Deck& deck, const std::vector<FrequencyResult>& results, char separator)
{
    // The three tests below are independent, and each adds at most one sentence; an empty list
    // means that none of them found anything.
    std::vector<std::string> doubts;
    const auto fixed = [separator](
                           double v, int decimals) { return kv::FixedText(v, decimals, {.separator = separator}); };
    // Parallel wires side by side: the axis distance against the sum of the
    // radii (for two equal tubes, D / d). Only wires of one direction whose
    // axes lie within two diameters can be such a pair: the wires are
    // grouped by direction, placed on a grid across it with cells of the
    // largest reach, and each compared only with those of its own and the
    // neighbouring cells.
    double worst = 1e300;
    // The indices of the tightest pair so far; they mean something only once close is above 0.
    std::size_t wi = 0, wj = 0;
    int close = 0;
    auto compare = [&](std::size_t i, std::size_t j) {
        const MaaWire& a = m.wires[i];
        const MaaWire& b = m.wires[j];
        const Vec a1{a.x1, a.y1, a.z1}, a2{a.x2, a.y2, a.z2};
        const Vec u = Sub(a2, a1);
        const double lu = Norm(u);
        const Vec b1{b.x1, b.y1, b.z1}, b2{b.x2, b.y2, b.z2};
        const Vec v = Sub(b2, b1);
        // The cross product's length is both lengths times the sine of the angle, so dividing by
        // them makes this a limit on the angle whatever the wires' lengths.
        if (Norm(Cross(u, v)) > 1e-9 * lu * Norm(v))
            return;  // not parallel
        // Overlap of the two along the common direction.
        const double s1 = Dot(Sub(b1, a1), u) / lu, s2 = Dot(Sub(b2, a1), u) / lu;
        // The second wire may run either way, hence the min and max of its two ends. On a 1 m
        // wire, ends at 1.5 and 0.4 overlap by 1 - 0.4 = 0.6 m; wires that only meet end to end
        // overlap by 0.
        const double overlap = std::min(lu, std::max(s1, s2)) - std::max(0.0, std::min(s1, s2));
        if (overlap <= 1e-9)
            return;
        const double dist = Norm(Cross(Sub(b1, a1), u)) / lu;
        if (dist < 1e-12)
            return;  // collinear
        // Tubes of 3 mm radius with axes 8 mm apart give 8 / 6 = 1.33 and are counted; at 12 mm
        // the ratio is 2 and they are not.
        const double ratio = dist / (a.radius + b.radius);
        if (ratio < 2.0) {
            ++close;
            // Of equal ratios the first pair in file order, as a plain scan finds it.
            if (ratio < worst || (ratio == worst && std::make_pair(i, j) < std::make_pair(wi, wj))) {
                worst = ratio;
                wi = i;
                wj = j;
            }
        }
    };
    using Key = std::array<long long, 3>;
    std::map<Key, std::vector<std::size_t>> byDirection;
    for (std::size_t i = 0; i < m.wires.size(); ++i) {
        const MaaWire& w = m.wires[i];
        Vec u = Sub({w.x2, w.y2, w.z2}, {w.x1, w.y1, w.z1});
        const double lu = Norm(u);
        u = {u.x / lu, u.y / lu, u.z / lu};
        // One sign for both ways along a line: its largest component positive.
        const double lead = std::fabs(u.x) >= std::fabs(u.y) && std::fabs(u.x) >= std::fabs(u.z) ? u.x
            : std::fabs(u.y) >= std::fabs(u.z)                                                   ? u.y
                                                                                                 : u.z;
        // A wire drawn from top to bottom, (0, 0, -1), becomes (0, 0, 1) and so falls in the same
        // group as one drawn upwards.
        if (lead < 0)
            u = {-u.x, -u.y, -u.z};
        // Rounding to a millionth turns the direction into an exact map key. It only sorts wires
        // into groups; compare still applies its own stricter test.
        byDirection[{std::llround(u.x * 1e6), std::llround(u.y * 1e6), std::llround(u.z * 1e6)}].push_back(i);
    }
    for (const auto& [direction, members] : byDirection) {
        if (members.size() < 2)
            continue;
        const MaaWire& first = m.wires[members.front()];
        Vec d = Sub({first.x2, first.y2, first.z2}, {first.x1, first.y1, first.z1});
        // The braces are filled before the assignment, so all three quotients use the old length.
        d = {d.x / Norm(d), d.y / Norm(d), d.z / Norm(d)};
        // Two axes across the direction.
        Vec e1 = Cross(d, std::fabs(d.x) < 0.9 ? Vec{1, 0, 0} : Vec{0, 1, 0});
        // Needs scaling, because the helper axis is seldom at right angles to d. The helper
        // changes from X to Y when d lies near X, where the cross product would shrink towards
        // zero. e2 comes from two perpendicular unit vectors and needs no scaling.
        e1 = {e1.x / Norm(e1), e1.y / Norm(e1), e1.z / Norm(e1)};
        const Vec e2 = Cross(d, e1);
        // A ratio below 2 means a distance below twice the sum of the radii, so at most four times
        // the largest radius. With cells of that size the two axes lie in the same cell or in
        // adjoining ones, and the search of 3 by 3 cells below finds each such pair.
        double reach = 0;
        for (std::size_t i : members)
            reach = std::max(reach, 4 * m.wires[i].radius);
        std::map<std::pair<long long, long long>, std::vector<std::size_t>> grid;
        auto cellOf = [&](std::size_t i) {
            // Either end would do, since e1 and e2 stand across the wire and its position along
            // the direction drops out.
            const Vec p{m.wires[i].x1, m.wires[i].y1, m.wires[i].z1};
            return std::make_pair(static_cast<long long>(std::floor(Dot(p, e1) / reach)),
                static_cast<long long>(std::floor(Dot(p, e2) / reach)));
        };
        for (std::size_t i : members)
            grid[cellOf(i)].push_back(i);
        for (std::size_t i : members) {
            const auto [c1, c2] = cellOf(i);
            for (long long n1 = c1 - 1; n1 <= c1 + 1; ++n1) {
                for (long long n2 = c2 - 1; n2 <= c2 + 1; ++n2) {
                    const auto cell = grid.find({n1, n2});
                    if (cell == grid.end())
                        continue;
                    for (std::size_t j : cell->second) {
                        // Both wires of a pair find each other's cell, so this order test makes
                        // sure that the pair is compared and counted once.
                        if (j > i)
                            compare(i, j);
                    }
                }
            }
        }
    }
    if (close > 0) {
        // Multiplying the ratio by the sum of the radii gives back the axis distance in metres.
        // The factor 1000 makes it millimetres, and 2000 turns a radius in metres into a diameter
        // in millimetres.
        doubts.push_back(std::to_string(close) + " pairs of parallel wires lie less than two diameters apart; wires " +
            std::to_string(wi + 1) + " and " + std::to_string(wj + 1) + ": axes " +
            fixed(worst * (m.wires[wi].radius + m.wires[wj].radius) * 1000, 2) + " mm apart, diameters " +
            fixed(2000 * m.wires[wi].radius, 2) + " and " + fixed(2000 * m.wires[wj].radius, 2) + " mm (D/d = " +
            fixed(worst, 2) + "): a thin-wire solver does not see the line impedance of tubes that close");
    }
    if (SegmentsTooShort(deck)) {
        doubts.push_back("segments as short as " + SegmentRadiiText(deck, separator) +
            " wire radii (the thin-wire kernel wants " + kv::GeneralText(kShortestSegmentRadii, 6, separator) +
            " or more)");
    }
    const Criteria& c = kPromise;
    // The extremes over the whole sweep, so a single frequency out of range is enough to raise the
    // doubt.
    double lo = 1e300, hi = -1e300;
    for (const FrequencyResult& r : results) {
        lo = std::min(lo, r.averageGain);
        hi = std::max(hi, r.averageGain);
    }
    // Without results lo and hi still hold their start values, which would count as out of range,
    // so the empty case is ruled out first.
    if (!results.empty() && (lo < c.powerLow || hi > c.powerHigh)) {
        doubts.push_back("the power check reads " + fixed(lo, 3) + " .. " + fixed(hi, 3) + ", outside " +
            fixed(c.powerLow, 2) + " .. " + fixed(c.powerHigh, 2) + ": the solver loses or makes power");
    }
    return doubts;
}

}  // namespace kvnec
