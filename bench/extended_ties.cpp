// Where the x87 library's ln and exp (logl, expl) and the correctly rounded
// ones of the software type could give a design other texts. Both differ in
// the last bit now and then; a shown result changes only when that bit
// decides a rounding:
//   * N = RoundToInteger(ln(B) / ln(1 / tau) + 1): the ratio at a half-integer;
//   * D = RoundToDigits(d cosh(Z / 120), -2): D / 0.01 at a half-integer;
//   * W = RoundToDigits(Z, 0) with Z from ln(key) of the chosen block (four
//     keys): Z at a half-integer; D follows Z too.
// The program
//   1. compares ln(key) both ways for the table's keys;
//   2. runs designs typed like a user's (a few decimals), each through the
//      whole calculate command (x87), and recomputes N and D with the
//      software ln and exp: any difference, and how near the ratio and
//      D / 0.01 came to a half-integer, in units of their last bit;
//   3. searches for inputs that put the ratio at a half-integer: lambda_min
//      solved for it, written with 19 digits, then its neighbours in the
//      19th digit, counting those where the two ways give different N.
// Usage: extended_ties [designs] [searches]   (x86 only)
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "calc/antenna_formulas.h"
#include "calc/decimal_text.h"
#include "calc/design_table.h"
#include "calc/extended.h"
#include "calc/numbers.h"
#include "calc/tau_choice.h"
#include "command/command.h"
#include "output/files.h"

#if KV_HARDWARE_EXTENDED

