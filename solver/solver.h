// Running nec2c on a deck and reading what it prints.
#pragma once

#include <atomic>
#include <complex>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvnec {

// The blank-separated words of a line of nec2c's printout, and a text's lines.
std::vector<std::string> Words(const std::string& line);
std::vector<std::string> SplitLines(const std::string& text);

// The lines of nec2c's printout that both the sweep and the pattern cuts read.
// A frequency block opens with "FREQUENCY : 1.4000E+01 MHZ" (or
// "FREQUENCY= …"): its MHz, or nothing for any other line; a heading whose
// number cannot be read throws std::runtime_error.
std::optional<double> ReadFrequencyHeading(const std::string& line);
// A radiation pattern table opens with a line holding "RADIATION PATTERNS".
bool IsPatternHeading(const std::string& line);
// One line of a pattern table, THETA PHI VERTC HORIZ TOTAL … (NEC-2 User's
// Guide, output of the RP card, gains in dB); nothing for any other line.
struct PatternSample {
    double thetaDeg = 0, phiDeg = 0, totalDbi = 0;
};
std::optional<PatternSample> ReadPatternLine(const std::string& line);

// One frequency of a nec2c run.
struct FrequencyResult {
    double mhz = 0;
    std::complex<double> zin;      // input impedance at the source, ohm
    double forwardDbi = -999.99;   // total power gain toward +X (theta 90, phi 0)
    double backwardDbi = -999.99;  // toward -X (theta 90, phi 180)
    double peakDbi = -999.99;      // largest total gain over the sphere
    double averageGain = 0;        // average power gain over the sphere (1 when power balances)
    bool hasZin = false, hasForward = false, hasBackward = false, hasAverage = false;
};

// Reads nec2c's printout: a "FREQUENCY :" block per frequency with the
// antenna input parameters, the radiation pattern and the average power gain.
// Throws std::runtime_error when a frequency misses one of them.
std::vector<FrequencyResult> ParseNecOutput(const std::string& text);

// Wall-clock time a single nec2c run may take before it is stopped: the
// largest designs of the table (about 1500 segments) take about 2 s a
// frequency on one core, so this leaves room for a 101-frequency sweep on a
// busy machine and still ends a solver that hangs.
inline constexpr double kDefaultTimeLimitSeconds = 900;

// The most segments a deck may have. nec2c keeps the n x n interaction
// matrix of complex numbers in memory, 16 bytes an element, so its memory
// grows with the square of the segments: measured peaks 6.5 MB at 500
// segments, 18.5 MB at 1000, 65.5 MB at 2000, 144 MB at 3000, about 1 GB
// at 8000, where one frequency already takes hours. The largest designs of
// the table have about 1500.
inline constexpr long long kMaxSegments = 8000;

// The address space each nec2c run may take (RLIMIT_AS): the matrix at
// kMaxSegments with room for the rest, so that no deck makes the machine
// swap.
inline constexpr unsigned long long kNecAddressSpaceBytes = 1536ull << 20;

// Throws std::runtime_error, saying the limit and why, when a model has more
// than kMaxSegments segments (`segments` may be any size a model can ask).
void CheckSegments(double segments);

// The segments of an NEC-2 deck: the sum over its GW cards.
double SegmentsOfDeck(const std::string& deck);

// A stop asked for the runs that carry this token, from any thread: Stop()
// kills every running nec2c group of these runs at once, and the runs, those
// still to start too, end with SolverStopped. A window's cancel button holds
// one per check.
class StopToken {
public:
    void Stop();
    bool Stopped() const { return stopped_.load(); }

private:
    std::atomic<bool> stopped_{false};
};

// A run ended by its StopToken.
struct SolverStopped : std::runtime_error {
    SolverStopped()
        : std::runtime_error("the solver was stopped")
    { }
};

