// What the page's check cores (check_core.cpp, sheet_core.cpp) share: where
// the design table lies in the core's file system in memory, the six inputs
// of a request as the window orders them, a frequency's result as
// kvc_read answers it, and the memory a nec2c instance takes.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "nec/design.h"
#include "nec/printout.h"

namespace kvweb {

inline constexpr const char* kTableDir = "/kvarnis";

// a, Rвх, gain, lambda min, lambda max, d, as typed.
inline kvnec::Inputs InputsOf(const std::vector<std::string>& typed)
{
    if (typed.size() != 6)
        throw std::runtime_error("six inputs expected");
    kvnec::Inputs inputs;
    inputs.radius = typed[0];
    inputs.inputResistance = typed[1];
    inputs.gain = typed[2];
    inputs.lambdaMin = typed[3];
    inputs.lambdaMax = typed[4];
    inputs.tubeDiameter = typed[5];
    return inputs;
}

inline kvnec::FrequencyResult ResultOf(const nlohmann::json& j)
{
    kvnec::FrequencyResult r;
    r.mhz = j.at("mhz").get<double>();
    r.zin = {j.at("re").get<double>(), j.at("im").get<double>()};
    r.forwardDbi = j.at("forward").get<double>();
    r.backwardDbi = j.at("backward").get<double>();
    r.peakDbi = j.at("peak").get<double>();
    r.averageGain = j.at("average").get<double>();
    const nlohmann::json& has = j.at("has");
    r.hasZin = has.at(0).get<bool>();
    r.hasForward = has.at(1).get<bool>();
    r.hasBackward = has.at(2).get<bool>();
    r.hasAverage = has.at(3).get<bool>();
    return r;
}

// The memory one nec2c instance takes for a deck of `segments`: its n x n
// interaction matrix of complex numbers (16 bytes each) and a few MB more,
// as measured natively (nec/deck.h: 6.5 MB at 500 segments, 65.5 MB at
// 2000), and the 16 MB a WebAssembly instance starts with.
inline double RunBytes(int segments)
{
    const double n = segments;
    return 16.0 * n * n + 24.0 * (1 << 20);
}

}  // namespace kvweb
