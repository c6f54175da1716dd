// What two or more of kvarnis-nec's commands declare alike, declared once:
// the six window inputs (check, fdtd), --gap-cells of the tube pair (fdtd,
// fdtd-line), the boundary and clearance of openEMS's models (fdtd,
// fdtd-line, fdtd-dipole), and the every-N-th frequency a command reports on.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <string>
#include <vector>

#include "fullwave/fdtd.h"
#include "nec/design.h"

namespace kvnec::cli {

// The six window inputs A RIN GAIN LAMBDA_MIN LAMBDA_MAX D, as typed ("," or
// "."); `gain` is what GAIN means, in brackets: "dB" gives
// "GAIN (dB)".
void AddDesignInputs(CLI::App& command, std::vector<std::string>& inputs, const std::string& gain);

// The inputs AddDesignInputs read, as the design's Inputs.
Inputs InputsOf(const std::vector<std::string>& typed);

// --gap-cells: mesh cells across the clear gap between the tubes, at least 1.
void AddGapCellsOption(CLI::App& command, int& gapCells);

// --boundary mur|pml and --clearance WAVELENGTHS: where the model's space
// ends, when not where its kind puts it.
void AddOpenSpaceOptions(CLI::App& command, fdtd::OpenSpace& space);

// The indices 0, every, 2 every, ... below count: the frequencies of a sweep
// that a command reports on.  EveryNth(10, 4) -> {0, 4, 8}; EveryNth(9, 4) ->
// {0, 4, 8}; EveryNth(0, 4) -> {}.
std::vector<std::size_t> EveryNth(std::size_t count, std::size_t every);

}  // namespace kvnec::cli
