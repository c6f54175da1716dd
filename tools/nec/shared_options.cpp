/*
 * Declares options shared by several commands on a CLI11 command and turns the typed window inputs
 * into a design's Inputs. The Add functions bind the caller's variables by reference and CLI11
 * fills them while parsing, so the variables must outlive the parse and InputsOf belongs after it.
 */
#include "tools/nec/shared_options.h"

#include "tools/nec/options.h"

namespace kvnec::cli {

void AddDesignInputs(CLI::App& command, std::vector<std::string>& inputs, const std::string& gain)
{
    command
        .add_option("inputs", inputs,
            "the six window inputs: A (dipole radius, mm), RIN (Rвх, ohm), GAIN (" + gain +
                "), LAMBDA_MIN and LAMBDA_MAX (m), D (tube diameter, mm); \",\" or \".\"")
        ->expected(6)
        ->required()
        ->type_name("VALUE");
}

Inputs InputsOf(const std::vector<std::string>& a)
{
    // The order is that of the help text above; at() throws std::out_of_range on fewer than six
    // values.
    return {a.at(0), a.at(1), a.at(2), a.at(3), a.at(4), a.at(5)};
}

void AddGapCellsOption(CLI::App& command, int& gapCells)
{
    // The help quotes gapCells as it stands now, so the caller sets the default before this call.
    command
        .add_option("--gap-cells", gapCells,
            "mesh cells across the gap between the tubes (default " + std::to_string(gapCells) + ")")
        ->type_name("N")
        ->transform(WholeNumber(1));
}

void AddOpenSpaceOptions(CLI::App& command, fdtd::OpenSpace& space)
{
    // The callback runs only when the option is given, otherwise space.boundary keeps its value.
    // IsMember rejects other words first, so whatever is not "mur" here is "pml".
    command
        .add_option_function<std::string>(
            "--boundary",
            [&space](const std::string& kind) {
                space.boundary = kind == "mur" ? fdtd::Boundary::Mur : fdtd::Boundary::Pml;
            },
            "mur (MUR's first-order absorbing boundary) or pml (a matched layer of " + std::to_string(fdtd::kPmlCells) +
                " cells); default: the line MUR, a dipole or an antenna pml")
        ->type_name("KIND")
        ->check(CLI::IsMember({"mur", "pml"}));
    command
        .add_option("--clearance", space.clearanceWavelengths,
            "from the structure to the boundary, in wavelengths at the band's lowest frequency (default: "
            "the model's own)")
        ->type_name("WAVELENGTHS")
        ->transform(Positive());
}

std::vector<std::size_t> EveryNth(std::size_t count, std::size_t every)
{
    std::vector<std::size_t> picked;
    // every must be at least 1; with 0 the index would never advance.
    for (std::size_t i = 0; i < count; i += every)
        picked.push_back(i);
    return picked;
}

}  // namespace kvnec::cli
