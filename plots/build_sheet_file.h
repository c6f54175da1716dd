// The build sheet as a file: the antenna's drawing, the dipoles with their
// tubes, the cut list, the tubes and the design's tolerances, in Russian; as
// a PDF (A4) also a 1:1 drilling template of the tubes, tiled over pages
// with joining marks, for an antenna short enough to lay out on paper.
#pragma once

#include <string>

#include "nec/build_sheet.h"
#include "nec/design.h"

namespace kvnec {

enum class SheetFormat { Pdf, Svg };

// The drilling template: only up to this length of the tubes, mm.
inline constexpr double kTemplateMaxLengthMm = 2000;
// The length of tube each template page shows (A4 across, less its margins)
// and what the template adds at either end beyond dipoles 1 and N, mm.
inline constexpr double kTemplatePageSpanMm = 267;
inline constexpr double kTemplateEndMm = 10;

// The template's page count: 0 beyond kTemplateMaxLengthMm.
int TemplatePageCount(const AntennaGeometry& geometry);

// Writes the sheet to `path`, whole or not at all. Needs a running
// QGuiApplication (fonts); throws std::runtime_error without one or when the
// file cannot be written.
void WriteBuildSheet(const Design& design, const BuildSheet& sheet, const std::string& path, SheetFormat format);

}  // namespace kvnec
