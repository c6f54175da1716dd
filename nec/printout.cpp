/*
 * Reads the solver's printed text into numbers, one line at a time. Words and SplitLines cut the
 * text, small readers recognise single lines, and ParseNecOutput combines them in a state machine
 * whose mode says which table the current line belongs to. A frequency heading starts a new
 * result, and the lines after it fill that result until the next heading. Completeness is checked
 * only once the whole text has been read.
 */
#include "nec/printout.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "calc/number_text.h"
#include "nec/report.h"

namespace kvnec {

namespace {

// The characters a stream's >> skips between words (the "C" locale's
// spaces).
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

// Both as a string stream's >> and std::getline split, by hand: a printout
// of some 130 kB a frequency read through a stream took 15 ms in the page's
// WebAssembly, where every call of the stream's goes through a trampoline
// for exceptions.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> w;
    std::size_t at = 0;
    for (;;) {
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        // Reached after skipping blanks, so trailing blanks add no empty word, and a blank line
        // gives an empty list.
        if (at == line.size())
            return w;
        std::size_t end = at;
        while (end < line.size() && !IsBlank(line[end]))
            ++end;
        w.emplace_back(line, at, end - at);
        at = end;
    }
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> v;
    std::size_t at = 0;
    while (at < text.size()) {
        // Without a final newline find returns npos, and min turns that into the end of the text,
        // so the last line is kept. "a\n\nb\n" gives "a", "" and "b": an empty line counts, but a
        // final newline adds none.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        v.emplace_back(text, at, end - at);
        at = end + 1;
    }
    return v;
}

namespace {

// Leaves v as it was when the text is no number, so callers must test the result before using v.
bool ToDouble(const std::string& s, double& v)
{
    const auto read = kv::TryReadDecimal(s);
    if (read)
        v = *read;
    return read.has_value();
}

}  // namespace

std::optional<double> ReadFrequencyHeading(const std::string& line)
{
    if (line.find("FREQUENCY :") == std::string::npos && line.find("FREQUENCY=") == std::string::npos)
        return std::nullopt;
    // The number follows the first colon or equals sign; one of the two is present, since the test
    // above found a heading. Words after the number, such as the unit, are ignored.
    const auto w = Words(line.substr(line.find_first_of(":=") + 1));
    double mhz = 0;
    if (w.empty() || !ToDouble(w[0], mhz))
        throw std::runtime_error("nec2c: unreadable frequency line");
    return mhz;
}

bool IsPatternHeading(const std::string& line)
{
    return line.find("RADIATION PATTERNS") != std::string::npos;
}

std::optional<PatternSample> ReadPatternLine(const std::string& line)
{
    const auto w = Words(line);
    PatternSample s;
    // The total gain is the fifth word. Column headings fail the number test, which is how callers
    // tell them from samples; the third and fourth words are not checked.
    if (w.size() < 5 || !ToDouble(w[0], s.thetaDeg) || !ToDouble(w[1], s.phiDeg) || !ToDouble(w[4], s.totalDbi))
        return std::nullopt;
    return s;
}

// Each line is tested for the headings first, in any mode, and only then read according to the
// mode. A heading therefore ends whatever table was open before it.
std::vector<FrequencyResult> ParseNecOutput(const std::string& text)
{
    std::vector<FrequencyResult> out;
    enum class Mode { None, Input, Pattern } mode = Mode::None;
    bool patternData = false;  // a pattern line has been read in this block
    for (std::string& line : SplitLines(text)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (const auto mhz = ReadFrequencyHeading(line)) {
            FrequencyResult r;
            r.mhz = *mhz;
            out.push_back(r);
            mode = Mode::None;
            continue;
        }
        // Text before the first frequency heading has no result to go into.
        if (out.empty())
            continue;
        // Fetched anew for each line, because push_back may move the results and leave an older
        // reference dangling.
        FrequencyResult& r = out.back();
        if (line.find("ANTENNA INPUT PARAMETERS") != std::string::npos) {
            mode = Mode::Input;
            continue;
        }
        if (IsPatternHeading(line)) {
            mode = Mode::Pattern;
            patternData = false;
            continue;
        }
        if (line.find("AVERAGE POWER GAIN:") != std::string::npos) {
            const auto w = Words(line.substr(line.find(':') + 1));
            if (w.empty() || !ToDouble(w[0], r.averageGain))
                throw std::runtime_error("nec2c: unreadable average gain");
            r.hasAverage = true;
            mode = Mode::None;
            continue;
        }
        if (mode == Mode::Input) {
            // Heading lines, then one line per source:
            // TAG SEG V(re im) I(re im) Z(re im) Y(re im) POWER
            const auto w = Words(line);
            double zr = 0, zi = 0;
            // Tag, segment, four complex pairs and the power make 2 + 8 + 1 = 11 words, with the
            // impedance at indexes 6 and 7. Column headings fail this test and leave the mode
            // unchanged, so the search goes on.
            if (w.size() == 11 && ToDouble(w[6], zr) && ToDouble(w[7], zi)) {
                if (r.hasZin)
                    throw std::runtime_error("nec2c: more than one source");
                r.zin = {zr, zi};
                r.hasZin = true;
                mode = Mode::None;
            }
        } else if (mode == Mode::Pattern) {
            // Heading lines, then pattern lines up to the first line that is
            // not one.
            const auto sample = ReadPatternLine(line);
            if (!sample) {
                // Before the first sample a line that does not fit is a heading and is passed
                // over; after one it ends the table, so later numeric lines are not taken for
                // gains.
                if (patternData)
                    mode = Mode::None;
                continue;
            }
            patternData = true;
            r.peakDbi = std::fmax(r.peakDbi, sample->totalDbi);
            // The peak takes in every sample, but forward and backward only those on the X axis.
            // The tolerance spares an exact comparison of doubles.
            if (std::fabs(sample->thetaDeg - 90) < 1e-6) {
                if (std::fabs(sample->phiDeg) < 1e-6) {
                    r.forwardDbi = sample->totalDbi;
                    r.hasForward = true;
                } else if (std::fabs(sample->phiDeg - 180) < 1e-6) {
                    r.backwardDbi = sample->totalDbi;
                    r.hasBackward = true;
                }
            }
        }
    }
    if (out.empty())
        throw std::runtime_error("nec2c printed no frequency");
    // The has flags decide, not the values, since -999.99 dBi is also what an unset gain holds.
    for (const auto& r : out) {
        if (!r.hasZin || !r.hasForward || !r.hasBackward || !r.hasAverage) {
            throw std::runtime_error("nec2c output at " + kv::GeneralText(r.mhz, 6, PrintedSeparator()) +
                " MHz lacks the input impedance, the pattern or the average gain");
        }
    }
    return out;
}

}  // namespace kvnec
