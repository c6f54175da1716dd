// The least a Qt Widgets program does: show an empty window. Ends at its first
// paint.
#include <QApplication>
#include <QWidget>

#include "bench/app/first_paint.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(489, 393);
    QuitOnFirstPaint quit;
    window.installEventFilter(&quit);
    window.show();
    return app.exec();
}
