// Radiation pattern cuts of a design: the E and H planes at a few
// frequencies, and their half-power beamwidths.
#pragma once

#include <string>
#include <vector>

#include "nec/deck.h"
#include "nec/design.h"

namespace kvnec {

// One cut: the total power gain (dBi) against the angle from the forward
// direction (+X, toward the smallest dipoles), 0..360 degrees, counter-
// clockwise seen from +Y (E plane: toward +Z first) or from +Z (H plane:
// toward +Y first).
struct PatternCut {
    double mhz = 0;
    std::vector<double> angleDeg;
    std::vector<double> gainDbi;
    double beamwidthDeg = 0;  // -3 dB width of the lobe around 0 degrees; 0 when not found
};

struct PatternCuts {
    std::vector<PatternCut> ePlane, hPlane;  // one per frequency, in the order asked
};

// Reads the pattern tables of nec2c's printout of a deck from
// WritePatternDeck: per frequency block, the first table is the E plane and
// the second the H plane. Throws std::runtime_error when a block lacks one.
PatternCuts ParsePatternCuts(const std::string& necOutput);

// The full width between the two angles either side of 0 degrees where the
// gain falls 3 dB below the gain at 0 degrees, each interpolated linearly in
// dB between samples; 0 when the gain never falls that far on one side.
double HalfPowerBeamwidth(const std::vector<double>& angleDeg, const std::vector<double>& gainDbi);

// The band's ends and its geometric middle, MHz: the frequencies both
// programs' pattern charts show.
std::vector<double> PatternFrequencies(const Design& design);

// The angle between a cut's samples, degrees (WritePatternDeck's stepDeg).
constexpr int kPatternStepDeg = 2;

}  // namespace kvnec