// nec2c is not installed (the shell's exit status 127 from exec).
struct SolverNotFound : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One run of an outside program (nec2c, openEMS) in a process group of its
// own, so that a time limit or a stop ends whatever it starts too.
struct ProgramRun {
    std::vector<std::string> command;          // the program, found on PATH, and its arguments
    std::string workDir;                       // where it runs; empty: the caller's folder
    std::string logPath;                       // takes its stdout and stderr
    double timeLimitSeconds = kDefaultTimeLimitSeconds;
    unsigned long long addressSpaceBytes = 0;  // RLIMIT_AS; 0 leaves the caller's
    int niceness = 0;                          // added to the caller's
    StopToken* stop = nullptr;
    // Called on the caller's thread about once a second while the program
    // runs (to show its progress); an exception from it ends the run.
    std::function<void()> watch;
};

struct ProgramEnd {
    int status = 0;         // as waitpid gives it
    bool timedOut = false;  // ended by the time limit, with its group
    bool notFound = false;  // exec failed: the shell's exit status 127
};

// Runs the program and waits for it. A stop through run.stop throws
// SolverStopped; once the tool is stopping by signal it never returns.
ProgramEnd RunProgram(const ProgramRun& run);

// The last `bytes` of a program's log (a few hundred: where it says why it
// failed), after "..." when cut; empty when there is none.
std::string LogTail(const std::string& path, std::size_t bytes = 300);

// Turns a program's end into the error it is, if it is one: the time limit
// ("PROGRAM did not finish within the time limit of 60 s and was stopped",
// then "; " and `kept` when not empty), a missing program (SolverNotFound,
// naming the Debian package that has it), an exit status other than 0 or a
// signal (quoting the log's tail). Returns when the program ended well.
void CheckProgramEnd(const ProgramEnd& end, const std::string& program, const std::string& package,
    const std::string& logPath, double limitSeconds, const std::string& kept = "");

// Writes the deck into a fresh folder under `scratchDir` (the system's
// temporary folder when empty), runs "nec2c" there and parses its output.
// A deck above kMaxSegments is refused before nec2c starts. nec2c runs in a
// process group of its own, under the address-space limit above; a run that
// takes longer than timeLimitSeconds is killed with its whole group and
// reported as an error. The folder is removed afterwards unless keepDir is
// set, in which case its path is stored there. A
// failure quotes at most the last few hundred bytes nec2c wrote to stderr;
// a missing nec2c throws SolverNotFound, a stop through `stop` SolverStopped.
std::vector<FrequencyResult> RunNec(const std::string& deck, const std::string& scratchDir = "",
    std::string* keepDir = nullptr, double timeLimitSeconds = kDefaultTimeLimitSeconds, StopToken* stop = nullptr);

// A scratch folder "<prefix>XXXXXX" made under the system's temporary
// folder (or `base`); it is removed too when the tool is stopped by a
// signal, until it is released. Throws when it cannot be made, or when the
// tool is stopping.
std::string MakeScratchFolder(const std::string& prefix, const std::string& base = "");
// Removes a scratch folder and forgets it.
void RemoveScratchFolder(const std::string& dir);
// Forgets a scratch folder, which stays (kept for the user).
void ReleaseScratchFolder(const std::string& dir);

// The scratch folder of one run, made as MakeScratchFolder makes it and
// removed when this ends, on failure and stop too; when `keep` is given, the
// folder stays (released) and its path is stored there.
class ScratchFolder {
public:
    ScratchFolder(const std::string& prefix, const std::string& base, std::string* keep);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return dir_; }

private:
    std::string dir_;
    bool keep_;
};

// Stop means stop: from this call on, SIGINT, SIGTERM and SIGHUP end every
// running nec2c with its process group, remove the scratch folders, and
// then end the process with that signal. Call it first thing in main,
// before any thread starts (the signals are blocked in every thread and
// taken by a thread of their own).
void StopSolversOnSignals();

}  // namespace kvnec
