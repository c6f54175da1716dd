// Starting the check program, kvarnis-check, with a calculation's six
// inputs. The window starts it through this interface, so the window tests
// see the arguments without starting anything.
#pragma once

#include <QString>
#include <QStringList>

#include "calc/state.h"

// The check program's name, as it lies beside this program or on PATH.
inline const QString kCheckProgram = QStringLiteral("kvarnis-check");

class CheckLauncher {
public:
    virtual ~CheckLauncher() = default;
    // Starts the check program with `arguments` (no shell), not waiting for
    // it. Throws std::runtime_error with the cause when it cannot start.
    virtual void Start(const QStringList& arguments) = 0;
};

// The options that hand a calculation to the check program: the six inputs
// as they were typed, in the window's order.
QStringList CheckArguments(const kv::DesignInputs& inputs);

// Starts the check program found beside the running program first, then on
// PATH.
class ProcessCheckLauncher final : public CheckLauncher {
public:
    void Start(const QStringList& arguments) override;
};
