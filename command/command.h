// The calculate command: from the six input texts to every result, both
// tables and the model text, in the one order the program fixes. It checks
// and normalises the inputs, loads the design table, and hands the steps of
// the design to calc/ and the model text to output/.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "calc/design_table.h"
#include "calc/state.h"

namespace kv {

// The six inputs as the window names them ("a, мм", …), in window order;
// the empty-field message quotes them.
struct InputCaption {
    std::string DesignInputs::*field;
    std::string_view caption;
};
inline constexpr std::array<InputCaption, 6> kInputCaptions = {{
    {&DesignInputs::radius, "a, мм"},
    {&DesignInputs::inputResistance, "Rвх, Ом"},
    {&DesignInputs::gain, "КУ, дБ"},
    {&DesignInputs::lambdaMin, "min lambda, м"},
    {&DesignInputs::lambdaMax, "max lambda, м"},
    {&DesignInputs::tubeDiameter, "d, мм"},
}};

// What the command needs of the platform.
struct CalcEnvironment {
    std::string programDir;       // the folder of the running program; "datebase.txt" is read from it
    char decimalSeparator = '.';  // the user's decimal separator
    // The memory the tables of a calculation may take, in bytes. Empty:
    // AvailableMemory() (output/files.h); no limit when that is unknown.
    std::function<std::uint64_t()> availableMemory = {};
    // The design table's bytes, where the program carries them itself (the
    // page): then no file is read, and programDir is not used.
    //   env.designTableBytes = &kTableBytes;  // a table built into the program
    const std::string* designTableBytes = nullptr;
};

// The bytes the wire table, the element table and the model text of a
// calculation with n dipoles need at least (0 for n <= 0).
std::uint64_t EstimatedTableBytes(std::int64_t n);

// Throws OutOfMemoryError unless `bytes` fit into the memory available:
// `probe`'s answer, or AvailableMemory() (output/files.h) when it is empty.
void RequireMemory(std::uint64_t bytes, const std::function<std::uint64_t()>& probe = {});

// How the command ended.
struct CalcOutcome {
    enum class Kind {
        Completed,   // every step ran, the save button is enabled
        MessageBox,  // a check failed: show `text` in a message box, then stop silently
        ErrorBox,    // a failure: show `text` in an error box (final "." already applied)
    };
    Kind kind = Kind::Completed;
    std::string text;
};

// One calculation on the state. Whatever the steps wrote before a stop stays.
CalcOutcome Calculate(DesignState& state, const CalcEnvironment& env);

}  // namespace kv
