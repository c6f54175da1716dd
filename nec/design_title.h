// The design's title and the gain asked, as both programs take them from the
// six inputs: one form for the files other programs read, one for what a
// person reads on a chart or in a window.
//
// FileTitle: ASCII and the point, whatever the user typed, since a deck's CM
// card and a Touchstone comment are read by programs that know neither:
//   inputs 1 / 50 / 9,6 / 1 / 1.6 / 6 -> "Kvarnis LPDA a=1 Rin=50 G=9.6 lambda=1..1.6 d=6"
//   a saved model "yagi.maa", tau 0.88, 12 dipoles -> "Kvarnis LPDA yagi.maa tau=0.88 N=12"
// ShownTitle: the inputs as typed, in the reader's words and separator, with
// the design's tau (five significant digits) and its number of dipoles:
//   Russian, ',' -> "a 1 мм, Rвх 50 Ом, КУ 9,6 дБ, λ 1…1,6 м, d 6 мм: tau 0,8467, N 12"
//   English, '.' -> "a 1 mm, Rвх 50 ohm, gain 9.6 dB, λ 1…1.6 m, d 6 mm: tau 0.8467, N 12"
//   English, '.', the gain field taken as tau ->
//                   "a 1 mm, Rвх 50 ohm, tau 0.85, λ 1…1.6 m, d 6 mm: N 12"
//   a saved model -> "yagi.maa: tau 0,88, N 12"
// GainAsked: the gain field read as the calculate command reads it, either
// separator: "9,6" -> 9.6; none when the field carries tau.
#pragma once

#include <optional>
#include <string>

#include "nec/design.h"

namespace kvnec {

enum class TitleWords { English, Russian };

// What the gain field holds: the gain asked (dB), or, for a check by tau,
// the tau wanted.
enum class GainField { Gain, Tau };

std::string FileTitle(const Inputs& typed);
std::string FileTitle(const std::string& modelName, const Design& design);

std::string ShownTitle(
    const Inputs& typed, const Design& design, TitleWords words, char separator, GainField gain = GainField::Gain);
std::string ShownTitle(const std::string& modelName, const Design& design, char separator);

std::optional<double> GainAsked(const Inputs& typed, GainField gain = GainField::Gain);

}  // namespace kvnec
