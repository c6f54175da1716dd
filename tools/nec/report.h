// Band figures of a solver run and the criteria a shipped design must meet.
#pragma once

#include <string>
#include <vector>

#include "tools/nec/deck.h"
#include "tools/nec/design.h"
#include "tools/nec/solver.h"

namespace kvnec {

// SWR of an impedance on a line of resistance r0.
double Swr(std::complex<double> z, double r0);

struct BandFigures {
    double gainMean = 0, gainMin = 0, gainMax = 0;  // forward gain, dBi
    double fbMedian = 0, fbMin = 0;                 // front-to-back ratio, dB
    double swrMax = 0;
    int swrAtMost2 = 0;                             // frequencies with SWR <= 2
    int count = 0;                                  // frequencies
    double powerMin = 0, powerMax = 0;              // average power gain
    double worstSquintDb = 0;                       // largest (peak - forward), dB
};

BandFigures Summarise(const std::vector<FrequencyResult>& results, double rin);

// The criteria for a design the table accepts.
struct Criteria {
    double gainTolerance = 0.3;    // band mean within this of the gain asked, dB
    double swrLimit = 2.0;         // ...on at least swrShare of the frequencies
    double swrShare = 0.9;
    double swrCeiling = 3.0;       // never above
    double fbMedianMin = 15.0;     // dB
    double powerLow = 0.98, powerHigh = 1.02;
};

struct Verdict {
    bool gain = false, swr = false, fb = false, power = false;
    bool All() const { return gain && swr && fb && power; }
    std::string Failures() const;  // "gain, SWR" or empty
};

Verdict Judge(const BandFigures& f, double gainAsked, const Criteria& c = {});

// The frequency table and the band summary, as `check` prints them.
std::string FormatReport(const Design& design, const Deck& deck, const std::vector<FrequencyResult>& results,
                         const BandFigures& figures, double gainAsked, const Verdict& verdict);

}  // namespace kvnec
