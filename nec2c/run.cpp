/*
 * Runs one deck through nec2c by way of files in a scratch folder: the deck is checked and
 * written, the program run under its limits, and the printout read back and parsed. RunPatterns
 * writes a pattern deck and passes it to RunPatternDeck, which has RunNec keep the folder so that
 * the same printout can be read a second time for the cuts.
 */
#include "nec2c/run.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "output/files.h"

namespace kvnec {

namespace {

// 256 MiB; a longer printout is reported as an error instead of filling memory.
constexpr std::size_t kLargestPrintout = 256u << 20;

}  // namespace

std::vector<FrequencyResult> RunNec(const std::string& deck, const std::string& scratchDir, std::string* keepDir,
    double timeLimitSeconds, StopToken* stop)
{
    CheckSegments(SegmentsOfDeck(deck));
    // A stop that came while this run was still queued ends it here, before a folder or process
    // exists.
    if (stop && stop->Stopped())
        throw SolverStopped();
    const ScratchFolder scratch("kvarnis-nec-", scratchDir, keepDir);
    const std::string& dir = scratch.Path();

    const std::string inPath = dir + "/lpda.nec";
    const std::string outPath = dir + "/lpda.out";
    const std::string logPath = dir + "/nec2c.log";
    {
        // The inner scope closes the stream, so the deck's buffer is written out before nec2c
        // opens the file.
        std::ofstream f(inPath, std::ios::binary);
        f << deck;
        if (!f)
            throw std::runtime_error("cannot write " + inPath);
    }
    ProgramRun run;
    run.command = {"nec2c", "-i" + inPath, "-o" + outPath};
    run.logPath = logPath;
    run.timeLimitSeconds = timeLimitSeconds;
    run.addressSpaceBytes = kNecAddressSpaceBytes;
    // At the caller's own priority: under nice, any ordinary load beside it
    // starves nec2c until its time limit runs out.
    run.stop = stop;
    CheckProgramEnd(
        RunProgram(run), "nec2c", "nec2c", logPath, timeLimitSeconds, keepDir ? "its deck is kept in " + dir : "");
    const kv::BoundedRead printout = kv::ReadRegularFile(outPath, kLargestPrintout);
    if (printout.error == ENOENT) {
        throw std::runtime_error("nec2c finished but its output " + outPath + " is gone (was the folder removed?)");
    }
    if (printout.error != 0) {
        throw std::runtime_error("cannot read nec2c's output " + outPath + ": " + std::strerror(printout.error));
    }
    return ParseNecOutput(printout.bytes);
}

PatternCuts RunPatterns(const Design& design, const SolverSettings& settings, const std::vector<double>& mhz,
    double timeLimitSeconds, int stepDeg, StopToken* stop)
{
    return RunPatternDeck(WritePatternDeck(design, settings, mhz, stepDeg), timeLimitSeconds, stop);
}

PatternCuts RunPatternDeck(const Deck& deck, double timeLimitSeconds, StopToken* stop)
{
    std::string dir;
    // Removes the kept folder on every way out, also when running or parsing throws. The
    // error_code form of remove_all reports a failure without throwing from the destructor.
    struct Remove {
        std::string* dir;
        ~Remove()
        {
            std::error_code ec;
            if (!dir->empty())
                std::filesystem::remove_all(*dir, ec);
        }
    } remove{&dir};
    RunNec(deck.text, "", &dir, timeLimitSeconds, stop);
    std::ifstream out(dir + "/lpda.out", std::ios::binary);
    std::ostringstream text;
    text << out.rdbuf();
    PatternCuts cuts = ParsePatternCuts(text.str());
    // nec2c prints the frequency to five digits; the deck knows it exactly.
    const std::vector<double>& mhz = deck.frequenciesMHz;
    // Cuts are matched to frequencies by position, and the loop stops at the shortest of the three
    // lists.
    for (std::size_t i = 0; i < mhz.size() && i < cuts.ePlane.size() && i < cuts.hPlane.size(); ++i) {
        cuts.ePlane[i].mhz = cuts.hPlane[i].mhz = mhz[i];
    }
    return cuts;
}

}  // namespace kvnec
