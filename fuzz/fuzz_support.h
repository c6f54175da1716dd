// What the fuzz targets over the calculate command and the saved forms share:
// a program folder for "datebase.txt" with the shared fixture table, the one
// place that turns fuzz bytes into a person's actions, and the checks every
// run must pass.
//
// A check that fails prints what it found and aborts, which libFuzzer reports
// as a crash with the input kept.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/cp1251.h"
#include "calc/errors.h"
#include "calc/numbers.h"
#include "calc/state.h"
#include "command/command.h"
#include "fuzz/number_shape.h"
#include "tests/fixture_table.h"

namespace kvfuzz {

[[noreturn]] inline void Fail(const char* what, std::string_view text)
{
    std::fprintf(stderr, "fuzz check failed: %s: '%.*s'\n", what,
        static_cast<int>(std::min<std::size_t>(text.size(), 2000)), text.data());
    std::abort();
}

inline void Require(bool ok, const char* what, std::string_view text = {})
{
    if (!ok)
        Fail(what, text);
}

// A folder for "datebase.txt", made once per process and reused by every
// input; removed when the process ends normally.
class ProgramDir {
public:
    static ProgramDir& Get()
    {
        static ProgramDir dir;
        return dir;
    }
    const std::string& path() const { return path_; }
    void WriteTable(std::string_view bytes) const
    {
        std::ofstream out(path_ + "/datebase.txt", std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            Fail("cannot write the design table", path_);
    }
    ~ProgramDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

private:
    ProgramDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvarnis-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            Fail("mkdtemp failed", pattern);
        path_ = pattern;
    }
    std::string path_;
};

// The tables of a calculation may take 2 MB, about a thousand dipoles. A
// longer design (a tau very close to 1, a band of many decades) stops with
// "Out of memory." before its tables grow, so that every input finishes in
// milliseconds instead of filling the machine.
inline kv::CalcEnvironment Environment(char separator)
{
    kv::CalcEnvironment env;
    env.programDir = ProgramDir::Get().path();
    env.decimalSeparator = separator;
    env.availableMemory = [] { return std::uint64_t{2} << 20; };
    return env;
}

// Writes the shared fixture table into the program folder, once per process.
inline void UseValidTable()
{
    static const bool written = [] {
        ProgramDir::Get().WriteTable(kvtest::FixtureTableBytes());
        return true;
    }();
    (void)written;
}

// The start of a state as the window has it after start-up.
inline kv::DesignState FreshState()
{
    kv::DesignState s;
    kv::WriteTableHeadings(s);
    return s;
}

inline void SetExample(kv::DesignState& s)
{
    s.inputs = {"5", "75", "8", "1", "2", "12"};
}

// ---------------------------------------------------------------------------
// What the person typed: texts the program never wrote. A cell or result
// field that still holds the text last typed into it is the person's and may
// hold anything; everything else must be the program's own.
struct Typed {
    std::map<std::pair<int, int>, std::string> cells;  // element table (column, row)
    std::map<int, std::string> results;                // 21..25
};

// A wire-table cell: a number of the program (with the user's separator, or
// with "." once the model text has been built), or an arm length with the
// sign of an even dipole put before its text.
inline bool WireCellOk(std::string_view cell, char sep)
{
    if (WellFormed(cell, sep) || WellFormed(cell, '.'))
        return true;
    if (!cell.empty() && cell[0] == '-') {
        cell.remove_prefix(1);
        return cell != "0" && (WellFormed(cell, sep) || WellFormed(cell, '.'));
    }
    return false;
}

// Every text the program wrote into the state is one of its numbers.
inline void CheckState(const kv::DesignState& s, char sep, const Typed& typed)
{
    const auto results = s.results.All();
    for (int n = 21; n <= 25; ++n) {
        const std::string& text = results[n - 21]->text;
        const auto it = typed.results.find(n);
        if (it != typed.results.end() && it->second == text)
            continue;
        Require(text.empty() || WellFormed(text, sep), "result field", text);
    }
    const kv::TextGrid& element = s.elements;
    for (int r = 0; r < element.RowCount(); ++r)
        for (int c = 0; c < element.ColCount(); ++c) {
            const std::string& cell = element.Cell(c, r);
            const auto it = typed.cells.find({c, r});
            if (it != typed.cells.end() && it->second == cell)
                continue;
            if (r == 0) {
                static const char* const kHeadings[] = {"No", "l,м", "X,м"};
                Require(cell == kHeadings[c], "element heading", cell);
            } else {
                Require(cell.empty() || WellFormed(cell, sep), "element cell", cell);
            }
        }
    const kv::TextGrid& wire = s.wires;
    for (int r = 1; r < wire.RowCount(); ++r)
        for (int c = 0; c < wire.ColCount(); ++c)
            Require(WireCellOk(wire.Cell(c, r), sep), "wire cell", wire.Cell(c, r));
    // The model text: fixed lines, the centre frequency, the wire count and
    // the wire lines of program numbers; the last line carries Rвх as
    // typed, which is the person's.
    if (!s.modelLines.empty()) {
        Require(s.modelLines.size() >= 14, "model text too short");
        Require(WellFormed(s.modelLines[2], sep), "centre frequency", s.modelLines[2]);
        Require(WellFormed(s.modelLines[4], sep), "wire count", s.modelLines[4]);
        for (std::size_t i = 5; i + 9 < s.modelLines.size(); ++i) {
            std::string_view line = s.modelLines[i];
            for (int c = 1; c <= 8; ++c) {
                const std::size_t end = line.find(", ");
                Require(end != std::string_view::npos, "wire line", s.modelLines[i]);
                Require(WireCellOk(line.substr(0, end), '.'), "wire line value", s.modelLines[i]);
                line.remove_prefix(end + 2);
            }
            Require(line.empty(), "wire line tail", s.modelLines[i]);
        }
        Require(s.modelLines.back().rfind("0,\t20.0,\t0,\t", 0) == 0, "last model line", s.modelLines.back());
    }
}

// ---------------------------------------------------------------------------
// The outcome is a result or one of the program's own messages.

inline std::string CutAtNul(std::string text)
{
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return text;
}

// The error box for a text that does not convert: the text is one that
// stands in the state, and it indeed does not convert.
inline bool IsConversionMessage(const std::string& box, const kv::DesignState& s, char sep)
{
    const char* const kFloat = "' is not a valid floating point value";
    const char* const kInteger = "' is not a valid integer value";
    if (box.empty() || box[0] != '\'')
        return false;
    auto matches = [&](const std::string& text, const char* tail) {
        return kv::ErrorBoxText(CutAtNul("'" + text + tail)) == box;
    };
    auto notFloat = [&](const std::string& text) {
        kv::ext::Ext unused = 0;
        return matches(text, kFloat) && !kv::TryParseNumber(text, sep, unused);
    };
    for (const kv::InputCaption& input : kv::kInputCaptions)
        if (notFloat(s.inputs.*input.field))
            return true;
    if (notFloat(s.results.tubeSpacing.text))
        return true;
    for (std::size_t i = 0; i < s.designTable.size(); ++i) {
        if (notFloat(s.designTable[i]))
            return true;
        namespace layout = kv::layout;
        const bool keyLine = i % layout::kBlockLines == layout::kKey && i < static_cast<std::size_t>(layout::kLines);
        if (keyLine && matches(s.designTable[i], kInteger)) {
            try {
                kv::ParseInteger(s.designTable[i]);
            } catch (const kv::ConversionError&) {
                return true;
            }
        }
    }
    for (const kv::TextGrid* grid : {&s.elements, &s.wires})
        for (int r = 0; r < grid->RowCount(); ++r)
            for (int c = 0; c < grid->ColCount(); ++c)
                if (notFloat(grid->Cell(c, r)))
                    return true;
    return false;
}

inline bool IsListIndexMessage(const std::string& box)
{
    const std::string head = "List index out of bounds (";
    if (box.rfind(head, 0) != 0 || box.back() != ')')
        return false;
    const std::string number = box.substr(head.size(), box.size() - head.size() - 1);
    try {
        return kv::FormatInteger(kv::ParseInteger(number)) == number;
    } catch (const kv::ConversionError&) {
        return false;
    }
}

inline bool IsGainMessage(const std::string& box, const kv::DesignState& s)
{
    namespace layout = kv::layout;
    for (int b = 0; b < layout::kBlocks; ++b) {
        const std::int64_t start = kv::BlockStart(b);
        if (static_cast<std::size_t>(kv::LastBreakpointLine(start)) >= s.designTable.size())
            break;
        if (box ==
            "Попробуйте выбрать КУ в пределах " + s.designTable.Line(kv::BreakpointLine(start, 0)) + " - " +
                s.designTable.Line(kv::LastBreakpointLine(start)) + " дБ")
            return true;
    }
    return false;
}

inline void CheckOutcome(const kv::CalcOutcome& outcome, const kv::DesignState& s, char sep)
{
    using Kind = kv::CalcOutcome::Kind;
    const std::string& box = outcome.text;
    switch (outcome.kind) {
    case Kind::Completed:
        Require(box.empty() && s.canSave, "completed with a text", box);
        Require(s.elements.RowCount() >= 2 && !s.modelLines.empty(), "completed without tables");
        return;
    case Kind::MessageBox: {
        for (const kv::InputCaption& input : kv::kInputCaptions)
            if (box == "Введите значение " + std::string(input.caption))
                return;
        if (box == "Диаметр вибраторов не должен превышать диаметр трубок двухпроводной линии")
            return;
        Require(IsGainMessage(box, s), "unknown message box", box);
        return;
    }
    case Kind::ErrorBox:
        for (const char* fixed : {"Invalid floating point operation.", "Floating point division by zero.",
                 "Floating point overflow.", "Out of memory."})
            if (box == fixed)
                return;
        if (IsListIndexMessage(box) || IsConversionMessage(box, s, sep))
            return;
        Fail("unknown error box", box);
    }
    Fail("unknown outcome kind", box);
}

// One calculation with its checks.
inline kv::CalcOutcome CheckedCalculate(kv::DesignState& s, char sep, const Typed& typed)
{
    const kv::CalcOutcome outcome = kv::Calculate(s, Environment(sep));
    CheckOutcome(outcome, s, sep);
    CheckState(s, sep, typed);
    return outcome;
}

// ---------------------------------------------------------------------------
// A person's session as fuzz bytes, one action a line:
//   line 0            options: a "," anywhere chooses the decimal comma
//   lines 1 to 6      the six input fields before the first calculation
//   then, one a line:
//     "=" alone       calculate
//     "a<n>:<text>"   input field n (0..5) := text
//     "e<c>,<r>:<text>" element cell (column c, row r) := text, when the
//                     table has that cell
//     "r<n>:<text>"   result field n (21..25) := text, once it is enabled
//     anything else   ignored
// Texts are everything up to the line break, so a field can hold any byte
// but "\n".
struct Session {
    char separator = '.';
    std::vector<std::string_view> lines;  // the actions after the six fields
    kv::DesignState state = FreshState();
    Typed typed;
    int calculations = 0;

