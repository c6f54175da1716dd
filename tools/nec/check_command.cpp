// kvarnis-nec check: the design of the six window inputs, simulated with
// nec2c and judged against the criteria; plots and exports on request.

#include <algorithm>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/number_text.h"
#include "calc/numbers.h"
#include "nec/criteria.h"
#include "nec/deck.h"
#include "nec/design.h"
#include "nec/design_title.h"
#include "nec/export.h"
#include "nec/pattern.h"
#include "nec/report.h"
#include "nec/table.h"
#include "nec2c/evaluate.h"
#include "nec2c/run.h"
#include "nec2c/table_dir.h"
#include "plots/plots.h"
#include "tools/nec/options.h"
#include "tools/nec/shared_options.h"

namespace kvnec::cli {

namespace {

// The options named again in the help.
const std::string kDeck = "--deck", kCsv = "--csv", kJson = "--json", kS1p = "--s1p", kPlot = "--plot", kPng = "--png",
                  kTau = "--tau";

// --csv, --json, --s1p and --plot of a finished sweep.
void WriteOutputs(const CheckOptions& o, const Design& design, const Inputs& typed, const std::vector<SweepRow>& rows,
    const BandFigures& f, const Verdict& v, const std::string& deckTitle, const std::string& title,
    std::optional<double> gainAsked, char separator)
{
    // An empty path means the option was not given, so each of the four exports is skipped or
    // written independently of the others. The line on the screen follows the write, so an
    // exception from WriteTextFile leaves no message claiming a file.
    if (!o.csv.empty()) {
        WriteTextFile(o.csv.string(), SweepCsv(rows));
        std::cout << "sweep written to " << o.csv.string() << "\n";
    }
    if (!o.json.empty()) {
        WriteTextFile(o.json.string(), SweepJson(design, typed, gainAsked, rows, f, v));
        std::cout << "sweep written to " << o.json.string() << "\n";
    }
    // The reflection refers to design.rin, the resistance Check also passes to Summarise, so the
    // file and the report describe the same mismatch. This export takes deckTitle and the plots
    // take title; both are strings, so swapping them in the call would still compile.
    if (!o.s1p.empty()) {
        WriteTextFile(o.s1p.string(), TouchstoneS1p(rows, design.rin, deckTitle));
        std::cout << "input reflection written to " << o.s1p.string() << "\n";
    }
    if (!o.plot.empty()) {
        PlotInput in;
        in.title = title;
        in.referenceOhm = design.rin;
        in.rows = rows;
        in.gainAsked = gainAsked;
        in.gainMean = f.gainMean;
        in.notches = f.notches;
        in.separator = separator;  // as the title's numbers
        // The patterns need solver runs of their own beyond the sweep, so they are computed inside
        // this branch, and a check without --plot does not wait for them.
        in.patterns = RunPatterns(design, o.settings, PatternFrequencies(design), o.run.timeLimitSeconds);
        // The loop walks over the addresses of the two vectors, and the comparison with
        // &in.patterns.ePlane below picks the letter E or H. Looping over copies would break that
        // comparison.
        for (const auto* cuts : {&in.patterns.ePlane, &in.patterns.hPlane}) {
            for (const PatternCut& c : *cuts) {
                std::cout << (cuts == &in.patterns.ePlane ? "E" : "H") << "-plane beamwidth at "
                          << kv::FixedText(c.mhz, 3, {.separator = separator}) << " MHz: "
                          << (c.beamwidthDeg > 0 ? kv::FixedText(c.beamwidthDeg, 0, {.separator = separator}) + " deg"
                                                 : std::string("no -3 dB lobe"))
                          << "\n";
            }
        }
        // Shows the beamwidths before the drawing starts.
        std::cout.flush();
        const auto files = WritePlots(in, o.plot.string(), o.png ? PlotFormat::Png : PlotFormat::Svg);
        for (const auto& file : files)
            std::cout << "plot written to " << file << "\n";
    }
}

// Prepares everything that can be refused early (inputs, design, deck, file names), then runs the
// solver, judges, prints the report and writes the exports. The exports are written whether or not
// the criteria are met; the verdict decides just the exit status.
int Check(const CheckOptions& o)
{
    // The flag has to act in several places together: the table used for the design, the label and
    // unit of the printed input, and the GainField that tells the judgement and the plot title
    // what the number means.
    const bool byTau = o.tau;
    // With --tau the gain field carries tau: every block of this table gives tau = G.
    const TableDir table = byTau ? TableDir::WithLines(SweepTableLines()) : TableDir(o.table);
    const std::string tableFile = byTau ? "(tau given as the gain)" : o.table;
    const Inputs in = InputsOf(o.inputs);
    const Design design = MakeDesign(in, table.dir);
    const std::string title = FileTitle(in);
    // This text is what nec2c simulates. The --deck file is a second text, made from the same
    // design, settings and title but with DeckUse::Viewer, so a change to one call usually belongs
    // in the other.
    const Deck deck = WriteDeck(design, o.settings, title);
    // The names are checked before the sweep, so that an unusable one ends the command before
    // solver time is spent. value_or turns an unset --deck into an empty path, which the test
    // below skips like the other options not given.
    for (const auto& name : {o.csv, o.json, o.s1p, o.deck.value_or(std::filesystem::path())}) {
        if (!name.empty())
            CheckWritableName(name.string());
    }
    // Written before the simulation, so the deck is there to open even when the solver fails. Its
    // message waits until after the report.
    if (o.deck) {
        WriteTextFile(o.deck->string(), WriteDeck(design, o.settings, title, DeckUse::Viewer).text);
    }
    // What a person reads: the inputs too with the user's separator.
    const char separator = PrintedSeparator();
    const auto typed = [separator](const std::string& text) { return kv::WithSeparator(text, separator); };
    std::cout << "table: " << tableFile << "\n";
    std::cout << "inputs: a " << typed(in.radius) << " mm, Rвх " << typed(in.inputResistance) << " ohm, "
              << (byTau ? "tau " : "gain ") << typed(in.gain) << (byTau ? "" : " dB") << ", lambda "
              << typed(in.lambdaMin) << " .. " << typed(in.lambdaMax) << " m, d " << typed(in.tubeDiameter) << " mm\n";
    // Without the flush the table and input lines could stay in the buffer while the solver runs.
    std::cout.flush();
    // --keep runs the sweep as one nec2c run, so that one folder holds it.
    std::string kept;
    SweepOutcome sweep;
    if (o.keep) {
        sweep.results = RunNec(deck.text, "", &kept, o.run.timeLimitSeconds);
        // RefineSweep works on the results of the run just made and can leave its failure as text
        // in sweep.error. That text becomes an exception here, so an incomplete sweep is not
        // judged.
        if (o.run.refine)
            RefineSweep(deck, sweep, o.run.jobs, o.run.timeLimitSeconds, nullptr);
        if (!sweep.error.empty())
            throw std::runtime_error(sweep.error);
    } else {
        sweep.results = RunSweep(deck, o.run);
    }
    const std::vector<FrequencyResult>& results = sweep.results;
    const BandFigures f = Summarise(results, design.rin);
    const GainField field = byTau ? GainField::Tau : GainField::Gain;
    // With --tau the typed number is a tau and must not be held against a gain in dB; the field
    // tells GainAsked which it is. The same optional then goes to the verdict, the report, the
    // JSON and the plots, so they agree on whether a gain was asked.
    const std::optional<double> asked = GainAsked(in, field);
    const Verdict v = Judge(f, asked);
    std::cout << FormatReport(design, deck, results, f, asked, v, separator);
    if (!kept.empty())
        std::cout << "deck and nec2c output kept in " << kept << "\n";
    if (o.deck)
        std::cout << "deck written to " << o.deck->string() << "\n";
    const std::string plotTitle = ShownTitle(in, design, TitleWords::English, separator, field);
    WriteOutputs(o, design, in, SweepRows(deck, results, design.rin), f, v, title, plotTitle, asked, separator);
    return v.All() ? kMet : kNotMet;
}

}  // namespace

// Parsing fills o, and the returned command reads it later through a reference. The caller must
// therefore keep o alive until the command has run.
Command AddCheck(CLI::App& tool, CheckOptions& o)
{
    CLI::App* c = tool.add_subcommand("check",
        "Makes the design for the six inputs of the window, simulates it with "
        "nec2c and reports gain, F/B, input impedance, SWR and the power check "
        "against the criteria; plots and exports on request.");
    AddDesignInputs(*c, o.inputs, "dB; with --tau the tau wanted");
    AddTableOption(*c, o.table);
    AddSolverOptions(*c, o.settings, o.run, true);
    c->add_flag(kTau, o.tau, "take GAIN as the tau wanted (no table; the gain criterion is then void)");
    c->add_flag("--keep", o.keep, "keep the solver's deck lpda.nec and nec2c's output in a folder under /tmp");
    c->add_option(kPlot, o.plot, "draw SWR and impedance, gain and F/B, and the E- and H-plane patterns into DIR (SVG)")
        ->type_name("DIR");
    c->add_flag(kPng, o.png, "draw the plots as PNG instead of SVG");
    c->add_option(kDeck, o.deck, "write the model as an NEC-2 deck that nec2c and xnec2c open as it is")
        ->type_name("FILE");
    c->add_option(kCsv, o.csv, "write the sweep as CSV: f_MHz,gain_dBi,FB_dB,R_ohm,X_ohm,SWR,power")->type_name("FILE");
    c->add_option(kJson, o.json, "write the inputs, the design with its dipoles, the sweep and the verdict as JSON")
        ->type_name("FILE");
    c->add_option(kS1p, o.s1p, "write the input reflection as a Touchstone file against Rвх")->type_name("FILE");
    c->footer("An export (" + kDeck + ", " + kCsv + ", " + kJson + ", " + kS1p + ", the files of " + kPlot +
        ") replaces a file of that name, once it is written whole; a folder, FIFO or device of that name is "
        "refused. The exports write numbers with the point; what is printed, with the locale's decimal separator.");
    return {c, [&o] { return Check(o); }};
}

}  // namespace kvnec::cli
