// Plots of a check, drawn with Qt Charts and written as SVG (Qt SVG) or PNG:
// SWR and input impedance, forward gain and F/B against frequency, with the
// criteria as limit lines and the notches marked; the E- and H-plane
// patterns at the band's ends and middle, with their beamwidths.
//
// Only this part of kvarnis-nec uses Qt (library kvarnis_nec_plots); it
// starts an offscreen QApplication for the drawing when none runs.
#pragma once

#include <string>
#include <vector>

#include "tools/nec/export.h"
#include "tools/nec/pattern.h"

namespace kvnec {

// The criteria as lines on the plots.
struct PlotLimits {
    double swrLimit = 0;    // SWR at most this on most of the band
    double swrCeiling = 0;  // never above; 0: none
    bool hasGain = false;   // a gain was asked for
    double gainAsked = 0, gainTolerance = 0;  // dBi, dB
    double fbMin = 0;       // median F/B at least, dB
};

struct PlotInput {
    std::string title;  // the design, one line
    double referenceOhm = 0;
    std::vector<SweepRow> rows;
    PlotLimits limits;
    std::vector<double> notchMHz;  // marked on the frequency plots
    PatternCuts patterns;          // no pattern plots when empty
};

enum class PlotFormat { Svg, Png };

// Writes swr_impedance, gain_fb, pattern_e_plane and pattern_h_plane (.svg
// or .png) into `dir`, which is made when missing; returns the paths.
// Throws std::runtime_error when a file cannot be written.
std::vector<std::string> WritePlots(const PlotInput& input, const std::string& dir, PlotFormat format);

}  // namespace kvnec
