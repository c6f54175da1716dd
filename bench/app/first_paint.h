// Quits the application at the first paint of a widget: "the window is shown".
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

class QuitOnFirstPaint final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            QCoreApplication::quit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool done_ = false;
};
