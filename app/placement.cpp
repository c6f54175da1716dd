#include "app/placement.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

void FitOntoScreen(QWidget* window, const QPoint& wanted)
{
    const QScreen* screen = QGuiApplication::screenAt(wanted);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window->move(wanted);
        return;
    }
    window->move(PlaceInside(QRect(wanted, window->frameGeometry().size()), screen->availableGeometry()));
}

// Until a window is first shown its frame is unknown and taken as its client
// area; on that first show the platform knows the frame, and the window is
// fitted once more with it.
class RefitOnFirstShow final : public QObject {
public:
    RefitOnFirstShow(QWidget* window, const QPoint& wanted)
        : QObject(window),
          wanted_(wanted)
    { }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            FitOntoScreen(static_cast<QWidget*>(watched), wanted_);
            deleteLater();
        }
        return false;
    }

private:
    QPoint wanted_;
};

}  // namespace

QPoint PlaceInside(const QRect& frame, const QRect& available)
{
    // The right and bottom edges first, so that a frame too large for the
    // area ends up at its top-left corner.
    const int x = std::max(std::min(frame.left(), available.right() + 1 - frame.width()), available.left());
    const int y = std::max(std::min(frame.top(), available.bottom() + 1 - frame.height()), available.top());
    return {x, y};
}

void MoveOntoScreen(QWidget* window, const QPoint& wanted)
{
    FitOntoScreen(window, wanted);
    window->installEventFilter(new RefitOnFirstShow(window, wanted));
}
