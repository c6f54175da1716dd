// The program's own start-up, ending at the first paint of the main window.
#include <QApplication>

#include "app/Unit1.h"
#include "app/startup.h"
#include "bench/app/first_paint.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QuitOnFirstPaint quit;
    return RunProgram(app, [&](TForm1& form) { form.installEventFilter(&quit); });
}
