// DejaVu Sans's measures, for laying out texts without a font engine: the
// build sheet's and the drawing's layout (nec/sheet_layout.h) measures its
// labels with them, and both front ends draw with that font.
#pragma once

#include <string_view>

namespace kvnec {

// The font's ascent and descent (hhea: 1901 and 483 of 2048), in ems.
inline constexpr double kDejaVuAscent = 1901.0 / 2048;
inline constexpr double kDejaVuDescent = 483.0 / 2048;

// The advance of a UTF-8 text at an em of `size`: the sum of its letters'
// advances, without kerning; exact for Latin and Cyrillic letters, the
// digits' width for any other character.
double DejaVuSansWidth(std::string_view text, double size);

}  // namespace kvnec
