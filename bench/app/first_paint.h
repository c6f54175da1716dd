// Ends the process at the first paint of a widget: "the window is shown".
// The process exits there and then, so tearing the program down afterwards
// does not count toward its start-up.
#pragma once

#include <QEvent>
#include <QObject>

#include <unistd.h>

class QuitOnFirstPaint final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            _exit(0);
        return QObject::eventFilter(watched, event);
    }
};
