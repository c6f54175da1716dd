/*
 * Checks and rewrites the numbers typed on the command line, declares options that several
 * commands share, and formats some terminal output. A validator gets the typed text by reference,
 * replaces it with a plain form that CLI11 then converts, and returns an empty string to accept or
 * a message to refuse. The functions that add options bind them to the caller's fields and quote
 * the current values as defaults, so those fields must be set beforehand and must outlive the
 * parsing. The progress callback and the function that wipes its line work as a pair and have to
 * agree on the line's width.
 */
#include "tools/nec/options.h"

#include <unistd.h>

#include <cmath>
#include <iostream>

#include "calc/number_text.h"
#include "nec/criteria.h"
#include "nec2c/table_dir.h"
#include "runner/program.h"

namespace fs = std::filesystem;

namespace kvnec::cli {

namespace {

// The upper bound of WholeNumber. It also keeps accepted values well inside the range of the int
// fields they are converted into.
constexpr long long kLargestCount = 1000000;
constexpr int kFewestFrequencies = 21;

// A number is read as the program reads its fields, with either decimal
// separator, and handed on to CLI11 as the shortest text of that value, which
// its conversion into the option's field reads back exactly. A refusal is
// worded the way the tool always has.
CLI::Validator NumberWhere(bool (*fits)(double), const char* refusal)
{
    // Only the pointer to the refusal is captured, so that text must outlive the validator; string
    // literals do. The empty last argument is the validator's description, which adds nothing to
    // the help.
    return CLI::Validator(
        [fits, refusal](std::string& text) {
            const auto v = kv::TryReadDecimal(text);
            // Infinities and NaN are refused here, so `fits` only ever sees finite values.
            if (!v || !std::isfinite(*v))
                return "'" + text + "' is not a number";
            if (!fits(*v))
                return std::string(refusal);
            text = kv::ShortestText(*v);
            return std::string();
        },
        "");
}

}  // namespace

CLI::Validator WholeNumber(int min)
{
    return CLI::Validator(
        [min](std::string& text) {
            const auto v = kv::TryReadDecimal(text);
            // NaN is refused because it compares unequal to itself. Plus infinity equals its own
            // floor and is caught by the upper bound; minus infinity passes here and fails the
            // minimum below. 1000000 is accepted, while 1000001 gets the same message as 2.5.
            if (!v || *v != std::floor(*v) || *v > kLargestCount)
                return "'" + text + "' is not a whole number";
            // `text` is still as typed, so the message quotes the user: with a minimum of 21, "20"
            // gives "20 is less than 21".
            if (*v < min)
                return text + " is less than " + std::to_string(min);
            // The field is an int, so the text handed on must have no decimals or exponent: "21,0"
            // becomes "21" and "1e3" becomes "1000".
            text = kv::FixedText(*v, 0);
            return std::string();
        },
        "");
}

CLI::Validator Number()
{
    // The refusal is never used, as the test accepts every finite number. It could not serve as
    // one either, since an empty string means accepted.
    return NumberWhere([](double) { return true; }, "");
}

CLI::Validator Positive()
{
    return NumberWhere([](double v) { return v > 0; }, "use a number above zero");
}

// <prefix>/bin/kvarnis-nec -> <prefix>/lib/kvarnis/datebase.txt, where the
// program installs it.
void AddTableOption(CLI::App& command, std::string& table)
{
    // Set before parsing, so the default stands unless --table replaces it.
    table = DefaultTable();
    command
        .add_option(
            "--table", table, "design table (default: the installed one, else data/datebase.txt of the sources)")
        ->type_name("FILE");
}

void AddOpenEmsOptions(CLI::App& command, int& threads, double& timeLimitSeconds, bool& endAtDecay)
{
    command.add_flag("--end-at-decay", endAtDecay,
        "end openEMS once the port's signals have died down to half the decay check's limit, not at the step "
        "count");
    command.add_option("--threads", threads, "openEMS threads (default " + std::to_string(threads) + ")")
        ->type_name("N")
        ->transform(WholeNumber(1));
    command
        .add_option("--time-limit", timeLimitSeconds,
            "seconds a solver's run may take before it is stopped (default " + kv::ShortestText(timeLimitSeconds) + ")")
        ->type_name("S")
        ->transform(Positive());
}

std::string ImpedanceColumns(std::complex<double> z, char separator)
{
    const auto fixed = [separator](double v) { return kv::FixedText(v, 1, {.separator = separator}); };
    // The sign is printed apart from the magnitude, so that the j columns line up. It comes from
    // the unrounded value: a reactance of -0.04 prints as "- j" followed by 0.0.
    return kv::RightAligned(fixed(z.real()), 7) + (z.imag() < 0 ? " - j" : " + j") +
        kv::RightAligned(fixed(std::fabs(z.imag())), 6);
}

std::function<void(long long, long long)> TerminalProgress()
{
    if (!::isatty(2))
        return {};
    // The carriage return makes each report overwrite the one before it, and no newline is
    // written. The row is therefore still occupied when the run ends.
    return [](long long step, long long total) { std::cerr << "\r  step " << step << " of " << total << std::flush; };
}

void ClearProgress(const std::function<void(long long, long long)>& progress)
{
    // Forty blanks must cover the longest progress text: "  step 1000000 of 1000000" takes 25
    // columns. The second carriage return puts the cursor back at the start for the next line.
    // With an empty callback nothing was drawn, so nothing is wiped.
    if (progress)
        std::cerr << "\r" << std::string(40, ' ') << "\r";
}

void AddSolverOptions(CLI::App& command, SolverSettings& settings, RunOptions& run, bool refines)
{
    // Has to come before --jobs is declared, whose help quotes this number, and before parsing,
    // which may replace it.
    run.jobs = DefaultJobs();
    if (refines) {
        // Refinement is on by default for these commands, and --even switches it off during
        // parsing. Where `refines` is false, `run.refine` is not touched.
        run.refine = true;
        command.add_flag_callback(
            "--even", [&run] { run.refine = false; },
            "the even sweep alone: no frequencies added where neighbours differ by more than a limit");
    }
    command
        .add_option("--spw", settings.segmentsPerHalfWave,
            "segments per half-wave at the highest frequency (default " + std::to_string(settings.segmentsPerHalfWave) +
                ")")
        ->type_name("N")
        ->transform(WholeNumber(1));
    command
        .add_option("--freqs", settings.frequencies,
            "frequencies over the band, log-spaced (at least " + std::to_string(kFewestFrequencies) + "; default " +
                std::to_string(settings.frequencies) + ", no gap wider than 1 % of the band)")
        ->type_name("N")
        ->transform(WholeNumber(kFewestFrequencies));
    command
        .add_option("--jobs", run.jobs,
            "nec2c runs at once (default: the number of processors, here " + std::to_string(run.jobs) + ")")
        ->type_name("N")
        ->transform(WholeNumber(1));
    // The same test as Positive(), with a refusal that names seconds.
    command
        .add_option("--time-limit", run.timeLimitSeconds,
            "seconds a nec2c run may take before it is stopped as hung (default " +
                kv::FixedText(run.timeLimitSeconds, 0) + ")")
        ->type_name("S")
        ->transform(NumberWhere([](double s) { return s > 0; }, "use a positive number of seconds"));
}

}  // namespace kvnec::cli
