// kvarnis-nec fdtd-dipole: one straight wire dipole, centre-fed, through
// both solvers: nec2c with the deck the designs' dipoles are written with,
// openEMS with the wire resolved. Where a thin-wire model is valid the two
// must agree on the dipole's first resonance and its resistance there.

#include <cmath>
#include <filesystem>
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
#include "nec2c/run.h"
#include "tools/nec/options.h"
#include "tools/nec/shared_options.h"

namespace kvnec::cli {

namespace {

// Sets both the spacing of the printed rows and the number of frequencies at which the gains are
// compared, so a larger value also makes the gain test coarser.
constexpr std::size_t kRowEvery = 10;

// The dipole as a design of one element, so that nec2c gets the very cards
// (segments, wire, source, sweep, pattern) an antenna's dipoles get.
Design OneDipole(const fdtd::WireDipole& d, const fdtd::Band& band)
{
    Design design;
    design.radiusMm = d.radiusMm;
    // The port resistance stands in for the design's input resistance, so both solvers refer to
    // the same ohms.
    design.rin = d.portOhm;
    // Wavelength falls as frequency rises, so the upper band end gives the shortest wavelength:
    // about 1 m at 300 MHz, 2 m at 150 MHz.
    design.lambdaMin = kSpeedOfLight / band.highMhz;
    design.lambdaMax = kSpeedOfLight / band.lowMhz;
    // The element's length is wanted in metres and the option is in millimetres: 500 mm becomes
    // 0.5. The radius above stays in millimetres.
    design.dipoles = {{d.halfLengthMm / 1000, 0}};
    return design;
}

// Brings nec2c's results into the form of openEMS's points, so that one resonance search serves
// both. The last member is filled with 0, so these points are of use for frequency and impedance
// only.
std::vector<fdtd::PortPoint> NecPoints(const std::vector<FrequencyResult>& results)
{
    std::vector<fdtd::PortPoint> points;
    for (const FrequencyResult& r : results)
        points.push_back({r.mhz, r.zin, 0});
    return points;
}

// Runs the same dipole through both solvers over one band, prints them side by side and then
// judges the differences. kNotMet comes back when a resonance is missing, a tolerance is exceeded
// or a power check is out of range.
int FdtdDipole(const FdtdDipoleOptions& o)
{
    const char separator = PrintedSeparator();
    const auto fixed = [separator](
                           double v, int decimals) { return kv::FixedText(v, decimals, {.separator = separator}); };
    const auto percent = [separator](double v) {
        return kv::FixedText(v, 1, {.separator = separator, .sign = kv::SignStyle::Plus}) + " %";
    };
    const auto impedance = [separator](std::complex<double> z) { return ImpedanceColumns(z, separator); };
    const fdtd::WireDipole& d = o.dipole;
    // The band follows from the dipole's own data and feeds both the model and the deck, so the
    // two solvers search the same range for the resonance.
    const fdtd::Band band = fdtd::DipoleBand(d);
    fdtd::Model model = fdtd::DipoleModel(d, band, {}, o.space);
    SolverSettings settings;
    const Deck deck = WriteDipoleDeck(OneDipole(d, band), settings);
    // The far field at every tenth of the sweep's frequencies, the rows the
    // table below prints.
    const std::vector<std::size_t> rows = EveryNth(deck.frequenciesMHz.size(), kRowEvery);
    std::vector<double> farMhz;
    for (std::size_t k : rows)
        farMhz.push_back(deck.frequenciesMHz[k]);
    fdtd::AddFarField(model, farMhz);
    // Segment length over the whole dipole, both arms: 500 mm arms in 50 segments give 20 mm,
    // which at a radius of 2 mm prints as 10.0 radii. The ratio is shown because a thin-wire model
    // needs segments that are long against the radius.
    const double segment = 2 * d.halfLengthMm / deck.totalSegments;
    std::cout << "dipole: l " << fixed(d.halfLengthMm, 1) << " mm, a " << fixed(d.radiusMm, 2) << " mm, gap "
              << fixed(model.port.b.y - model.port.a.y, 2) << " mm, " << fixed(band.lowMhz, 1) << " .. "
              << fixed(band.highMhz, 1) << " MHz\n"
              << "  nec2c: " << deck.totalSegments << " segments of " << fixed(segment, 1) << " mm ("
              << fixed(segment / d.radiusMm, 1) << " radii), " << deck.frequenciesMHz.size() << " frequencies\n"
              << "  openEMS: " << fdtd::CellCount(model) << " cells, at most " << model.timesteps << " steps, "
              << (model.boundary == fdtd::Boundary::Pml ? "matched layer" : "MUR") << " " << fixed(model.clearanceMm, 0)
              << " mm out" << (d.thinWire ? ", the wire thin" : "") << "\n";
    // Ends before any solver starts, so kMet here is no statement about agreement.
    if (!o.writeOnly.empty()) {
        std::filesystem::create_directories(o.writeOnly);
        const std::string xml = (o.writeOnly / "dipole.xml").string();
        const std::string nec = (o.writeOnly / "dipole.nec").string();
        WriteTextFile(xml, fdtd::WriteXml(model));
        WriteTextFile(nec, deck.text);
        std::cout << "  written: " << xml << " and " << nec << "\n";
        return kMet;
    }
    std::cout.flush();

    std::string keptNec, keptFdtd;
    // A null pointer instead of &keptNec tells RunNec that no folder is to be kept. The time limit
    // goes to each solver separately, so the command as a whole may take longer than that.
    const std::vector<FrequencyResult> nec = RunNec(deck.text, "", o.keep ? &keptNec : nullptr, o.timeLimitSeconds);
    fdtd::FdtdRunOptions run;
    run.threads = o.threads;
    run.timeLimitSeconds = o.timeLimitSeconds;
    run.endAtDecay = o.endAtDecay;
    if (o.keep)
        run.keepDir = &keptFdtd;
    run.progress = TerminalProgress();
    const fdtd::FdtdResult full = fdtd::RunOpenEms(model, deck.frequenciesMHz, run);
    ClearProgress(run.progress);

    // Of this summary the lowest and highest average gain are used, as nec2c's power check over
    // the whole sweep.
    const BandFigures figures = Summarise(nec, d.portOhm);
    std::cout
        << "      MHz        nec2c, ohm      openEMS, ohm   gain +x, dBi: nec2c openEMS   openEMS's power check\n";
    // The two size tests end the table at the first row that either solver lacks, instead of
    // reading past the end of a short result.
    for (std::size_t row = 0; row < rows.size() && rows[row] < nec.size() && rows[row] < full.points.size(); ++row) {
        const std::size_t i = rows[row];
        std::cout << "  " << kv::RightAligned(fixed(nec[i].mhz, 1), 7) << "  " << impedance(nec[i].zin) << "  "
                  << impedance(full.points[i].z);
        // The far field holds just the picked frequencies, so it is read by row, while both sweeps
        // are read by rows[row].
        if (row < full.farField.size()) {
            const fdtd::FarFieldPoint& f = full.farField[row];
            std::cout << "                " << kv::RightAligned(fixed(nec[i].forwardDbi, 2), 6) << " "
                      << kv::RightAligned(fixed(f.forwardDbi, 2), 7) << "   "
                      << kv::RightAligned(fixed(f.radiatedOverAccepted, 3), 8);
        }
        std::cout << "\n";
    }
    // The same search is applied to both solvers, so a difference between the results cannot come
    // from two definitions of resonance.
    const auto thin = fdtd::FirstResonance(NecPoints(nec));
    const auto wide = fdtd::FirstResonance(full.points);
    std::cout << "  nec2c's power check: average gain " << fixed(figures.powerMin, 3) << " .. "
              << fixed(figures.powerMax, 3) << "\n"
              << "  openEMS: " << full.figures.stepsRun << " steps in " << fixed(full.figures.seconds, 1)
              << " s, signals down to " << kv::GeneralText(full.figures.decay, 2, separator) << " of their peak\n";
    if (!keptNec.empty())
        std::cout << "  kept: " << keptNec << " and " << keptFdtd << "\n";
    // Either result may be empty, and both are dereferenced below, so the command has to return
    // here.
    if (!thin || !wide) {
        std::cout << "  no resonance in the band for " << (thin ? "openEMS" : "nec2c") << "\n";
        return kNotMet;
    }
    // Deviations are those of openEMS relative to nec2c, in percent: 147 MHz against 150 MHz gives
    // -2.0 %.
    const double shift = (wide->mhz / thin->mhz - 1) * 100;
    const double resistance = (wide->ohm / thin->ohm - 1) * 100;
    // Each solver's figures count only with its power check in the promise's
    // range; the gains toward +x are compared where both have one.
    double farLow = 0, farHigh = 0, gainOff = 0;
    for (std::size_t row = 0; row < full.farField.size(); ++row) {
        const fdtd::FarFieldPoint& f = full.farField[row];
        // The first row seeds both limits; starting from the initial 0 would pin the minimum
        // there. With no far field at all the limits stay 0 .. 0, which lies below the promise's
        // range, so the power check fails instead of passing unseen.
        farLow = row ? std::min(farLow, f.radiatedOverAccepted) : f.radiatedOverAccepted;
        farHigh = row ? std::max(farHigh, f.radiatedOverAccepted) : f.radiatedOverAccepted;
        const double off = f.forwardDbi - nec[rows[row]].forwardDbi;
        // Keeps the difference of largest size together with its sign: +0.10, -0.30 and +0.20 dB
        // leave -0.30.
        gainOff = std::fabs(off) > std::fabs(gainOff) ? off : gainOff;
    }
    // Testing the two extremes covers every value between them; the limits themselves still count
    // as balanced.
    const auto balanced = [](double low, double high) {
        return low >= kPromise.powerLow && high <= kPromise.powerHigh;
    };
    // Kept apart from the full verdict so that the last line can say when a power check is the
    // reason.
    const bool powered = balanced(figures.powerMin, figures.powerMax) && balanced(farLow, farHigh);
    // The signed deviations are compared by size, so openEMS may lie on either side of nec2c.
    // Close agreement does not count when a power check fails.
    const bool within = powered && std::fabs(shift) <= o.resonanceTolerancePercent &&
        std::fabs(resistance) <= o.resistanceTolerancePercent && std::fabs(gainOff) <= o.gainToleranceDb;
    std::cout << "  first resonance: nec2c " << fixed(thin->mhz, 2) << " MHz, " << fixed(thin->ohm, 1)
              << " ohm; openEMS " << fixed(wide->mhz, 2) << " MHz (" << percent(shift) << "), " << fixed(wide->ohm, 1)
              << " ohm (" << percent(resistance) << ")\n"
              << "  gain toward +x: largest difference "
              << kv::FixedText(gainOff, 2, {.separator = separator, .sign = kv::SignStyle::Plus})
              << " dB; openEMS's power check " << fixed(farLow, 3) << " .. " << fixed(farHigh, 3) << "\n"
              << "  " << (within ? "within" : "NOT within") << " " << fixed(o.resonanceTolerancePercent, 1)
              << " % in frequency, " << fixed(o.resistanceTolerancePercent, 1) << " % in resistance and "
              << fixed(o.gainToleranceDb, 2) << " dB in gain, both power checks " << fixed(kPromise.powerLow, 2)
              << " .. " << fixed(kPromise.powerHigh, 2) << (powered ? "" : " (a power check is not)") << "\n";
    return within ? kMet : kNotMet;
}

}  // namespace

// Ties the options to o, which the returned command reads by reference when it runs, so o has to
// stay alive until then. The defaults quoted in the help are the values o holds on entry.
Command AddFdtdDipole(CLI::App& tool, FdtdDipoleOptions& o)
{
    CLI::App* c = tool.add_subcommand("fdtd-dipole",
        "Runs one centre-fed wire dipole through nec2c (the designs' own cards) and openEMS (FDTD, the "
        "wire resolved) and compares their first resonance and their gain; exit status 3 when the two "
        "differ by more than the tolerances or a power check is outside 0.98 .. 1.02.");
    c->add_option("--l", o.dipole.halfLengthMm,
         "arm length l, centre to tip, mm (default " + kv::ShortestText(o.dipole.halfLengthMm) + ")")
        ->type_name("MM")
        ->transform(Positive());
    c->add_option("--a", o.dipole.radiusMm, "wire radius a, mm (default " + kv::ShortestText(o.dipole.radiusMm) + ")")
        ->type_name("MM")
        ->transform(Positive());
    c->add_option(
         "--port", o.dipole.portOhm, "port resistance, ohm (default " + kv::ShortestText(o.dipole.portOhm) + ")")
        ->type_name("OHM")
        ->transform(Positive());
    c->add_option("--gap-cells", o.dipole.gapCells,
         "the feed gap's length in mesh cells (default " + std::to_string(o.dipole.gapCells) + ")")
        ->type_name("N")
        ->transform(WholeNumber(1));
    c->add_option("--cells-across", o.dipole.cellsAcross,
         "mesh cells across the wire's diameter (default " + std::to_string(o.dipole.cellsAcross) + ")")
        ->type_name("N")
        ->transform(WholeNumber(2));
    c->add_flag("--thin-wire", o.dipole.thinWire,
        "openEMS gets the wire as a conductor of no thickness on cells of a / R (--thin-wire-radius-per-cell), "
        "not resolved");
    c->add_option("--thin-wire-radius-per-cell", o.dipole.thinWireRadiusPerCell,
         "R, a thin conductor's equivalent radius over its cell (default " +
             kv::ShortestText(o.dipole.thinWireRadiusPerCell) + ")")
        ->type_name("R")
        ->transform(Positive());
    // Zero is a valid value here, for an arm drawn at its full length, hence a check for
    // non-negative numbers where the lengths above use Positive.
    c->add_option("--thin-wire-tip-cells", o.dipole.thinWireTipCells,
         "how much of a cell a thin conductor reaches past its drawn end, the arm drawn that much short (default " +
             kv::ShortestText(o.dipole.thinWireTipCells) + ")")
        ->type_name("C")
        ->check(CLI::NonNegativeNumber);
    AddOpenSpaceOptions(*c, o.space);
    AddOpenEmsOptions(*c, o.threads, o.timeLimitSeconds, o.endAtDecay);
    c->add_option("--write-only", o.writeOnly, "write the openEMS model and the nec2c deck into DIR and run nothing")
        ->type_name("DIR");
    c->add_flag("--keep", o.keep, "keep both runs' files in folders under /tmp");
    return {c, [&o] { return FdtdDipole(o); }};
}

}  // namespace kvnec::cli
