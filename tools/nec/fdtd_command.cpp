// kvarnis-nec fdtd: the openEMS model of a design as it is built (tubes,
// arms on alternating tubes, rear short, the feed's port), written for a
// person to inspect; whole-antenna runs are not made yet.

#include <filesystem>
#include <iostream>
#include <string>

#include "calc/number_text.h"
#include "solver/design.h"
#include "solver/fdtd.h"
#include "solver/report.h"
#include "solver/table_dir.h"
#include "solver/text_file.h"
#include "tools/nec/options.h"

namespace kvnec::cli {

namespace {

int Fdtd(const FdtdOptions& o)
{
    const char separator = PrintedSeparator();
    const std::vector<std::string>& a = o.inputs;
    const Inputs in{a[0], a[1], a[2], a[3], a[4], a[5]};
    const TableDir table(o.table);
    const Design design = MakeDesign(in, table.dir);
    const fdtd::Model model = fdtd::DesignModel(design, o.mesh);
    std::filesystem::create_directories(o.writeOnly);
    const std::string path = (o.writeOnly / "model.xml").string();
    WriteTextFile(path, fdtd::WriteXml(model));
    std::cout << design.dipoles.size() << " dipoles, " << kv::FixedText(model.band.lowMhz, 3, {.separator = separator})
              << " .. " << kv::FixedText(model.band.highMhz, 3, {.separator = separator}) << " MHz: "
              << model.lines[0].size() << " x " << model.lines[1].size() << " x " << model.lines[2].size()
              << " lines, " << fdtd::CellCount(model) << " cells, at most " << model.timesteps << " steps\n"
              << "openEMS model written to " << path << " (run it there with: openEMS model.xml)\n";
    return kMet;
}

}  // namespace

Command AddFdtd(CLI::App& tool, FdtdOptions& o)
{
    CLI::App* c = tool.add_subcommand("fdtd",
        "Writes the openEMS (FDTD) model of the design for the six inputs: the tubes, the arms on "
        "alternating tubes, the rear short and the feed's port, on a graded mesh.");
    c->add_option("inputs", o.inputs,
         "the six window inputs: A (dipole radius, mm), RIN (Rвх, ohm), GAIN (dB), LAMBDA_MIN and "
         "LAMBDA_MAX (m), D (tube diameter, mm); \",\" or \".\"")
        ->expected(6)
        ->required()
        ->type_name("VALUE");
    AddTableOption(*c, o.table);
    c->add_option("--gap-cells", o.mesh.gapCells,
         "mesh cells across the gap between the tubes (default " + std::to_string(o.mesh.gapCells) + ")")
        ->type_name("N")
        ->transform(WholeNumber(1));
    c->add_option("--write-only", o.writeOnly, "the folder the model is written into, as model.xml")
        ->type_name("DIR")
        ->required();
    return {c, [&o] { return Fdtd(o); }};
}

}  // namespace kvnec::cli
