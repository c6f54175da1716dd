// Where a window opens. The windows ask for fixed positions in the desktop's
// logical pixels; at a high scale factor the screen has fewer of them, and a
// window there would open partly off-screen.
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

// The top-left corner for a window of frame `frame`: its own when the frame
// lies inside `available`, else the nearest that puts it inside; a frame
// larger than `available` keeps its top-left corner on it.
QPoint PlaceInside(const QRect& frame, const QRect& available);

// Moves `window` (outer top-left corner) to `wanted`, or as near to it as keeps
// the window wholly on the available area of the screen that holds `wanted`
// (the primary screen when none does); fitted again with its frame when it
// is first shown.
void MoveOntoScreen(QWidget* window, const QPoint& wanted);
