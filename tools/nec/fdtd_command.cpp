// kvarnis-nec fdtd: a design as it is built (the tubes, the arms on
// alternating tubes, the rear short, the feed's port) through openEMS, and
// the same design through nec2c's deck (thin wires and TL cards), compared
// frequency by frequency and over the band.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "calc/number_text.h"
#include "fullwave/fdtd.h"
#include "fullwave/fdtd_run.h"
#include "nec/criteria.h"
#include "nec/deck.h"
#include "nec/design.h"
#include "nec/report.h"
#include "nec/text_file.h"
#include "nec2c/evaluate.h"
#include "nec2c/run.h"
#include "nec2c/table_dir.h"
#include "tools/nec/options.h"
#include "tools/nec/shared_options.h"

namespace kvnec::cli {

namespace {

// openEMS's figures as a sweep of nec2c's shape: the impedance at every
// frequency, the far field at those it was computed at.
std::vector<FrequencyResult> AsSweep(const fdtd::FdtdResult& r)
{
    std::vector<FrequencyResult> sweep;
    for (const fdtd::PortPoint& p : r.points) {
        FrequencyResult f;
        f.mhz = p.mhz;
        f.zin = p.z;
        f.hasZin = true;
        // The match compares doubles exactly. It relies on the far field carrying the very
        // frequencies of the sweep, which Fdtd ensures on its side by copying them from the deck's
        // list; a recomputed or rounded value would find no partner.
        for (const fdtd::FarFieldPoint& ff : r.farField) {
            if (ff.mhz == p.mhz) {
                f.forwardDbi = ff.forwardDbi;
                f.backwardDbi = ff.backwardDbi;
                f.peakDbi = ff.peakDbi;
                // Radiated over accepted power takes the place of nec2c's average gain, so
                // Summarise forms the power check of both solvers from the same field.
                f.averageGain = ff.radiatedOverAccepted;
                // The flags are set only where a far field was found; the other frequencies carry
                // just their impedance.
                f.hasForward = f.hasBackward = f.hasAverage = true;
            }
        }
        sweep.push_back(f);
    }
    return sweep;
}

// The frequencies of a sweep that have a far field: every `every`-th, the
// far field's rows in their order.
std::vector<std::size_t> FarFieldIndices(std::size_t frequencies, int every)
{
    // The far-field request, the results file, the printed table and the band means all pick their
    // rows through this function, which is what makes row k mean the same frequency in each.
    // `every` must be at least 1: a negative value would turn into a huge step in the cast.
    return EveryNth(frequencies, static_cast<std::size_t>(every));
}

// Cuts a sweep down to the far-field rows, so that the gain and F/B of nec2c, which exist at more
// frequencies, are averaged over the same ones as those of openEMS.
std::vector<FrequencyResult> WithFarField(const std::vector<FrequencyResult>& sweep, int every)
{
    std::vector<FrequencyResult> out;
    for (std::size_t i : FarFieldIndices(sweep.size(), every))
        out.push_back(sweep[i]);
    return out;
}

// The run's figures, appended to the results file as one block as soon as
// the run ends: a comment line with the inputs and the run, then one line
// a frequency with a far field, numbers with the point.
void AppendResults(const std::filesystem::path& file, const std::vector<std::string>& inputs, const Design& design,
    const fdtd::FdtdResult& full, const std::vector<FrequencyResult>& nec, int every)
{
    const auto n = [](double v, int decimals) { return kv::FixedText(v, decimals); };
    // Append mode keeps the blocks of earlier runs, and binary mode keeps the line ends the same
    // on each platform.
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out << "# design";
    // The inputs are repeated as typed, apart from the separator: a typed 0,95 is written as 0.95,
    // like the other numbers of the block.
    for (const std::string& in : inputs)
        out << " " << kv::WithSeparator(in, '.');
    out << " | dipoles " << design.dipoles.size() << " | cells " << full.figures.cells << " | steps "
        << full.figures.stepsRun << " | seconds " << n(full.figures.seconds, 0) << " | decay "
        << kv::GeneralText(full.figures.decay, 2) << "\n"
        << "# mhz nec_r nec_x fdtd_r fdtd_x nec_gain fdtd_gain nec_fb fdtd_fb nec_power fdtd_power\n";
    const std::vector<std::size_t> picked = FarFieldIndices(nec.size(), every);
    for (std::size_t row = 0; row < picked.size(); ++row) {
        const std::size_t i = picked[row];
        const FrequencyResult& a = nec[i];
        // The sweep index i serves both solvers, because both were given deck.frequenciesMHz. This
        // needs one point for each frequency, in the same order.
        const fdtd::PortPoint& p = full.points[i];
        out << n(a.mhz, 3) << " " << n(a.zin.real(), 2) << " " << n(a.zin.imag(), 2) << " " << n(p.z.real(), 2) << " "
            << n(p.z.imag(), 2);
        // The far field is indexed by row, its position among the picked frequencies, and not by
        // i. Where it has no such row, the line ends after the impedances, with 5 of the 11
        // columns, so a reader of the file must accept short lines.
        if (row < full.farField.size()) {
            const fdtd::FarFieldPoint& f = full.farField[row];
            // F/B is the difference of two dBi values: 7 forward and -13 backward give 20 dB.
            out << " " << n(a.forwardDbi, 2) << " " << n(f.forwardDbi, 2) << " " << n(a.forwardDbi - a.backwardDbi, 2)
                << " " << n(f.forwardDbi - f.backwardDbi, 2) << " " << n(a.averageGain, 4) << " "
                << n(f.radiatedOverAccepted, 4);
        }
        out << "\n";
    }
    // The empty line separates this block from the one the next run appends.
    out << "\n";
    // A stream stays in its failed state, so this test after the last output also catches a file
    // that could not be opened.
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

// Builds one design and describes it twice, as an openEMS model and as a NEC deck, runs nec2c and
// then openEMS at the deck's frequencies, and prints the pairs and the band figures. With
// --write-only it stops once the files are written.
int Fdtd(const FdtdOptions& o)
{
    const char separator = PrintedSeparator();
    const auto fixed = [separator](
                           double v, int decimals) { return kv::FixedText(v, decimals, {.separator = separator}); };
    const auto column = [&](double v, int decimals, int width) { return kv::RightAligned(fixed(v, decimals), width); };
    const Inputs in = InputsOf(o.inputs);
    const TableDir table(o.table);
    const Design design = MakeDesign(in, table.dir);
    fdtd::Model model = fdtd::DesignModel(design, o.mesh, o.roundTrips, o.space);
    const SolverSettings settings;
    const Deck deck = WriteDeck(design, settings, "Kvarnis LPDA");
    std::vector<double> farMhz;
    // Copied from the deck's list and not computed anew, so that AsSweep can find them again by
    // exact comparison.
    for (std::size_t k : FarFieldIndices(deck.frequenciesMHz.size(), o.farFieldEvery))
        farMhz.push_back(deck.frequenciesMHz[k]);
    // Has to come before the --write-only branch, which dereferences model.farField to write
    // nf2ff's file.
    fdtd::AddFarField(model, farMhz);
    std::cout << design.dipoles.size() << " dipoles, " << fixed(model.band.lowMhz, 3) << " .. "
              << fixed(model.band.highMhz, 3) << " MHz: " << model.lines[0].size() << " x " << model.lines[1].size()
              << " x " << model.lines[2].size() << " lines, " << fdtd::CellCount(model) << " cells, at most "
              << model.timesteps << " steps; far field at " << farMhz.size() << " of " << deck.frequenciesMHz.size()
              << " frequencies\n";
    // Leaves before either solver starts; kMet here says no more than that the files were written.
    if (!o.writeOnly.empty()) {
        std::filesystem::create_directories(o.writeOnly);
        const std::string path = (o.writeOnly / "model.xml").string();
        WriteTextFile(path, fdtd::WriteXml(model));
        WriteTextFile((o.writeOnly / "nf2ff.xml").string(), fdtd::WriteNf2ffXml(*model.farField));
        WriteTextFile((o.writeOnly / "lpda.nec").string(), deck.text);
        std::cout << "openEMS model written to " << path
                  << " (run it there with: openEMS model.xml, then nf2ff nf2ff.xml), nec2c's deck to "
                  << (o.writeOnly / "lpda.nec").string() << "\n";
        return kMet;
    }
    // Tested before the solvers run, so that a results file that cannot be written does not cost a
    // whole simulation.
    if (!o.results.empty())
        CheckWritableName(o.results.string());
    std::cout.flush();

    // The nec2c sweep goes first: an exception from it ends the command before the openEMS run
    // begins. The --threads value serves here as the number of nec2c jobs.
    RunOptions necRun;
    necRun.jobs = o.threads;
    const std::vector<FrequencyResult> nec = RunSweep(deck, necRun);
    fdtd::FdtdRunOptions run;
    run.threads = o.threads;
    run.timeLimitSeconds = o.timeLimitSeconds;
    run.endAtDecay = o.endAtDecay;
    std::string kept;
    // The run gets a pointer to the local string, which must therefore live until RunOpenEms
    // returns. Without --keep it stays empty, and the line about kept files is left out at the
    // end.
    if (o.keep)
        run.keepDir = &kept;
    run.progress = TerminalProgress();
    // Given the same frequency list as nec2c, so that full.points[i] and nec[i] can be paired by
    // index below.
    const fdtd::FdtdResult full = fdtd::RunOpenEms(model, deck.frequenciesMHz, run);
    ClearProgress(run.progress);
    // Saved before the table and the band figures are worked out, so that trouble there cannot
    // lose the figures of a long run.
    if (!o.results.empty())
        AppendResults(o.results, o.inputs, design, full, nec, o.farFieldEvery);

    std::cout << "      MHz       nec2c, ohm        openEMS, ohm     SWR          gain, dBi      F/B, dB      "
                 "power check\n";
    const std::vector<std::size_t> picked = FarFieldIndices(nec.size(), o.farFieldEvery);
    // As in AppendResults, i indexes the sweeps and row the far field; mixing them up would print
    // the gain of another frequency.
    for (std::size_t row = 0; row < picked.size(); ++row) {
        const std::size_t i = picked[row];
        const FrequencyResult& t = nec[i];
        const fdtd::PortPoint& p = full.points[i];
        const auto z = [separator](std::complex<double> v) { return ImpedanceColumns(v, separator); };
        std::cout << "  " << column(t.mhz, 2, 8) << " " << z(t.zin) << "  " << z(p.z) << "  "
                  << column(Swr(t.zin, design.rin), 2, 5) << " " << column(p.swr, 2, 5);
        if (row < full.farField.size()) {
            const fdtd::FarFieldPoint& f = full.farField[row];
            std::cout << "  " << column(t.forwardDbi, 2, 6) << " " << column(f.forwardDbi, 2, 6) << "  "
                      << column(t.forwardDbi - t.backwardDbi, 1, 5) << " " << column(f.forwardDbi - f.backwardDbi, 1, 5)
                      << "  " << column(t.averageGain, 3, 5) << " " << column(f.radiatedOverAccepted, 3, 5);
        }
        std::cout << "\n";
    }
    // The band: SWR over every frequency, gain and F/B over those with a far
    // field, alike for both.
    const std::vector<FrequencyResult> wide = AsSweep(full);
    // The two summaries over the full sweeps supply SWR and notches, the two reduced ones gain,
    // F/B and power check. The gain of thinAll is printed as an extra figure, to show how far the
    // thinning moves nec2c's mean.
    const BandFigures thinAll = Summarise(nec, design.rin), wideAll = Summarise(wide, design.rin);
    const BandFigures thin = Summarise(WithFarField(nec, o.farFieldEvery), design.rin);
    const BandFigures fw = Summarise(WithFarField(wide, o.farFieldEvery), design.rin);
    // The gain difference is openEMS minus nec2c, so a plus sign means that openEMS finds more
    // gain: 7.10 against 7.00 dBi prints +0.10. swrShare is a fraction, hence the factor 100: 0.95
    // is printed as 95.0 %.
    std::cout << "  band-mean gain: nec2c " << fixed(thin.gainMean, 2) << " dBi, openEMS " << fixed(fw.gainMean, 2)
              << " dBi ("
              << kv::FixedText(fw.gainMean - thin.gainMean, 2, {.separator = separator, .sign = kv::SignStyle::Plus})
              << " dB); nec2c over all " << thinAll.count << " frequencies " << fixed(thinAll.gainMean, 2) << " dBi\n"
              << "  median F/B: nec2c " << fixed(thin.fbMedian, 1) << " dB, openEMS " << fixed(fw.fbMedian, 1)
              << " dB\n"
              << "  SWR <= " << fixed(thinAll.swrLimit, 1) << ": nec2c " << fixed(thinAll.swrShare * 100, 1)
              << " % of the band, openEMS " << fixed(wideAll.swrShare * 100, 1) << " %; largest "
              << fixed(thinAll.swrMax, 2) << " at " << fixed(thinAll.swrMaxMhz, 1) << " MHz and "
              << fixed(wideAll.swrMax, 2) << " at " << fixed(wideAll.swrMaxMhz, 1) << " MHz\n"
              << "  notches: nec2c " << FormatNotches(thinAll.notches, separator) << "; openEMS "
              << FormatNotches(wideAll.notches, separator) << "\n"
              << "  power check: nec2c " << fixed(thin.powerMin, 3) << " .. " << fixed(thin.powerMax, 3) << ", openEMS "
              << fixed(fw.powerMin, 3) << " .. " << fixed(fw.powerMax, 3) << "\n"
              << "  openEMS: " << full.figures.stepsRun << " steps in " << fixed(full.figures.seconds, 0)
              << " s, signals down to " << kv::GeneralText(full.figures.decay, 2, separator) << " of their peak\n";
    if (!kept.empty())
        std::cout << "  kept: " << kept << "\n";
    if (!o.results.empty())
        std::cout << "  results appended to " << o.results.string() << "\n";
    // The command compares without judging: however far the solvers are apart, a finished run
    // returns kMet.
    return kMet;
}

}  // namespace

// Declares the options on o and returns the command that reads it by reference, so o must outlive
// that command. The defaults in the help are taken from o before parsing; changing them in the
// options type changes the help as well.
Command AddFdtd(CLI::App& tool, FdtdOptions& o)
{
    CLI::App* c = tool.add_subcommand("fdtd",
        "Runs the design for the six inputs as it is built (tubes, arms on alternating tubes, rear short, "
        "the feed's port) through openEMS, and its NEC-2 deck through nec2c, and compares impedance, SWR, "
        "gain, F/B and the power checks over the band.");
    AddDesignInputs(*c, o.inputs, "dB");
    AddTableOption(*c, o.table);
    AddGapCellsOption(*c, o.mesh.gapCells);
    AddOpenSpaceOptions(*c, o.space);
    c->add_option("--far-field-every", o.farFieldEvery,
         "the far field at every N-th of the sweep's frequencies, both band ends included (default " +
             std::to_string(o.farFieldEvery) + ")")
        ->type_name("N")
        ->transform(WholeNumber(1));
    c->add_option("--round-trips", o.roundTrips,
         "how long openEMS runs after the pulse, in round trips along the boom (default " +
             std::to_string(o.roundTrips) + "; more when the port had not died down)")
        ->type_name("N")
        ->transform(WholeNumber(1));
    AddOpenEmsOptions(*c, o.threads, o.timeLimitSeconds, o.endAtDecay);
    c->add_option("--results", o.results, "append the run's figures to FILE as soon as it ends")->type_name("FILE");
    c->add_option(
         "--write-only", o.writeOnly, "write the openEMS model, nf2ff's file and nec2c's deck into DIR and run nothing")
        ->type_name("DIR");
    c->add_flag("--keep", o.keep, "keep openEMS's folder (model, probes, field dumps) under /tmp");
    return {c, [&o] { return Fdtd(o); }};
}

}  // namespace kvnec::cli
