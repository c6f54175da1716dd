// The colours of every chart the programs draw: the frequency and pattern
// plots (plots.h) and the check window's Smith chart. A curve keeps its
// colour from chart to chart: the SWR (and any simulated trace) black, the
// resistance and a measured trace kBand[0], the reactance kBand[1]; the
// pattern cuts take kBand in their order.
#pragma once

#include <QColor>

namespace kvnec::colours {

inline const QColor kText(64, 64, 68);
inline const QColor kSimulated(0, 0, 0);
inline const QColor kLimit(200, 30, 30);    // the SWR limit, the gain asked
inline const QColor kFbLimit(20, 70, 150);  // the F/B limit
inline const QColor kMean(90, 90, 90);      // the band's mean gain
inline const QColor kNotch(230, 120, 0);    // the notches
inline const QColor kGrid(200, 200, 200);   // a grid drawn by hand (the Smith chart)
inline const QColor kBand[3] = {QColor(31, 119, 180), QColor(44, 160, 44), QColor(148, 103, 189)};
inline const QColor& kMeasured = kBand[0];

}  // namespace kvnec::colours
