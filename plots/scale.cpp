/*
 * Chooses round tick steps, fits a range to them and widens a second axis until its ticks stand
 * clear of the first one's lines. A Scale fixes its step once, in its constructor. Around and
 * KeepTicksOffLines then move only the ends, by whole steps, so the ticks stay multiples of that
 * step.
 */
#include "plots/scale.h"

#include <algorithm>
#include <cmath>

namespace kvnec {

double NiceStep(double range, int parts)
{
    const double raw = range / parts;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    double best = p;
    // Ten is tried as well because p is rounded down: 50 / 6 = 8.33 gives p = 1, and 10 is nearer
    // by ratio than 5.
    for (double m : {2.0, 5.0, 10.0}) {
        if (std::fabs(std::log(m * p / raw)) < std::fabs(std::log(best / raw)))
            best = m * p;
    }
    return best;
}

double NiceCeil(double v, double step)
{
    return std::ceil(v / step - 1e-9) * step;
}
double NiceFloor(double v, double step)
{
    return std::floor(v / step + 1e-9) * step;
}

Scale::Scale(double low, double high, int parts)
    : lo(low),
      hi(high > low ? high : low + 1),
      step(NiceStep(hi - lo, parts))
{ }

Scale Scale::Around(double low, double high, int parts)
{
    Scale s(low, high, parts);
    s.lo = NiceFloor(low, s.step);
    // From s.hi, not high: for an empty range at 5 the constructor has made it 6, and rounding
    // high would give back a height of zero, by which Height divides.
    s.hi = NiceCeil(s.hi, s.step);
    return s;
}

std::vector<double> Scale::Ticks() const
{
    std::vector<double> ticks;
    // The slack keeps the last tick when the repeated additions land a hair above hi.
    for (double t = NiceCeil(lo, step); t <= hi + step * 1e-6; t += step)
        ticks.push_back(std::fabs(t) < step * 1e-6 ? 0 : t);
    return ticks;
}

double TickClearance(
    const Scale& right, const std::vector<double>& rightLines, const Scale& left, const std::vector<double>& leftLines)
{
    double c = 1;
    for (double t : right.Ticks()) {
        for (double v : leftLines)
            c = std::min(c, std::fabs(right.Height(t) - left.Height(v)));
    }
    for (double v : rightLines) {
        for (double t : left.Ticks())
            c = std::min(c, std::fabs(right.Height(v) - left.Height(t)));
    }
    return c;
}

void KeepTicksOffLines(
    Scale& right, const std::vector<double>& rightLines, const Scale& left, const std::vector<double>& leftLines)
{
    const auto clearance = [&](const Scale& r) { return TickClearance(r, rightLines, left, leftLines); };
    Scale best = right;
    double bestClear = clearance(right);
    for (int grow = 1; grow <= 8 && bestClear < kTickClearance; ++grow) {
        // Neither end moves more than four steps: at grow 6, below runs from 2 to 4 and the top
        // takes the other 4 to 2.
        for (int below = std::max(0, grow - 4); below <= std::min(grow, 4); ++below) {
            Scale s = right;
            s.lo -= below * s.step;
            s.hi += (grow - below) * s.step;
            // Strictly greater, so on a tie the smaller widening, tried first, stays.
            if (const double c = clearance(s); c > bestClear) {
                best = s;
                bestClear = c;
            }
        }
    }
    right = best;
}

}  // namespace kvnec
