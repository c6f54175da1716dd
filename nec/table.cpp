#include "nec/table.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "calc/design_table.h"
#include "calc/number_text.h"
#include "calc/numbers.h"
#include "nec/text_file.h"
#include "output/saved_form.h"

namespace kvnec {

namespace {

// The table's numbers: fixed decimals with a comma, never a "-0".
constexpr kv::FixedStyle kTableNumber{.separator = ',', .sign = kv::SignStyle::MinusUnlessZero};
// The gain breakpoints: trailing zeros dropped, one decimal kept ("10,14", "11,0").
constexpr kv::FixedStyle kTableGain{.separator = ',', .sign = kv::SignStyle::MinusUnlessZero, .kept = 1};

// The value a written text reads back as.
double Reread(const std::string& text)
{
    return static_cast<double>(kv::ParseNumber(text, ','));
}

}  // namespace

std::vector<std::string> FittedTableLines(const std::array<BlockFit, 4>& blocks)
{
    std::array<kv::DesignBlock, kv::layout::kBlocks> design;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const BlockFit& b = blocks[k];
        kv::DesignBlock& d = design[k];
        d.key = std::to_string(b.key);
        d.notes = b.notes;
        std::array<double, 8> gv{};
        for (int i = 0; i < 8; ++i) {
            d.breakpoints[i] = kv::FixedText(b.gain[i], 3, kTableGain);
            gv[i] = Reread(d.breakpoints[i]);
            if (i > 0 && !(gv[i] > gv[i - 1]))
                throw std::runtime_error("gain breakpoints do not rise");
            if (i > 0 && !(b.tau[i] > b.tau[i - 1]))
                throw std::runtime_error("tau breakpoints do not rise");
        }
        // Slopes and addends from the breakpoints as written, so that each
        // segment meets its end points to the precision of the texts.
        for (int i = 0; i < 7; ++i) {
            const double slope = (gv[i + 1] - gv[i]) / (b.tau[i + 1] - b.tau[i]);
            d.divisors[i] = kv::FixedText(slope, 6, kTableNumber);
            d.addends[i] = kv::FixedText(Reread(d.divisors[i]) * b.tau[i] - gv[i], 6, kTableNumber);
        }
        // Segment 7 serves only G = G_7 and repeats segment 6; the stop value
        // above G_7 ends the tau loop there, so line 27 is never reached.
        d.divisors[7] = d.divisors[6];
        d.addends[7] = d.addends[6];
        d.stop = kv::FixedText(gv[7] + 10.0, 2, kTableNumber);
        d.stopDivisor = "1";
    }
    return kv::DesignTableLines(design);
}

std::vector<std::string> SweepTableLines()
{
    std::array<kv::DesignBlock, kv::layout::kBlocks> design;
    for (std::size_t k = 0; k < design.size(); ++k) {
        kv::DesignBlock& d = design[k];
        d.key = std::to_string(kBlockKeys[k]);
        d.notes = {"sweep table: tau = G"};
        const double g[8] = {0.5, 0.6, 0.7, 0.8, 0.85, 0.9, 0.95, 0.99};
        for (int i = 0; i < 8; ++i) {
            d.breakpoints[i] = kv::FixedText(g[i], 2, kTableNumber);
            d.divisors[i] = "1";
            d.addends[i] = "0";
        }
        d.stop = "99";
        d.stopDivisor = "1";
    }
    return kv::DesignTableLines(design);
}

void WriteTableFile(const std::string& path, const std::vector<std::string>& lines)
{
    WriteTextFile(path, kv::SavedLines(lines, kv::FinalLineBreak::Written));
}

}  // namespace kvnec
