// kvarnis-nec maa: a saved MMANA model simulated as it stands, with the
// thin-wire doubts that make its figures not the antenna's.

#include <iostream>
#include <optional>
#include <string>

#include "calc/number_text.h"
#include "nec/criteria.h"
#include "nec/deck.h"
#include "nec/design.h"
#include "nec/maa.h"
#include "nec/report.h"
#include "nec/text_file.h"
#include "nec2c/evaluate.h"
#include "nec2c/run.h"
#include "tools/nec/options.h"

namespace kvnec::cli {

namespace {

// Parses the saved model, derives a design from it, and simulates a deck written from both. The
// exit status depends only on the thin-wire doubts: the verdict on the figures goes into the
// report and does not change what is returned.
int Maa(const MaaOptions& o)
{
    const SolverSettings& settings = o.settings;
    const std::string file = o.file.string();
    // The read is given a size limit and a name for the file's role. Everything after this line
    // works on the parsed model, not on the file.
    const MaaModel model = ParseMaa(ReadTextFile(file, kMaaLargestBytes, "the model"));
    const Design design = DesignOfSavedModel(model);
    const Deck deck = WriteMaaDeck(model, design, settings);
    const char separator = PrintedSeparator();
    const auto general = [separator](double v) { return kv::GeneralText(v, 6, separator); };
    const auto fixed = [separator](
                           double v, int decimals) { return kv::FixedText(v, decimals, {.separator = separator}); };
    std::cout << "model: " << file << ": " << model.wires.size() << " wires, " << general(model.mhz)
              << " MHz, source on wire " << model.sourceWire << ", reference " << general(model.referenceOhm)
              << " ohm\n";
    std::cout << "read as: " << design.dipoles.size() << " dipoles of radius " << general(design.radiusMm)
              << " mm, tau " << fixed(design.tauShown, 5) << ", lambda " << general(design.lambdaMin) << " .. "
              << general(design.lambdaMax) << " m, line of tubes d " << general(design.tubeMm) << " mm at D "
              << general(design.spacingMm) << " mm (D/d " << fixed(design.spacingMm / design.tubeMm, 2) << ")\n";
    std::cout << "simulated as it stands (thin wires, free space, " << deck.totalSegments << " segments, "
              << settings.frequencies << " frequencies over the band)\n";
    // Shows what was read before the solver starts, since the simulation can take a while and
    // prints nothing here until it is done.
    std::cout.flush();
    std::string kept;
    const RunOptions& run = o.run;
    // With --keep the whole deck goes to RunNec in one call, which reports the folder through
    // `kept`. Of the run options only the time limit is handed over there, so --jobs has no effect
    // on such a run. Without --keep, RunSweep gets all the run options and `kept` stays empty.
    const auto results = o.keep ? RunNec(deck.text, "", &kept, run.timeLimitSeconds) : RunSweep(deck, run);
    const BandFigures f = Summarise(results, design.rin);
    const Verdict v = Judge(f, std::nullopt);
    std::cout << FormatReport(design, deck, results, f, std::nullopt, v, separator);
    if (!kept.empty())
        std::cout << "deck and nec2c output kept in " << kept << "\n";
    // The doubts are drawn from the results as well as from the model and deck, so this can only
    // follow the simulation. The report is already printed by then, which is why the warning
    // speaks of the figures above.
    const auto doubts = ThinWireDoubts(model, deck, results, separator);
    if (doubts.empty()) {
        std::cout << "the model lies within what a thin-wire solver can trust\n";
        return kMet;
    }
    std::cout << "\nWARNING: this model is outside what a thin-wire solver can trust; its figures above are not "
                 "the antenna's:\n";
    for (const auto& d : doubts)
        std::cout << "  - " << d << "\n";
    // The arguments follow the order of the check command: A, RIN, GAIN, LAMBDA_MIN, LAMBDA_MAX,
    // D. The third is a tau here, so --tau has to stay at the end, or check would take the number
    // for a gain. The numbers may carry a decimal comma, because the tool reads either separator.
    std::cout << "The same design, with the line modelled as the transmission line it is:\n"
              << "  kvarnis-nec check " << general(design.radiusMm) << " " << general(design.rin) << " "
              << fixed(design.tauShown, 5) << " " << general(design.lambdaMin) << " " << general(design.lambdaMax)
              << " " << general(design.tubeMm) << " --tau\n";
    return kNotMet;
}

}  // namespace

Command AddMaa(CLI::App& tool, MaaOptions& o)
{
    CLI::App* c = tool.add_subcommand("maa",
        "Reads a saved MMANA model (.maa) as it stands, simulates it as a thin-wire "
        "model and reports its figures and power check; exit status 3 when the model "
        "is outside what a thin-wire solver can trust.");
    // As the file is required, CLI11 refuses a command line without it during parsing, and main
    // returns kUsage before Maa is ever called.
    c->add_option("file", o.file, "the .maa file")->required()->type_name("FILE");
    // `refines` keeps its default of false, so this command has no --even option and its
    // `run.refine` is left as RunOptions sets it.
    AddSolverOptions(*c, o.settings, o.run);
    c->add_flag("--keep", o.keep, "keep the deck and nec2c's output in a folder under /tmp");
    // Holds `o` by reference, so the options object has to live until the command has run.
    return {c, [&o] { return Maa(o); }};
}

}  // namespace kvnec::cli
