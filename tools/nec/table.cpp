/*
 * Builds the design table as lines of text and writes them to a file. Each of the four blocks
 * takes 36 lines: key, nine notes, eight gains, a stop value, eight slopes, a "1" and eight
 * addends. TableLines fills this layout from fitted breakpoints, SweepTableLines with an identity
 * mapping, and WriteTableFile saves such lines.
 */
#include "tools/nec/table.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "calc/numbers.h"
#include "output/saved_form.h"

namespace kvnec {

namespace {

// A fixed-point text with a comma, as the table is written.
std::string Comma(double v, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    // A small negative value prints as "-0.000"; text without a nonzero digit is rebuilt unsigned,
    // so -0.0001 at three decimals gives "0,000".
    if (s.find_first_not_of("-0.") == std::string::npos) s = std::string(decimals ? "0," : "0") + std::string(decimals, '0');
    for (char& c : s) {
        if (c == '.') c = ',';
    }
    return s;
}

// "10,140" -> "10,14", "11,000" -> "11,0".
std::string Trimmed(std::string s)
{
    while (s.size() > 2 && s.back() == '0' && s[s.size() - 2] != ',') s.pop_back();
    return s;
}

// The value a written text reads back as.
double Reread(const std::string& text) { return static_cast<double>(kv::ParseNumber(text, ',')); }

}  // namespace

std::vector<std::string> TableLines(const std::array<BlockFit, 4>& blocks)
{
    std::vector<std::string> lines;
    for (const BlockFit& b : blocks) {
        if (b.notes.size() > 9) throw std::runtime_error("more than nine free lines");
        lines.push_back(std::to_string(b.key));
        for (std::size_t i = 0; i < 9; ++i) lines.push_back(i < b.notes.size() ? b.notes[i] : "");
        std::array<std::string, 8> g;
        std::array<double, 8> gv{};
        for (int i = 0; i < 8; ++i) {
            g[i] = Trimmed(Comma(b.gain[i], 3));
            gv[i] = Reread(g[i]);
            // Compares the gains as written: two that differ by less than the third decimal can
            // become equal texts and are refused. The negated test also refuses NaN.
            if (i > 0 && !(gv[i] > gv[i - 1])) throw std::runtime_error("gain breakpoints do not rise");
            if (i > 0 && !(b.tau[i] > b.tau[i - 1])) throw std::runtime_error("tau breakpoints do not rise");
        }
        // Slopes and addends from the breakpoints as written, so that each
        // segment meets its end points to the precision of the texts.
        std::array<std::string, 8> m, c;
        // Each segment is G = m * tau - c, so tau = (G + c) / m. Gains 8 and 9 at tau 0.85 and
        // 0.90 give m = 20 and c = 17 - 8 = 9; a gain of 8.5 then yields 17.5 / 20 = 0.875. The
        // rising tau checked above keeps the divisor positive.
        for (int i = 0; i < 7; ++i) {
            const double slope = (gv[i + 1] - gv[i]) / (b.tau[i + 1] - b.tau[i]);
            m[i] = Comma(slope, 6);
            c[i] = Comma(Reread(m[i]) * b.tau[i] - gv[i], 6);
        }
        // Eight breakpoints bound seven segments, so the eighth slot repeats the last one.
        m[7] = m[6];
        c[7] = c[6];
        for (int i = 0; i < 8; ++i) lines.push_back(g[i]);
        lines.push_back(Comma(gv[7] + 10.0, 2));  // S + 18: the stop value, above G_7
        for (int i = 0; i < 8; ++i) lines.push_back(m[i]);
        lines.push_back("1");  // S + 27: never reached while S + 18 exceeds G_7
        for (int i = 0; i < 8; ++i) lines.push_back(c[i]);
    }
    if (lines.size() != 144) throw std::runtime_error("a table must have 144 lines");
    return lines;
}

std::vector<std::string> SweepTableLines()
{
    std::vector<std::string> lines;
    for (int key : kBlockKeys) {
        lines.push_back(std::to_string(key));
        lines.push_back("sweep table: tau = G");
        for (int i = 1; i < 9; ++i) lines.push_back("");
        const double g[8] = {0.5, 0.6, 0.7, 0.8, 0.85, 0.9, 0.95, 0.99};
        for (double v : g) lines.push_back(Comma(v, 2));
        // The stop value, above the last breakpoint 0.99; the slopes of 1 and addends of 0 below
        // make tau = (G + 0) / 1 = G.
        lines.push_back("99");
        for (int i = 0; i < 8; ++i) lines.push_back("1");
        lines.push_back("1");
        for (int i = 0; i < 8; ++i) lines.push_back("0");
    }
    return lines;
}

void WriteTableFile(const std::string& path, const std::vector<std::string>& lines)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << kv::SavedLines(lines, kv::FinalLineBreak::Written);
    // Closing flushes the buffer, so a write that fails only then still shows in the test below.
    f.close();
    if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace kvnec
