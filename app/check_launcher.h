// Starting the check program, kvarnis-check, with a calculation's six
// inputs. The window starts it through this interface, so the window tests
// see the arguments without starting anything.
#pragma once

#include <QString>
#include <QStringList>

#include "calc/state.h"

class CheckLauncher {
public:
    virtual ~CheckLauncher() = default;
    // Starts the check program with `arguments` (no shell), not waiting for
    // it. Throws std::runtime_error with the cause when it cannot start.
    virtual void Start(const QStringList& arguments) = 0;
};

// The options that hand a calculation to the check program
// (command/check_arguments.h): the six inputs as they were typed, in the
// window's order, e.g. {"--radius", "5", "--rin", "75", ..., "--tube", "12"}.
QStringList CheckArguments(const kv::DesignInputs& inputs);

// Where the check program lies: KV_CHECK_FROM_APP (top-level CMakeLists.txt)
// from this program's folder, the same in an installation
// (<prefix>/lib/kvarnis/kvarnis and <prefix>/bin/kvarnis-check) and in a
// build folder, which is laid out alike (build/lib/kvarnis/kvarnis and
// build/bin/kvarnis-check).
QString CheckProgramPath();

// Starts the check program at CheckProgramPath().
class ProcessCheckLauncher final : public CheckLauncher {
public:
    void Start(const QStringList& arguments) override;
};
