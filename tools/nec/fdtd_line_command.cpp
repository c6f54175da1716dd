// kvarnis-nec fdtd-line: the line impedance of two round tubes measured with
// openEMS against the formula 120 acosh(D / d) the designs are made with.

#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>

#include "calc/antenna_formulas.h"
#include "calc/number_text.h"
#include "fullwave/fdtd.h"
#include "fullwave/fdtd_run.h"
#include "nec/report.h"
#include "nec/text_file.h"
#include "tools/nec/options.h"
#include "tools/nec/shared_options.h"

namespace kvnec::cli {

namespace {

// Works through the ratios one at a time: it builds a tube pair and its model, prints the model's
// size, then either writes the XML or runs openEMS and fits a line to the result. One ratio beyond
// the tolerance makes the whole command return kNotMet, yet the ratios after it still run. An
// exception ends the loop at once and reaches main, which returns kError.
int FdtdLine(const FdtdLineOptions& o)
{
    const char separator = PrintedSeparator();
    const auto fixed = [separator](
                           double v, int decimals) { return kv::FixedText(v, decimals, {.separator = separator}); };
    // Only a finished measurement can clear this. With --write-only each pass leaves the loop body
    // before the test, so the command returns kMet without having compared anything.
    bool within = true;
    // Done before the loop because the models are written straight into this folder. A folder that
    // already exists is left as it is; one that cannot be made throws before the first model is
    // built.
    if (!o.writeOnly.empty())
        std::filesystem::create_directories(o.writeOnly);
    for (double ratio : o.ratios) {
        fdtd::TubePair pair;
        pair.tubeMm = o.tubeMm;
        // The ratio sets D and the diameter stays fixed: with d = 20 mm, a ratio of 1.1 gives D =
        // 22 mm and leaves a gap of 2 mm between the tubes. The formula then gives 120 acosh(1.1),
        // about 53.2 ohm.
        pair.spacingMm = ratio * o.tubeMm;
        pair.lengthMm = o.lengthMm;
        pair.portOhm = o.portOhm;
        pair.loadOhm = o.loadOhm;
        const fdtd::Band band = fdtd::TubePairBand(pair);
        const fdtd::Model model = fdtd::TubePairModel(pair, band, o.mesh, o.space);
        const double formula = kv::formulas::LineImpedance(pair.spacingMm, pair.tubeMm);
        std::cout << "D/d " << fixed(ratio, 3) << ": tubes d " << fixed(pair.tubeMm, 1) << " mm at D "
                  << fixed(pair.spacingMm, 2) << " mm, " << fixed(pair.lengthMm, 0) << " mm long; "
                  << fdtd::CellCount(model) << " cells, at most " << model.timesteps << " steps, "
                  << fixed(band.lowMhz, 1) << " .. " << fixed(band.highMhz, 1) << " MHz\n";
        if (!o.writeOnly.empty()) {
            // The number in the file name is formatted without the separator option, so the name
            // does not follow the separator chosen for the printed lines.
            const std::string path = (o.writeOnly / ("tube-pair-" + kv::FixedText(ratio, 3) + ".xml")).string();
            WriteTextFile(path, fdtd::WriteXml(model));
            std::cout << "  written: " << path << "\n";
            continue;
        }
        // The run may last up to the time limit, so the model's line is pushed out first. Progress
        // goes to standard error, which does not flush this text when standard output is
        // redirected.
        std::cout.flush();
        fdtd::FdtdRunOptions run;
        run.threads = o.threads;
        run.timeLimitSeconds = o.timeLimitSeconds;
        run.endAtDecay = o.endAtDecay;
        run.progress = TerminalProgress();
        std::string kept;
        // The pointer is the switch as well as the place for the answer: unless it is set here,
        // `kept` stays empty and the last message of the pass is skipped. `kept` belongs to the
        // loop body, so each ratio starts with an empty path.
        if (o.keep)
            run.keepDir = &kept;
        const fdtd::FdtdResult r = fdtd::RunOpenEms(model, fdtd::BandFrequencies(band, 101), run);
        // Must come before the results are printed, or they would start on the row where the last
        // step count still stands.
        ClearProgress(run.progress);
        // The load and length must be those the model was built with, so both come from `pair` and
        // not from a second copy.
        const fdtd::LineFit fit = fdtd::FitLine(r.points, pair.loadOhm, pair.lengthMm);
        // The deviation is signed and in percent: 55.0 ohm measured against 53.2 gives about +3.4,
        // which is within the default tolerance of 5. The sign is for the printed line; the test
        // takes the magnitude.
        const double off = (fit.z0 / formula - 1) * 100;
        // A fit that yields NaN fails this comparison and so counts as not met. Once false,
        // `within` stays false whatever later ratios give.
        within = within && std::fabs(off) <= o.tolerancePercent;
        std::cout << "  Z0 measured " << fixed(fit.z0, 1) << " ohm, formula " << fixed(formula, 1) << " ohm ("
                  << kv::FixedText(off, 1, {.separator = separator, .sign = kv::SignStyle::Plus}) << " %); "
                  << "electrical length " << fixed(fit.lengthMm, 1) << " mm, ends " << fixed(fit.ends.seriesNh, 2)
                  << " nH and " << fixed(fit.ends.shuntPf, 2) << " pF, misfit " << fixed(fit.rms * 100, 1) << " %\n"
                  << "  " << r.figures.stepsRun << " steps in " << fixed(r.figures.seconds, 1) << " s, signals down to "
                  << kv::GeneralText(r.figures.decay, 2, separator) << " of their peak\n";
        if (!kept.empty())
            std::cout << "  model and probes kept in " << kept << "\n";
    }
    return within ? kMet : kNotMet;
}

}  // namespace

Command AddFdtdLine(CLI::App& tool, FdtdLineOptions& o)
{
    CLI::App* c = tool.add_subcommand("fdtd-line",
        "Measures the line impedance of two round tubes with openEMS (FDTD) and compares it with "
        "120 acosh(D/d); exit status 3 when one is off by more than the tolerance.");
    // The defaults in the help texts are read from `o` while the options are being declared,
    // before parsing, so they show the initial values of the fields.
    c->add_option("--d", o.tubeMm, "tube diameter, mm (default " + kv::ShortestText(o.tubeMm) + ")")
        ->type_name("MM")
        ->transform(Positive());
    // This default is written out by hand, unlike the others, and has to be changed together with
    // the initialiser of `ratios` in FdtdLineOptions.
    c->add_option("--ratio", o.ratios, "D/d, one or more (default 1.1 1.2 1.4)")->type_name("R")->transform(Positive());
    c->add_option("--length", o.lengthMm, "length of the tubes, mm (default " + kv::ShortestText(o.lengthMm) + ")")
        ->type_name("MM")
        ->transform(Positive());
    c->add_option("--port", o.portOhm, "port resistance, ohm (default " + kv::ShortestText(o.portOhm) + ")")
        ->type_name("OHM")
        ->transform(Positive());
    c->add_option(
         "--load", o.loadOhm, "load resistance at the far end, ohm (default " + kv::ShortestText(o.loadOhm) + ")")
        ->type_name("OHM")
        ->transform(Positive());
    AddGapCellsOption(*c, o.mesh.gapCells);
    AddOpenSpaceOptions(*c, o.space);
    c->add_option("--tolerance", o.tolerancePercent,
         "how far Z0 may be off the formula, % (default " + kv::ShortestText(o.tolerancePercent) + ")")
        ->type_name("PERCENT")
        ->transform(Positive());
    AddOpenEmsOptions(*c, o.threads, o.timeLimitSeconds, o.endAtDecay);
    c->add_option("--write-only", o.writeOnly, "write the openEMS models into DIR and run nothing")->type_name("DIR");
    c->add_flag("--keep", o.keep, "keep each run's model, log and probes in a folder under /tmp");
    // The lambda holds a reference to `o`, so it sees the values that parsing stores there after
    // this function has returned.
    return {c, [&o] { return FdtdLine(o); }};
}

}  // namespace kvnec::cli
