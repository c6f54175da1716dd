// The page's window state and its commands, as C functions for the page's
// script (web/src/core.ts). The page holds one design, as the main window
// does; every call takes the fields as they stand on the page, the way the
// window reads its fields before a command.
//
// Texts cross as UTF-8. The fields of a call travel in one buffer, each as
// a 4-byte little-endian length and its bytes, in the order Edit0…Edit5,
// Edit21…Edit25:
//   "\x01\0\0\0" "5"  "\x02\0\0\0" "75"  …   (11 texts)
// Answers are JSON (kv_calculate) or the saved file's bytes (kv_saved_*),
// valid until the next call.
#include <emscripten/emscripten.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/errors.h"
#include "calc/grid.h"
#include "command/command.h"
#include "output/model_text.h"
#include "output/report.h"

namespace {

kv::DesignState& State()
{
    static kv::DesignState state = [] {
        kv::DesignState s;
        kv::WriteTableHeadings(s);
        return s;
    }();
    return state;
}

// The design table's bytes, as the page carries them.
std::string& TableBytes()
{
    static std::string bytes;
    return bytes;
}

std::string& Answer()
{
    static std::string answer;
    return answer;
}

// Whether the last bytes answer is a failure's JSON (BytesAnswer).
bool& AnswerFailed()
{
    static bool failed = false;
    return failed;
}

// The texts of a request, in order; false when the buffer is cut short.
bool PullTexts(const char* request, int size, std::vector<std::string>& texts)
{
    std::size_t at = 0;
    const auto total = static_cast<std::size_t>(size);
    while (at < total) {
        if (total - at < 4)
            return false;
        std::uint32_t length = 0;
        for (int i = 3; i >= 0; --i)
            length = (length << 8) | static_cast<unsigned char>(request[at + static_cast<std::size_t>(i)]);
        at += 4;
        if (total - at < length)
            return false;
        texts.emplace_back(request + at, length);
        at += length;
    }
    return true;
}

// The 11 fields of a request into the state; false when the request holds
// another number of texts.
bool PullFields(const char* request, int size)
{
    kv::DesignState& s = State();
    std::string* fields[] = {&s.inputs.radius, &s.inputs.inputResistance, &s.inputs.gain, &s.inputs.lambdaMin,
        &s.inputs.lambdaMax, &s.inputs.tubeDiameter, &s.results.tau.text, &s.results.dipoleCount.text,
        &s.results.length.text, &s.results.lineImpedance.text, &s.results.tubeSpacing.text};
    std::vector<std::string> texts;
    if (!PullTexts(request, size, texts) || texts.size() != std::size(fields))
        return false;
    for (std::size_t i = 0; i < texts.size(); ++i)
        *fields[i] = std::move(texts[i]);
    return true;
}

void AppendJsonString(std::string& out, const std::string& text)
{
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// The element table's rows, each an array of its cells' texts, without
// the brackets around them: ["No","l,м","X,м"],["1","0,5","0"],…
void AppendElementsJson(std::string& out, const kv::TextGrid& elements)
{
    for (int row = 0; row < elements.RowCount(); ++row) {
        out += row == 0 ? "[" : ",[";
        for (int col = 0; col < elements.ColCount(); ++col) {
            if (col > 0)
                out += ',';
            AppendJsonString(out, elements.Cell(col, row));
        }
        out += ']';
    }
}

const char* KindName(kv::CalcOutcome::Kind kind)
{
    switch (kind) {
    case kv::CalcOutcome::Kind::Completed:
        return "completed";
    case kv::CalcOutcome::Kind::MessageBox:
        return "message";
    case kv::CalcOutcome::Kind::ErrorBox:
        break;
    }
    return "error";
}

// The state as the page shows it, after a command that ended with `outcome`:
//   {"kind":"completed","text":"","inputs":["5",…],"results":[{"text":"0.8",
//    "enabled":true,"entry":true},…],"elements":[["No","l,м","X,м"],…],
//    "canSave":true}
std::string StateJson(const kv::CalcOutcome& outcome)
{
    const kv::DesignState& s = State();
    std::string out = "{\"kind\":\"";
    out += KindName(outcome.kind);
    out += "\",\"text\":";
    AppendJsonString(out, outcome.text);
    out += ",\"inputs\":[";
    const std::string* inputs[] = {&s.inputs.radius, &s.inputs.inputResistance, &s.inputs.gain, &s.inputs.lambdaMin,
        &s.inputs.lambdaMax, &s.inputs.tubeDiameter};
    for (const std::string* input : inputs) {
        if (input != inputs[0])
            out += ',';
        AppendJsonString(out, *input);
    }
    out += "],\"results\":[";
    bool first = true;
    for (const kv::ResultField* field : s.results.All()) {
        if (!first)
            out += ',';
        first = false;
        out += "{\"text\":";
        AppendJsonString(out, field->text);
        out += field->enabled ? ",\"enabled\":true" : ",\"enabled\":false";
        out += field->entryColour ? ",\"entry\":true}" : ",\"entry\":false}";
    }
    out += "],\"elements\":[";
    AppendElementsJson(out, s.elements);
    out += "],\"canSave\":";
    out += s.canSave ? "true}" : "false}";
    return out;
}

// Runs `build` into the answer; on a failure, an error box's text as JSON
// ({"kind":"error","text":"Out of memory."}), and AnswerFailed().
template <typename Build> const char* BytesAnswer(Build build)
{
    AnswerFailed() = true;
    try {
        try {
            Answer() = build();
            AnswerFailed() = false;
        } catch (const std::exception& e) {
            std::string().swap(Answer());
            std::string text = "{\"kind\":\"error\",\"text\":";
            AppendJsonString(text, kv::ErrorBoxTextFor(e));
            Answer() = text + "}";
        }
    } catch (const std::bad_alloc&) {
        Answer() = "{\"kind\":\"error\",\"text\":\"Out of memory.\"}";
    }
    return Answer().c_str();
}

}  // namespace

extern "C" {

// The design table's bytes (Windows-1251, as the file holds them).
EMSCRIPTEN_KEEPALIVE void kv_set_table(const char* bytes, int size)
{
    TableBytes().assign(bytes, static_cast<std::size_t>(size));
}

// The calculate command on the fields of `request`, with the separator
// the page uses; the state afterwards as JSON (StateJson).
EMSCRIPTEN_KEEPALIVE const char* kv_calculate(const char* request, int size, int separator)
{
    kv::CalcOutcome outcome;
    try {
        if (!PullFields(request, size))
            outcome = {kv::CalcOutcome::Kind::ErrorBox, kv::ErrorBoxText("Invalid request")};
        else {
            kv::CalcEnvironment env;
            env.decimalSeparator = static_cast<char>(separator);
            env.designTableBytes = &TableBytes();
            outcome = kv::Calculate(State(), env);
        }
        Answer() = StateJson(outcome);
    } catch (const std::bad_alloc&) {
        // Not even the answer fits: the tables go, as Calculate lets them go.
        State().elements.Release(2);
        State().wires.Release(1);
        std::vector<std::string>().swap(State().modelLines);
        Answer() = "{\"kind\":\"error\",\"text\":\"Out of memory.\"}";
    }
    return Answer().c_str();
}

// The report file's bytes for the fields of `request` and the element table
// as it stands; on a failure, its JSON (kv_answer_failed, BytesAnswer).
EMSCRIPTEN_KEEPALIVE const char* kv_saved_report(const char* request, int size)
{
    return BytesAnswer([&] {
        if (!PullFields(request, size))
            throw std::invalid_argument("Invalid request");
        return kv::ReportSavedForm(kv::BuildReport(State()));
    });
}

// The model file's bytes of the last completed calculation.
EMSCRIPTEN_KEEPALIVE const char* kv_saved_model()
{
    return BytesAnswer([] { return kv::ModelSavedForm(State().modelLines); });
}

// The element table and the model text, as a JSON object, for a fresh
// core to take over (kv_restore):
//   {"elements":[["No","l,м","X,м"],…],"model":["<line>",…],"canSave":true}
EMSCRIPTEN_KEEPALIVE const char* kv_kept_state()
{
    const kv::DesignState& s = State();
    std::string out = "{\"elements\":[";
    AppendElementsJson(out, s.elements);
    out += "],\"model\":[";
    for (std::size_t i = 0; i < s.modelLines.size(); ++i) {
        if (i > 0)
            out += ',';
        AppendJsonString(out, s.modelLines[i]);
    }
    out += "],\"canSave\":";
    out += s.canSave ? "true}" : "false}";
    Answer() = std::move(out);
    return Answer().c_str();
}

// What kv_kept_state gave, into this core: the texts "1" (can save) or "0",
// the element table's row count, its cells row by row, then the model
// text's lines. 1 when taken, 0 for a request of another shape.
EMSCRIPTEN_KEEPALIVE int kv_restore(const char* request, int size)
{
    std::vector<std::string> texts;
    if (!PullTexts(request, size, texts) || texts.size() < 2)
        return 0;
    kv::DesignState& s = State();
    const int columns = s.elements.ColCount();
    const long rows = std::strtol(texts[1].c_str(), nullptr, 10);
    if (rows < 1 || static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns) > texts.size() - 2)
        return 0;
    s.canSave = texts[0] == "1";
    s.elements.Release(1);
    s.elements.SetRowCount(static_cast<int>(rows));
    std::size_t at = 2;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col)
            s.elements.SetCell(col, row, std::move(texts[at++]));
    s.modelLines.assign(
        std::make_move_iterator(texts.begin() + static_cast<long>(at)), std::make_move_iterator(texts.end()));
    return 1;
}

// A cell of the element table as the person edited it.
EMSCRIPTEN_KEEPALIVE void kv_set_cell(int col, int row, const char* text)
{
    if (col >= 0 && col < State().elements.ColCount() && row >= 0 && row < State().elements.RowCount())
        State().elements.SetCell(col, row, text);
}

// The bytes of WebAssembly memory that malloc has handed out and not got
// back; the rest of the memory grown is free inside the heap.
EMSCRIPTEN_KEEPALIVE int kv_memory_in_use()
{
    return static_cast<int>(mallinfo().uordblks);
}

// The size of the last answer in bytes.
EMSCRIPTEN_KEEPALIVE int kv_bytes_size()
{
    return static_cast<int>(Answer().size());
}

// 1 when the last kv_saved_* answer is a failure's JSON, not a file.
EMSCRIPTEN_KEEPALIVE int kv_answer_failed()
{
    return AnswerFailed() ? 1 : 0;
}

}  // extern "C"
