// The fonts of both windows. The windows are laid out in pixels for
// "MS Sans Serif"; where it is missing (any Linux desktop) DejaVu Sans
// Condensed stands in: its narrow digits let the element table's numbers fit
// their 64-pixel columns (fonts-dejavu-extra).
#pragma once

#include <QFont>
#include <QStringList>

class QAbstractItemView;

// The window's own font, 11 pixels; the prompt window's controls use it too.
QFont WindowFont();

// The main window's controls, 13 pixels.
QFont ControlFont();

// The widest texts an element-table cell must show whole: ten characters, nine
// of them digits (four before the separator and five after it, as the
// calculation rounds), or a sign with nine digits.
const QStringList& WidestCellTexts();

// The largest pixel size, from `font`'s own down to 6, at which every one of
// `texts` is at most `width` pixels wide; 6 when none is.
int LargestFittingPixelSize(const QFont& font, const QStringList& texts, qreal width);

// The control font at the largest pixel size at which WidestCellTexts fit a
// column `columnWidth` wide of `view`, less the grid line and the text margins
// the view's style draws a cell with.
QFont ElementTableFont(const QAbstractItemView& view, int columnWidth);