    explicit Session(std::string_view bytes)
    {
        std::vector<std::string_view> all;
        while (true) {
            const std::size_t nl = bytes.find('\n');
            all.push_back(bytes.substr(0, nl));
            if (nl == std::string_view::npos)
                break;
            bytes.remove_prefix(nl + 1);
        }
        if (all[0].find(',') != std::string_view::npos)
            separator = ',';
        for (std::size_t n = 0; n < kv::kInputCaptions.size(); ++n)
            if (n + 1 < all.size())
                (state.inputs.*kv::kInputCaptions[n].field).assign(all[n + 1]);
        if (all.size() > 7)
            lines.assign(all.begin() + 7, all.end());
    }

    // Reads "<digits>" at the start of `text`, then `stop`; false when it is
    // not there.
    static bool Number(std::string_view& text, char stop, int& value)
    {
        std::size_t i = 0;
        value = 0;
        while (i < text.size() && i < 6 && text[i] >= '0' && text[i] <= '9')
            value = value * 10 + (text[i++] - '0');
        if (i == 0 || i >= text.size() || text[i] != stop)
            return false;
        text.remove_prefix(i + 1);
        return true;
    }

    void Calculate()
    {
        CheckedCalculate(state, separator, typed);
        ++calculations;
    }

    // Runs one action; false when the line is not one.
    bool Act(std::string_view line)
    {
        if (line == "=") {
            Calculate();
            return true;
        }
        if (line.empty())
            return false;
        const char kind = line[0];
        line.remove_prefix(1);
        int n = 0;
        int row = 0;
        switch (kind) {
        case 'a':
            if (!Number(line, ':', n) || n > 5)
                return false;
            state.inputs.*kv::kInputCaptions[static_cast<std::size_t>(n)].field = std::string(line);
            return true;
        case 'e':
            if (!Number(line, ',', n) || !Number(line, ':', row) || n > 2 || row >= state.elements.RowCount())
                return false;
            state.elements.SetCell(n, row, std::string(line));
            typed.cells[{n, row}] = std::string(line);
            return true;
        case 'r': {
            if (!Number(line, ':', n) || n < 21 || n > 25)
                return false;
            kv::ResultField* field = state.results.All()[static_cast<std::size_t>(n - 21)];
            if (!field->enabled)
                return false;
            field->text = std::string(line);
            typed.results[n] = std::string(line);
            return true;
        }
        default:
            return false;
        }
    }

    // Every action in turn, with at most `maxCalculations` calculations, and
    // then as many more as make two: the second always runs over the first
    // one's leftovers.
    void Play(int maxCalculations)
    {
        for (std::string_view line : lines) {
            if (line == "=" && calculations >= maxCalculations)
                continue;
            Act(line);
        }
        while (calculations < 2)
            Calculate();
    }
};

}  // namespace kvfuzz
