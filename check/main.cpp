// kvarnis-check: checks a design with the solver nec2c in a window.
//   kvarnis-check [FILE.maa]
//   kvarnis-check --radius A --rin R --gain G --lambda-min L1 --lambda-max L2 --tube D
//   kvarnis-check --help | --version
// The command line is read before the window's application exists: help,
// version and usage errors print and end without a display
// (command/exit_status.h gives the statuses).

#include <cstdio>

#include <QApplication>

#include "check/check_dialogs.h"
#include "check/check_window.h"
#include "check/command_line.h"
#include "command/exit_status.h"

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CheckStart start = ParseCheckArguments(arguments);
    switch (start.action) {
    case CheckStart::Action::Help: {
        const QCoreApplication names(argc, argv);  // no display: the help's usage line only
        std::fputs(CheckHelpText().toLocal8Bit().constData(), stdout);
        return kv::kExitDone;
    }
    case CheckStart::Action::Version:
        std::fputs(CheckVersionText().toLocal8Bit().constData(), stdout);
        return kv::kExitDone;
    case CheckStart::Action::UsageError:
        std::fprintf(stderr, "kvarnis-check: %s\nRun 'kvarnis-check --help' for usage.\n",
            start.error.toLocal8Bit().constData());
        return kv::kExitUsage;
    case CheckStart::Action::Open:
        break;
    }

    QApplication app(argc, argv);
    QtCheckDialogs dialogs;
    CheckWindow window(dialogs);
    if (start.hasInputs)
        window.SetInputs(start.inputs);
    else if (!start.maaFile.isEmpty())
        window.OpenModel(start.maaFile);
    window.show();
    return app.exec();
}
