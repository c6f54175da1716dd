// kvarnis-nec: checks the program's designs with the NEC-2 solver nec2c,
// draws and exports what it finds, simulates saved .maa models, and
// calibrates the design table "datebase.txt" from such runs.
//
//   kvarnis-nec check A RIN GAIN LAMBDA_MIN LAMBDA_MAX D [options]
//   kvarnis-nec maa FILE [options]
//   kvarnis-nec range A LAMBDA_MIN LAMBDA_MAX [options]
//   kvarnis-nec calibrate [options]
//   kvarnis-nec verify [options]
//   kvarnis-nec fdtd-line [options]
//   kvarnis-nec fdtd-dipole [options]
//   kvarnis-nec fdtd A RIN GAIN LAMBDA_MIN LAMBDA_MAX D [options]
//
// Exit status (command/exit_status.h): 0 the criteria are met (maa: the model
// can be trusted), 1 an error, 2 bad usage, 3 the criteria are not met. See
// the man page kvarnis-nec(1). Each command, with its options, is a file of
// its own (check_command.cpp, ...).

#include <CLI/CLI.hpp>
#include <algorithm>
#include <exception>
#include <iostream>
#include <iterator>
#include <string>

#include "runner/program.h"
#include "tools/nec/options.h"

#ifndef KVNEC_VERSION
#define KVNEC_VERSION ""
#endif

using namespace kvnec::cli;

int main(int argc, char** argv)
{
    // Before any thread: a stop by signal ends the solvers and their folders.
    kvnec::StopSolversOnSignals();
    CLI::App app{"kvarnis-nec " KVNEC_VERSION ": checks the designs of Кварнис with the NEC-2 solver nec2c.\n"
                 "Exit status: 0 the criteria are met, 1 an error, 2 bad usage, 3 the criteria are not met.",
        "kvarnis-nec"};
    app.require_subcommand(1);
    app.set_version_flag("--version", KVNEC_VERSION);
    app.footer("Run 'kvarnis-nec COMMAND --help' for a command's options; see also kvarnis-nec(1).");

    CheckOptions check;
    RangeOptions range;
    MaaOptions maa;
    CalibrateCommandOptions calibrate;
    kvnec::VerifyOptions verify;
    FdtdLineOptions fdtdLine;
    FdtdOptions fdtd;
    FdtdDipoleOptions fdtdDipole;
    const Command commands[] = {AddCheck(app, check), AddRange(app, range), AddMaa(app, maa),
        AddCalibrate(app, calibrate), AddVerify(app, verify), AddFdtdLine(app, fdtdLine), AddFdtd(app, fdtd),
        AddFdtdDipole(app, fdtdDipole)};

    const bool known = argc < 2 || argv[1][0] == '-' ||
        std::any_of(
            std::begin(commands), std::end(commands), [&](const Command& c) { return c.app->get_name() == argv[1]; });
    if (!known) {
        std::string names;
        for (const Command& c : commands)
            names += (names.empty() ? "" : ", ") + c.app->get_name();
        std::cerr << "kvarnis-nec: unknown command '" << argv[1] << "' (commands: " << names << ")\n"
                  << "Run 'kvarnis-nec --help' for usage.\n";
        return kUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "kvarnis-nec: " << e.what() << "\n";
        const CLI::App* sub = nullptr;
        for (const Command& c : commands) {
            if (c.app->parsed())
                sub = c.app;
        }
        std::cerr << "Run 'kvarnis-nec " << (sub ? sub->get_name() + " " : std::string()) << "--help' for usage.\n";
        return kUsage;
    }
    const Command* chosen = nullptr;
    for (const Command& c : commands) {
        if (c.app->parsed())
            chosen = &c;
    }
    try {
        return chosen->run();
    } catch (const std::exception& e) {
        std::cerr << "kvarnis-nec: " << e.what() << "\n";
        return kError;
    }
}
