// Plots of a check, drawn with Qt Charts and written as SVG (Qt SVG) or PNG:
// SWR and input impedance, forward gain and F/B against frequency, with the
// criteria as limit lines and the notches marked; the E- and H-plane
// patterns at the band's ends and middle, with their beamwidths.
//
// Only this part of the solver's side uses Qt (library kvarnis_plots); it
// starts an offscreen QApplication for the drawing when none runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "solver/criteria.h"
#include "solver/export.h"
#include "solver/pattern.h"

namespace kvnec {

struct PlotInput {
    std::string title;  // the design, one line
    double referenceOhm = 0;
    std::vector<SweepRow> rows;
    Criteria criteria = kPromise;     // drawn as limit lines
    std::optional<double> gainAsked;  // dBi; none: no gain limits
    std::vector<Notch> notches;       // marked at their peaks on the frequency plots
    PatternCuts patterns;             // no pattern plots when empty
};

enum class PlotFormat { Svg, Png };

// Writes swr_impedance, gain_fb, pattern_e_plane and pattern_h_plane (.svg
// or .png) into `dir`, which is made when missing; returns the paths.
// Throws std::runtime_error when a file cannot be written.
std::vector<std::string> WritePlots(const PlotInput& input, const std::string& dir, PlotFormat format);

}  // namespace kvnec
