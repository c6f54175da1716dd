// The report and the model text, as they are saved, over whatever the state
// holds after a person's session (see kvfuzz::Session): calculations that
// completed or stopped part-way, then, after a line "save", hand edits of
// input fields, element cells (heading row included) and result fields with
// any bytes, invalid UTF-8 among them.
//
// The saved forms are compared with a reference built here from the state:
// the report's seven lines and its table in columns ending at characters 10,
// 20 and 30 of the saved line, every line in Windows-1251 (a character the
// code page lacks, and every byte of broken UTF-8 that starts no character,
// as "?"), CR LF after each report line and between model lines. The state
// itself passes the session's checks, so no number the program wrote there
// reads "inf", "nan" or "-0".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calc/cp1251.h"
#include "fuzz/fuzz_support.h"
#include "output/model_text.h"
#include "output/report.h"

namespace {

// Code point -> Windows-1251 byte, from the decoding of every byte.
struct CodePage {
    std::vector<int> byCode = std::vector<int>(0x110000, -1);
    CodePage()
    {
        for (int b = 0; b < 256; ++b) {
            const std::string utf8 = kv::DecodeCp1251(std::string(1, static_cast<char>(b)));
            std::size_t i = 0;
            const std::uint32_t cp = Decode(utf8, i);
            kvfuzz::Require(i == utf8.size() && cp != kBad, "decoding of a byte");
            byCode[cp] = b;
        }
    }
    static constexpr std::uint32_t kBad = 0xFFFFFFFF;

    // One well-formed UTF-8 character at s[i] (shortest form, no surrogate,
    // at most U+10FFFF), or kBad with i past the first byte only.
    static std::uint32_t Decode(std::string_view s, std::size_t& i)
    {
        const unsigned b0 = static_cast<unsigned char>(s[i]);
        const std::size_t len = b0 < 0x80 ? 1
            : b0 >= 0xC2 && b0 <= 0xDF    ? 2
            : b0 >= 0xE0 && b0 <= 0xEF    ? 3
            : b0 >= 0xF0 && b0 <= 0xF4    ? 4
                                          : 0;
        if (len == 0 || i + len > s.size()) {
            ++i;
            return kBad;
        }
        std::uint32_t cp = len == 1 ? b0 : b0 & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
            const unsigned b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) {
                ++i;
                return kBad;
            }
            cp = cp << 6 | (b & 0x3F);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            ++i;
            return kBad;
        }
        i += len;
        return cp;
    }

    std::string Encode(std::string_view utf8) const
    {
        std::string out;
        for (std::size_t i = 0; i < utf8.size();) {
            const std::uint32_t cp = Decode(utf8, i);
            out += cp != kBad && byCode[cp] >= 0 ? static_cast<char>(byCode[cp]) : '?';
        }
        return out;
    }
};

const CodePage& Cp1251()
{
    static const CodePage page;
    return page;
}

// The report as saved, built from the state.
std::string ExpectedReport(const kv::DesignState& s)
{
    const CodePage& cp = Cp1251();
    std::vector<std::string> lines = {
        "lambda min= " + s.inputs.lambdaMin + " м, lambda max= " + s.inputs.lambdaMax + " м",
        "Rвх= " + s.inputs.inputResistance + " Ом",
        "a= " + s.inputs.radius + " мм",
        "d= " + s.inputs.tubeDiameter + " мм",
        "D= " + s.results.tubeSpacing.text + " мм",
        "L= " + s.results.length.text + " м",
        "Плечи антенны",
    };
    std::string out;
    for (const std::string& line : lines)
        out += cp.Encode(line) + "\r\n";
    for (int r = 0; r < s.elements.RowCount(); ++r) {
        // Each cell, then blanks (at most 10) up to its column's end.
        std::string line;
        for (int c = 0; c < 3; ++c) {
            line += cp.Encode(s.elements.Cell(c, r));
            const std::size_t end = 10 * static_cast<std::size_t>(c + 1);
            if (line.size() < end)
                line.append(std::min<std::size_t>(end - line.size(), 10), ' ');
        }
        out += line + "\r\n";
    }
    return out;
}

std::string ExpectedModel(const std::vector<std::string>& lines)
{
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (i == 0 ? "" : "\r\n") + Cp1251().Encode(lines[i]);
    return out;
}

void CheckSame(const std::string& got, const std::string& expected, const char* what)
{
    if (got == expected)
        return;
    std::size_t i = 0;
    while (i < got.size() && i < expected.size() && got[i] == expected[i])
        ++i;
    const std::size_t from = i > 40 ? i - 40 : 0;
    std::fprintf(stderr, "%s differs at byte %zu:\n got:      '%s'\n expected: '%s'\n", what, i,
        got.substr(from, 100).c_str(), expected.substr(from, 100).c_str());
    kvfuzz::Fail(what, "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvfuzz::UseValidTable();
    kvfuzz::Session session(std::string_view(reinterpret_cast<const char*>(data), size));
    // The session up to "save" calculates; what follows only edits.
    std::vector<std::string_view> edits;
    for (std::size_t i = 0; i < session.lines.size(); ++i)
        if (session.lines[i] == "save") {
            edits.assign(session.lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, session.lines.end());
            session.lines.resize(i);
            break;
        }
    session.Play(3);
    for (std::string_view line : edits)
        if (line != "=")
            session.Act(line);

    const kv::DesignState& s = session.state;
    CheckSame(kv::ReportSavedForm(kv::BuildReport(s)), ExpectedReport(s), "report");
    CheckSame(kv::ModelSavedForm(s.modelLines), ExpectedModel(s.modelLines), "model");
    return 0;
}
