// The calculate command and the saved forms with memory running out at any
// allocation: the fuzz bytes are a first line with an allocation budget in
// bytes (its digits, modulo 4 MiB), then a session as for the command target
// (kvfuzz::Session) over the valid design table.
//
// Every calculation runs with that budget: once the allocations of one call
// exceed it, the next one throws std::bad_alloc, as a process limit or a full
// machine would. The command must end with one of its own messages ("Out of
// memory." included), never let the failure escape, and leave a state that
// passes the command target's checks, whatever it had half built. The report and
// the model's saved forms, built with the same budget, either complete or
// throw std::bad_alloc and nothing else. A last calculation without a budget
// shows the program still works on what the failures left.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "output/model_text.h"
#include "output/report.h"

namespace {

// Bytes that may still be allocated; negative: no budget.
std::int64_t gBudgetLeft = -1;

class Budget {
public:
    explicit Budget(std::int64_t bytes) { gBudgetLeft = bytes; }
    ~Budget() { gBudgetLeft = -1; }
    Budget(const Budget&) = delete;
    Budget& operator=(const Budget&) = delete;
};

std::int64_t BudgetOf(std::string_view firstLine)
{
    std::int64_t bytes = 0;
    for (const char c : firstLine)
        if (c >= '0' && c <= '9')
            bytes = (bytes * 10 + (c - '0')) % (std::int64_t{4} << 20);
    return bytes;
}

void Calculate(kvfuzz::Session& session, std::int64_t budget)
{
    const kv::CalcEnvironment env = kvfuzz::Environment(session.separator);
    kv::CalcOutcome outcome;
    {
        const Budget limit(budget);
        outcome = kv::Calculate(session.state, env);
    }
    kvfuzz::CheckOutcome(outcome, session.state, session.separator);
    kvfuzz::CheckState(session.state, session.separator, session.typed);
    ++session.calculations;
}

void SavedForms(const kv::DesignState& s, std::int64_t budget)
{
    const Budget limit(budget);
    try {
        const std::string report = kv::ReportSavedForm(kv::BuildReport(s));
        const std::string model = kv::ModelSavedForm(s.modelLines);
        (void)report;
        (void)model;
    } catch (const std::bad_alloc&) { }
}

}  // namespace

// Every plain form of new and delete, so that each block is freed by the
// family that allocated it (the aligned forms stay the sanitizer's own).
namespace {
void* Allocate(std::size_t size) noexcept
{
    if (gBudgetLeft >= 0) {
        if (size > static_cast<std::uint64_t>(gBudgetLeft))
            return nullptr;
        gBudgetLeft -= static_cast<std::int64_t>(size);
    }
    return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

void* operator new(std::size_t size)
{
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvfuzz::UseValidTable();
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t nl = bytes.find('\n');
    const std::int64_t budget = BudgetOf(bytes.substr(0, nl));
    bytes.remove_prefix(nl == std::string_view::npos ? bytes.size() : nl + 1);

    kvfuzz::Session session(bytes);
    for (const std::string_view line : session.lines) {
        if (line == "=") {
            if (session.calculations < 4)
                Calculate(session, budget);
        } else {
            session.Act(line);
        }
    }
    Calculate(session, budget);
    SavedForms(session.state, budget);
    Calculate(session, -1);
    SavedForms(session.state, -1);
    return 0;
}
