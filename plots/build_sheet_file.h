// The build sheet as a file: the pages of nec/sheet_layout.h painted with
// Qt, as a PDF (A4, the drilling template after the sheet) or as an SVG (one
// page as tall as the tables need).
#pragma once

#include <string>

#include "nec/build_sheet.h"
#include "nec/design.h"
#include "nec/sheet_layout.h"

namespace kvnec {

enum class SheetFormat { Pdf, Svg };

// Writes the sheet to `path`, whole or not at all. Needs a running
// QGuiApplication (fonts); throws std::runtime_error without one or when the
// file cannot be written.
void WriteBuildSheet(const Design& design, const BuildSheet& sheet, const std::string& path, SheetFormat format);

}  // namespace kvnec
