// kvarnis-check's command line (command/check_arguments.h names the six
// options): a saved model to open, or the six values of the main window, as
// the main window starts it; --help and --version. Read with Qt's
// QCommandLineParser before any application exists, so that help, version
// and usage errors need no display:
//   kvarnis-check [FILE.maa]
//   kvarnis-check --radius A --rin R --gain G --lambda-min L1 --lambda-max L2 --tube D
//   kvarnis-check --help | --version
// For example {"--radius", "1", "--rin=50", ...} (all six) is Open with the
// inputs; {"lpda.maa"} is Open with the model; {"--colour", "red"} is a
// UsageError, "unknown option --colour"; {"--radius", "1"} is a UsageError
// naming the five options missing.
#pragma once

#include <QString>
#include <QStringList>

#include "nec/design.h"

struct CheckStart {
    enum class Action {
        Open,        // a window, with the model or the inputs (or empty)
        Help,        // print CheckHelpText() and stop: status 0
        Version,     // print CheckVersionText() and stop: status 0
        UsageError,  // print `error` on standard error and stop: kv::kExitUsage
    };
    Action action = Action::Open;
    QString maaFile;         // empty: none
    kvnec::Inputs inputs;    // as typed, either decimal separator
    bool hasInputs = false;  // all six given
    QString error;           // UsageError: what is wrong, naming the argument
};

// `arguments` without the program's name.
CheckStart ParseCheckArguments(const QStringList& arguments);

// The help, every option with its value and meaning. Needs an application
// object (QCoreApplication is enough): the usage line names the program by
// it.
QString CheckHelpText();

// "kvarnis-check 0.1.0\n".
QString CheckVersionText();
