// kvarnis-check: checks a design with the solver nec2c in a window.
//   kvarnis-check [FILE.maa]
//   kvarnis-check --radius A --rin R --gain G --lambda-min L1 --lambda-max L2 --tube D

#include <QApplication>
#include <QMessageBox>

#include "check/check_dialogs.h"
#include "check/check_window.h"
#include "check/command_line.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const CheckStart start = ParseCheckArguments(arguments);
    if (!start.error.isEmpty()) {
        QMessageBox::critical(nullptr, kCheckWindowTitle, start.error);
        return 1;
    }
    QtCheckDialogs dialogs;
    CheckWindow window(dialogs);
    if (start.hasInputs)
        window.SetInputs(start.inputs);
    else if (!start.maaFile.isEmpty())
        window.OpenModel(start.maaFile);
    window.show();
    return app.exec();
}
