// Plots of a check, drawn with Qt Charts and written as SVG (Qt SVG) or PNG:
// SWR and input impedance, forward gain and F/B against frequency, with the
// criteria as limit lines (each its own pen and legend entry), the gain
// asked, the band's mean gain and the notches marked; the E- and H-plane
// patterns at the band's ends and middle in dB below each one's peak, with
// their beamwidths.
//
// Every axis holds all its data (the SWR axis stops at 10, and its legend
// then names the peak above it), and every number in a plot, ticks,
// legends and titles, is written with the one decimal separator asked.
// The texts are in DejaVu Sans sized in pixels, so an SVG viewer other than
// Qt lays them out as Qt did.
//
// Only this part of the solver's side uses Qt (library kvarnis_plots); it
// starts an offscreen QApplication for the drawing when none runs.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <optional>
#include <string>
#include <vector>

#include "nec/criteria.h"
#include "nec/export.h"
#include "nec/pattern.h"

namespace kvnec {

// The texts' font: DejaVu Sans, `pixels` high. Sizes in pixels, not points:
// an SVG's font-size is in pixels for every viewer, and a size in points
// would be laid out at the screen's resolution but written at the
// generator's. DejaVu Sans, which holds the Cyrillic and Greek letters of the
// titles, is what any viewer finds under that name; without hinting Qt's
// advances are the font's own, as librsvg's are.
QFont PlotFont(int pixels, bool bold = false);

enum class PlotLanguage { English, Russian };

struct PlotInput {
    std::string title;  // the design, one line, as the caller writes it
    double referenceOhm = 0;
    std::vector<SweepRow> rows;
    Criteria criteria = kPromise;                   // drawn as limit lines
    std::optional<double> gainAsked;                // dBi; none: no gain limits
    std::optional<double> gainMean;                 // dBi, the band figures' mean; drawn when given
    std::vector<Notch> notches;                     // marked at their peaks on the frequency plots
    PatternCuts patterns;                           // no pattern plots when empty
    PlotLanguage language = PlotLanguage::English;  // titles, axes and legends
    char separator = '.';                           // decimal separator of every number drawn
    // A measured sweep laid over the simulated SWR and impedance (dashed):
    // its frequency, input impedance and SWR against referenceOhm; none when
    // empty.
    std::vector<SweepRow> measured;
};

enum class PatternPlane { E, H };

enum class PlotFormat { Svg, Png };

// A plot against frequency, SWR and impedance or gain and F/B, that takes
// new data in place: Update replaces its lines' points, moves its scales and
// its marks (limits, the band's mean, notches) and renames what names a
// number, adding or removing only the lines that come or go. A window
// follows a sweep with it without building a chart for each run of points,
// which would hold its thread up for tens of milliseconds each time. A new
// chart is an empty one updated once, so an updated chart draws just what a
// chart built for that input draws.
class FrequencyChart : public QChart {
public:
    enum class Kind { SwrImpedance, GainFb };
    FrequencyChart(Kind kind, const PlotInput& input);
    void Update(const PlotInput& input);

private:
    void UpdateSwr(const PlotInput& input);
    void UpdateGain(const PlotInput& input);

    Kind kind_;
    QCategoryAxis* x_ = nullptr;
    QCategoryAxis* left_ = nullptr;
    QCategoryAxis* right_ = nullptr;
};

// The charts themselves, for a window to show or a file to take; the caller
// owns the chart. The same builders draw the files and the window's charts,
// so both show the same colours, limits, axes and legends.
FrequencyChart* SwrImpedanceChart(const PlotInput& input);
FrequencyChart* GainFbChart(const PlotInput& input);
QChart* PatternChart(const std::vector<PatternCut>& cuts, const QString& title,
    PlotLanguage language = PlotLanguage::English, char separator = '.');
// The pattern of one plane of `input`, titled with the design and the plane.
QChart* PatternChart(const PlotInput& input, PatternPlane plane);

// Draws `chart` (taking it) at the plots' size into `path`, put whole.
// Throws std::runtime_error when it cannot be drawn or written.
void SaveChart(QChart* chart, const std::string& path, PlotFormat format);
// The bytes SaveChart writes for `chart`, drawn where it stands (in a
// scene, at the scene's origin) after laying it out at the plots' size: a
// chart a window shows can be set beside a file's (the window lays it out
// at its own size again when it is next resized).
QByteArray DrawChart(QChart& chart, PlotFormat format);

// Writes swr_impedance, gain_fb, pattern_e_plane and pattern_h_plane (.svg
// or .png) into `dir`, which is made when missing; returns the paths.
// Throws std::runtime_error when a file cannot be written.
std::vector<std::string> WritePlots(const PlotInput& input, const std::string& dir, PlotFormat format);

}  // namespace kvnec
