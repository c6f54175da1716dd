// kvarnis-nec verify: designs of the table against the criteria.

#include <iostream>

#include "solver/report.h"
#include "solver/verify.h"
#include "tools/nec/options.h"

namespace kvnec::cli {

Command AddVerify(CLI::App& tool, VerifyOptions& o)
{
    CLI::App* c = tool.add_subcommand("verify",
        "Checks designs of the table against the criteria; exit status 3 when "
        "one fails.");
    AddTableOption(*c, o.table);
    c->add_flag("--full", o.full, "every block's ends and middle with three bands, both Rвх and three slendernesses");
    const std::string random = "--random";
    c->add_option(random, o.random, "N designs drawn evenly from the table's promise instead")
        ->type_name("N")
        ->transform(WholeNumber(1));
    c->add_option("--seed", o.seed,
         "the seed of " + random + " (default " + std::to_string(o.seed) + "; the same seed draws the same designs)")
        ->type_name("S")
        ->transform(WholeNumber(0));
    AddSolverOptions(*c, o.settings, o.run);
    return {c, [&o] { return RunVerify(o, std::cout, PrintedSeparator()); }};
}

}  // namespace kvnec::cli
