// Reading a saved MMANA model (.maa) as it stands and simulating it as the
// thin-wire model it is.
//
// The program writes the model of output/model_text.h: a title, the centre
// frequency (MHz), the wires (X1, Y1, Z1, X2, Y2, Z2, radius in m,
// segmentation), one source ("w<wire><c|b|e>, phase, voltage"), the loads,
// the segmentation settings and a last line whose fourth value is the
// reference resistance. The reader takes any such file, not only the
// program's: values split by commas and blanks or TABs, CR LF or LF.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "nec/deck.h"
#include "nec/design.h"
#include "nec/printout.h"

namespace kvnec {

// What a model can mean: its frequency from 1 kHz to 100 GHz, its
// coordinates and radii within 100 km. A file beyond them is refused by
// name rather than handed to the solver.
inline constexpr double kMaaLowestMhz = 1e-3;
inline constexpr double kMaaHighestMhz = 1e5;
inline constexpr double kMaaLargestMetres = 1e5;

// The largest .maa file read: a model of kMaxSegments wires, a line each,
// with room to spare.
inline constexpr std::size_t kMaaLargestBytes = 4u << 20;

struct MaaWire {
    double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
    double radius = 0;  // m
    int segments = 0;   // the file's; negative: automatic
    double Length() const;
};

struct MaaModel {
    std::string title;  // UTF-8
    double mhz = 0;     // the model's frequency
    std::vector<MaaWire> wires;
    int sourceWire = 0;      // 1-based
    char sourcePlace = 'c';  // c(entre), b(eginning), e(nd)
    double referenceOhm = 0;
    int ground = 0;  // 0: free space
};

// Reads the file's bytes (Windows-1251). Throws std::runtime_error naming the
// line that does not fit (quoting at most a short prefix of it); a model
// beyond what it can mean (above) or above kMaxSegments wires is refused.
MaaModel ParseMaa(const std::string& bytes);

// The antenna of a model the program saved: dipoles (pairs of collinear arms
// at one X), the line (tube radius from the line wires, spacing from their
// Y), tau fitted to the arm lengths, lambda_max = 4 l_1 and lambda_min from
// the file's frequency (the mean of the band edges, 150 / lambda_min +
// 150 / lambda_max). Throws when the wires are not of that shape.
Design DesignOfSavedModel(const MaaModel& model);

// The model as an NEC-2 deck, wire by wire (GW), the source at its place on
// its wire, free space, swept over the design's band with the sweep cards
// of deck.h. Segments: at most lambda_min / (2 spw) long, one at least,
// odd on the source wire so that its centre is a segment.
Deck WriteMaaDeck(const MaaModel& model, const Design& design, const SolverSettings& settings);

// Why a thin-wire solver's figures for this model cannot be trusted: close
// parallel wires (axes less than two diameters apart: the solver no longer
// sees the line's impedance), segments shorter than 4 radii, the power check
// outside 0.98..1.02, numbers with `separator`. Empty when none applies.
std::vector<std::string> ThinWireDoubts(
    const MaaModel& model, const Deck& deck, const std::vector<FrequencyResult>& results, char separator);

}  // namespace kvnec