namespace {

using kv::ext::Ext;
using kv::ext::FromX87;
using kv::ext::ToX87;

Ext SoftLn(Ext x)
{
    return ToX87(kv::ext::soft::Ln(FromX87(x)));
}
Ext SoftExp(Ext x)
{
    return ToX87(kv::ext::soft::Exp(FromX87(x)));
}

// The ratio of the dipole count and its distance from the nearest
// half-integer in units of its last bit.
struct Ratio {
    Ext r;
    std::int64_t n;
};
Ratio CountRatio(Ext band, Ext tau, Ext (*ln)(Ext))
{
    const Ext u = ln(band), w = ln(1 / tau);
    const Ext r = u / w + 1;
    return {r, kv::RoundToInteger(r)};
}
double UnitsFromHalf(Ext r)
{
    const Ext f = r - std::floor(r);
    int e = 0;
    (void)std::frexp(r, &e);
    return static_cast<double>(std::fabs(f - 0.5L) / std::ldexp(1.0L, e - 64));
}

// D = d cosh(Z / 120), as the dimensioning forms it, with a given exp.
Ext Spacing(Ext z, Ext d, Ext (*exp)(Ext))
{
    const Ext rising = exp(z / 120), falling = exp(-z / 120);
    return (falling + rising) * d / 2;
}

std::string Fixed(double v, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

}  // namespace

int main(int argc, char** argv)
{
    const long designs = argc > 1 ? std::atol(argv[1]) : 20000;
    const long searches = argc > 2 ? std::atol(argv[2]) : 200;
    const std::string dir = KV_SOURCE_DIR "/data";
    const kv::DecimalText numbers('.');
    kv::DesignTable table = kv::ReadDesignTableFile(dir + "/datebase.txt");
    table.Normalise('.');
    const kv::TableReader reader(table, numbers);

    // 1. ln(key).
    for (int k = 0; k < kv::layout::kBlocks; ++k) {
        const Ext key = k == 0 ? 50 : kv::ParseInteger(reader.Line(kv::KeyLine(kv::BlockStart(k))));
        std::printf("ln(%s): logl %s the correctly rounded value\n", kv::FormatNumber(key, '.').c_str(),
            std::log(key) == SoftLn(key) ? "is" : "differs from");
    }

    // 2. Designs typed like a user's.
    std::mt19937_64 rng(0x7e5ULL);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    long completed = 0, nDiffers = 0, dDiffers = 0, logDiffers = 0, logs = 0, expDiffers = 0, exps = 0;
    long wDiffers = 0;
    double nearestN = 1e300, nearestD = 1e300, nearestW = 1e300;
    std::string nearestNInputs;
    for (long i = 0; i < designs; ++i) {
        kv::DesignState state;
        kv::WriteTableHeadings(state);
        const double lambdaMin = uniform(0.1, 30);
        const double a = uniform(0.5, 12);
        state.inputs = {Fixed(a, 1), std::to_string(std::uniform_int_distribution<int>(30, 300)(rng)),
            Fixed(uniform(8.5, 13.5), 2), Fixed(lambdaMin, 3), Fixed(lambdaMin * uniform(1.3, 8), 3),
            Fixed(2 * a + uniform(0.5, 40), 1)};
        const kv::CalcOutcome outcome = kv::Calculate(state, {dir, '.', [] { return std::uint64_t{1} << 34; }});
        if (outcome.kind != kv::CalcOutcome::Kind::Completed)
            continue;
        ++completed;
        // The same steps as the command, from its texts.
        const kv::DesignInputs& in = state.inputs;
        const kv::KeyBlock block = kv::ChooseKeyBlock(reader, kv::SlendernessEstimate(in, numbers));
        const Ext tau = kv::ChooseTau(reader, block, in.gain, numbers);
        const Ext band = numbers.Num(in.lambdaMax) / (Ext(6) / 10) / numbers.Num(in.lambdaMin);
        const Ratio hard = CountRatio(band, tau, [](Ext x) { return std::log(x); });
        const Ratio soft = CountRatio(band, tau, SoftLn);
        if (state.results.dipoleCount.text != std::to_string(hard.n)) {
            std::printf("the replica's N %" PRId64 " is not the command's %s\n", hard.n,
                state.results.dipoleCount.text.c_str());
            return 1;
        }
        for (Ext x : {band, 1 / tau}) {
            ++logs;
            logDiffers += std::log(x) != SoftLn(x);
        }
        nDiffers += hard.n != soft.n;
        if (UnitsFromHalf(hard.r) < nearestN) {
            nearestN = UnitsFromHalf(hard.r);
            nearestNInputs = in.radius + " " + in.inputResistance + " " + in.gain + " " + in.lambdaMin + " " +
                in.lambdaMax + " " + in.tubeDiameter;
        }
        // D from the unrounded Z, as the command forms it.
        const Ext sigma = tau * 0.625L - 0.375L;
        const Ext q = std::sqrt(tau) * numbers.Num(in.inputResistance) / 8 / sigma;
        auto impedance = [&](Ext lnKey) {
            const Ext bigQ = q / ((lnKey - 2.25L) * 120);
            return (std::sqrt(bigQ * bigQ + 1) + bigQ) * numbers.Num(in.inputResistance);
        };
        const Ext z = impedance(std::log(block.key)), zSoft = impedance(SoftLn(block.key));
        wDiffers += kv::DecimalText::Round(z, 0) != kv::DecimalText::Round(zSoft, 0);
        const Ext d = numbers.Num(in.tubeDiameter);
        const Ext dHard = Spacing(z, d, [](Ext x) { return std::exp(x); });
        const Ext dSoft = Spacing(zSoft, d, SoftExp);
        const Ext zUnits = static_cast<Ext>(kv::ext::ToDouble(z));
        if (UnitsFromHalf(zUnits) < nearestW)
            nearestW = UnitsFromHalf(zUnits);
        for (Ext x : {z / 120, -z / 120}) {
            ++exps;
            expDiffers += std::exp(x) != SoftExp(x);
        }
        if (numbers.Text(kv::DecimalText::Round(dHard, -2)) != state.results.tubeSpacing.text) {
            std::printf("the replica's D is not the command's %s\n", state.results.tubeSpacing.text.c_str());
            return 1;
        }
        dDiffers += kv::DecimalText::Round(dHard, -2) != kv::DecimalText::Round(dSoft, -2);
        const Ext quotient = static_cast<Ext>(kv::ext::ToDouble(dHard)) / static_cast<Ext>(0.01);
        if (UnitsFromHalf(quotient) < nearestD) {
            nearestD = UnitsFromHalf(quotient);
        }
    }
    std::printf("%ld designs typed like a user's, %ld completed\n", designs, completed);
    std::printf("  logl differs from the correctly rounded ln for %ld of %ld arguments, expl for %ld of %ld\n",
        logDiffers, logs, expDiffers, exps);
    std::printf("  N differs for %ld, W for %ld, D for %ld\n", nDiffers, wDiffers, dDiffers);
    std::printf("  nearest to a tie: the N ratio %.3g units of its last bit from a half-integer (%s),\n"
                "                    W %.3g units, D / 0.01 %.3g units\n",
        nearestN, nearestNInputs.c_str(), nearestW, nearestD);

    // 3. Inputs made for a tie of the N ratio.
    long tried = 0, differ = 0, printed = 0;
    for (long s = 0; s < searches; ++s) {
        const std::string gain = Fixed(uniform(8.5, 13.5), 2);
        const double lambdaMax = uniform(1, 30);
        kv::DesignInputs in{"5", "75", gain, "1", Fixed(lambdaMax, 3), "20"};
        const kv::KeyBlock block = kv::ChooseKeyBlock(reader, kv::SlendernessEstimate(in, numbers));
        if (kv::GainOutsideBlock(reader, block, gain, numbers))
            continue;
        const Ext tau = kv::ChooseTau(reader, block, gain, numbers);
        const Ext w = std::log(1 / tau);
        const int k = std::uniform_int_distribution<int>(3, 40)(rng);
        const Ext widened = numbers.Num(in.lambdaMax) / (Ext(6) / 10);
        // ratio k + 1/2 exactly: B = exp((k - 1/2) w), lambda_min = widened / B
        const Ext lambdaMin = widened / std::exp((k - 0.5L) * w);
        for (int j = -2000; j <= 2000; ++j) {
            char text[64];
            std::snprintf(text, sizeof text, "%.18Le", lambdaMin);
            // The 19th significant digit moved by j.
            std::string t = text;
            const std::size_t ePos = t.find('e');
            const Ext value = kv::ParseNumber(t, '.') +
                j * std::ldexp(1.0L, 0) *
                    kv::ParseNumber("1e" + std::to_string(std::atoi(t.c_str() + ePos + 1) - 18), '.');
            std::snprintf(text, sizeof text, "%.18Le", value);
            in.lambdaMin = text;
            const Ext band = widened / numbers.Num(in.lambdaMin);
            const Ratio hard = CountRatio(band, tau, [](Ext x) { return std::log(x); });
            const Ratio soft = CountRatio(band, tau, SoftLn);
            ++tried;
            if (hard.n != soft.n) {
                ++differ;
                if (printed++ < 3)
                    std::printf("  N %" PRId64 " (x87) against %" PRId64 " (software): a=5 R=75 G=%s "
                                "lambda_min=%s lambda_max=%s d=20\n",
                        hard.n, soft.n, gain.c_str(), in.lambdaMin.c_str(), in.lambdaMax.c_str());
            }
        }
    }
    std::printf("made for a tie: %ld lambda_min of 19 digits around the tie of %ld designs, N differs for %ld\n", tried,
        searches, differ);
    return 0;
}

#else

int main()
{
    std::puts("extended_ties compares the x87 with the software type: x86 only, without KV_SOFT_EXTENDED");
    return 0;
}

#endif
