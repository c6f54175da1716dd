// The arithmetic of the plots' scales, without Qt: round steps, scales
// widened to whole steps, their ticks, and a second scale kept clear of the
// first one's lines.
//
//   NiceStep(10, 6) -> 2          (1, 2 or 5 times a power of ten nearest 10 / 6)
//   NiceStep(0.7, 6) -> 0.1
//   Scale(1, 3.5, 6): step 0.5, ticks 1, 1.5, ..., 3.5, one decimal
//   Scale::Around(-3.2, 41, 6): step 10, [-10, 50], ticks -10, 0, ..., 50
//   Scale(5, 5, 8): an empty range is taken as [5, 6]
//   Height(v): where v stands, 0 at lo, 1 at hi
#pragma once

#include <vector>

namespace kvnec {

// A step of 1, 2 or 5 times a power of ten that splits `range` into about
// `parts` intervals.
double NiceStep(double range, int parts);

// `v` rounded up or down to a whole number of steps (a hair's rounding
// error of `v` not counted): NiceCeil(2.0000000001, 0.5) -> 2.
double NiceCeil(double v, double step);
double NiceFloor(double v, double step);

// A linear scale over [lo, hi] with ticks every `step` from a round value.
struct Scale {
    double lo = 0, hi = 1, step = 1;

    // An empty range (one frequency, no data yet) is taken as [low, low + 1].
    Scale(double low, double high, int parts);
    // [low, high] widened to whole steps.
    static Scale Around(double low, double high, int parts);
    // The multiples of the step within [lo, hi]; 0 written as 0, not -0.
    std::vector<double> Ticks() const;
    double Height(double v) const { return (v - lo) / (hi - lo); }
    // The decimals a tick needs: 0 from a step of 1 up, 1 from 0.1, else 2.
    int Decimals() const { return step >= 1 ? 0 : step >= 0.1 ? 1 : 2; }
};

// How near a tick of one scale comes to a line drawn against the other, as
// a share of the plot's height (1 when nothing is near): right's ticks
// against leftLines, rightLines against left's ticks. With left 7 .. 12 by
// 1 and right 0 .. 25 by 5, right's tick 10 stands level with left's line
// 9 (both at 0.4): TickClearance(right, {}, left, {9}) -> 0.
double TickClearance(
    const Scale& right, const std::vector<double>& rightLines, const Scale& left, const std::vector<double>& leftLines);

// A tick label's height, as a share of the plot's height.
inline constexpr double kTickClearance = 0.03;

// Widens the right scale by up to four steps at either end, as little as
// brings TickClearance to kTickClearance: a line level with a tick of the
// other scale would be read as that tick. When no widening clears them all,
// the clearest is kept.
void KeepTicksOffLines(
    Scale& right, const std::vector<double>& rightLines, const Scale& left, const std::vector<double>& leftLines);

}  // namespace kvnec
