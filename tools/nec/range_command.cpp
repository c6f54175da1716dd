// kvarnis-nec range: the gains the program accepts for a dipole radius and a
// band, and whether the table's promise covers them.

#include <iostream>

#include "nec/report.h"
#include "table/range.h"
#include "tools/nec/options.h"

namespace kvnec::cli {

Command AddRange(CLI::App& tool, RangeOptions& o)
{
    CLI::App* c = tool.add_subcommand("range",
        "The gains the program accepts for this dipole radius and band, and "
        "whether the table's promise covers them.");
    c->add_option("inputs", o.inputs, "A (dipole radius, mm), LAMBDA_MIN and LAMBDA_MAX (m)")
        ->expected(3)
        ->required()
        ->type_name("VALUE");
    AddTableOption(*c, o.table);
    return {
        c, [&o] { return RunRange(o.inputs[0], o.inputs[1], o.inputs[2], o.table, std::cout, PrintedSeparator()); }};
}

}  // namespace kvnec::cli
