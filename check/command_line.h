// kvarnis-check's command line: a saved model to open, or the six values
// of the main window, as the main window starts it:
//   kvarnis-check [FILE.maa]
//   kvarnis-check --radius A --rin R --gain G --lambda-min L1 --lambda-max L2 --tube D
#pragma once

#include <QString>
#include <QStringList>

#include "nec/design.h"

struct CheckStart {
    QString maaFile;         // empty: none
    kvnec::Inputs inputs;    // as typed, either decimal separator
    bool hasInputs = false;  // all six given
    QString error;           // a usage error, to show and stop
};

// `arguments` without the program's name.
CheckStart ParseCheckArguments(const QStringList& arguments);
