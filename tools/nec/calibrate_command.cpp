// kvarnis-nec calibrate: tau swept for each block key, the design table
// fitted to the runs and written.

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "calc/number_text.h"
#include "nec/criteria.h"
#include "nec/report.h"
#include "table/calibrate.h"
#include "tools/nec/options.h"

namespace kvnec::cli {

namespace {

// The table's block keys among `listed`, in the table's order.
std::vector<int> Keys(const std::vector<double>& listed)
{
    std::vector<int> keys;
    for (int key : kBlockKeys) {
        if (std::find(listed.begin(), listed.end(), key) != listed.end())
            keys.push_back(key);
    }
    return keys;
}

// A list as the help shows it.
std::string Listed(const std::vector<double>& list)
{
    std::string text;
    for (double v : list)
        text += (text.empty() ? "" : ",") + kv::GeneralText(v);
    return text;
}

// A comma-separated list of numbers; given again, it goes on. CLI11 splits
// the text and leaves out empty items, so an empty text is an empty list.
void AddList(CLI::App& command, const std::string& name, std::vector<double>& list, const std::string& help)
{
    const CLI::Validator notEmpty(
        [](std::string& item) { return item.empty() ? std::string("the list is empty") : std::string(); }, "");
    command.add_option(name, list, help)
        ->option_text("LIST")
        ->delimiter(',')
        ->allow_extra_args(false)
        ->check(notEmpty)
        ->transform(Number());
}

// The calibration's progress: the runs to do, each run as it finishes, each
// block's fit and the table written, every number with `separator`.
int PrintCalibration(const CalibrateOptions& o, std::ostream& out, char separator)
{
    CalibrationSteps steps;
    steps.planned = [&](std::size_t known, std::size_t todo) {
        out << "calibrate: " << known << " runs from " << (o.raw.empty() ? "-" : o.raw) << ", " << todo << " to do\n";
    };
    steps.swept = [&](const SweepPoint& p, const Evaluation& e) {
        if (!p.ok)
            out << "  run failed: " << e.error << "\n";
        out << "  " << SweepLine(p, separator) << " "
            << kv::RightAligned(kv::FixedText(e.seconds, 1, {.separator = separator}), 6) << " s"
            << (MeetsShapeCriteria(p) ? "" : "  (fails)") << "\n";
    };
    steps.fitted = [&](const KeyFit& fit) { out << FitSummary(fit, separator) << "\n"; };
    RunCalibration(o, steps);
    out << "calibrate: wrote " << o.out << "\n";
    return 0;
}

}  // namespace

Command AddCalibrate(CLI::App& tool, CalibrateCommandOptions& o)
{
    CLI::App* c = tool.add_subcommand("calibrate",
        "Sweeps tau for each block key, fits the design table and writes "
        "it (Windows-1251, CR LF).");
    CalibrateOptions& fit = o.fit;
    fit.out = DefaultTable();
    const std::string raw = "--raw";
    c->add_option("--out", fit.out, "the table to write (default: the default table)")->type_name("FILE");
    c->add_option(raw, fit.raw, "keep every run in FILE and reuse the runs it holds")->type_name("FILE");
    const auto tau = [](double t) { return kv::FixedText(t, 3); };
    AddList(*c, "--taus", fit.taus,
        "tau values, comma-separated (default " + tau(kFirstTau) + "," + tau(kFirstTau + kTauStep) + ",...," +
            tau(kLastTau) + ")");
    AddList(*c, "--ratios", fit.ratios, "bands lambda_max/lambda_min (default " + Listed(fit.ratios) + ")");
    AddList(*c, "--rins", fit.rins, "input resistances, ohm (default " + Listed(fit.rins) + ")");
    AddList(*c, "--slenderness", fit.slenderness,
        "slenderness estimates as factors on the block key (default " + Listed(fit.slenderness) + ")");
    AddList(*c, "--keys", o.keys,
        "block keys to sweep (default " + Listed(o.keys) + "; 0: none, refit the runs of " + raw + ")");
    c->add_option("--residual", fit.fit.residualLimit,
         "largest distance of a run from the fitted curve (default " + kv::GeneralText(fit.fit.residualLimit) + ")")
        ->type_name("DB")
        ->transform(Number());
    AddSolverOptions(*c, fit.settings, fit.run);
    return {c, [&o] {
                CalibrateOptions options = o.fit;
                options.keys = Keys(o.keys);
                return PrintCalibration(options, std::cerr, PrintedSeparator());
            }};
}

}  // namespace kvnec::cli
