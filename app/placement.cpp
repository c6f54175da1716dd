#include "app/placement.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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
    const QScreen* screen = QGuiApplication::screenAt(wanted);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window->move(wanted);
        return;
    }
    // Before the window is first shown the window manager has not framed it
    // yet: its frame is then its client area.
    const QRect frame(wanted, window->frameGeometry().size());
    window->move(PlaceInside(frame, screen->availableGeometry()));
}
