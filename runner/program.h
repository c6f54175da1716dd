// Running outside programs (nec2c, openEMS, nf2ff) for the solver's side:
// each in a process group of its own under a time limit, an address-space
// limit and nice; scratch folders that go with the tool when it is stopped;
// a stop by signal or by a StopToken from another thread; and how a
// program's end becomes an error. POSIX only: it knows nothing of what the
// programs compute.
//
// Example: a run of "nec2c -ilpda.nec -olpda.out" in a scratch folder, its
// end checked:
//   const ScratchFolder scratch("kvarnis-nec-", "", nullptr);
//   ProgramRun run;
//   run.command = {"nec2c", "-i" + scratch.Path() + "/lpda.nec", "-o" + scratch.Path() + "/lpda.out"};
//   run.logPath = scratch.Path() + "/nec2c.log";
//   CheckProgramEnd(RunProgram(run), "nec2c", "nec2c", run.logPath, run.timeLimitSeconds);
// throws "nec2c not found (install it with 'apt install nec2c'; ...)" when
// it is missing, and removes the folder either way.
#pragma once

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvnec {

// Wall-clock time a single run may take before it is stopped, sized for
// nec2c, the program run most often: the
// largest designs of the table (about 1500 segments) take about 2 s a
// frequency on one core, so this leaves room for a 101-frequency sweep on a
// busy machine and still ends a solver that hangs.
inline constexpr double kDefaultTimeLimitSeconds = 900;

// A stop asked for the runs that carry this token, from any thread: Stop()
// kills every running program group of these runs at once, and the runs, those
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

// The program is not installed (the shell's exit status 127 from exec).
struct SolverNotFound : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One run of an outside program (nec2c, openEMS) in a process group of its
// own, so that a time limit or a stop ends whatever it starts too.
struct ProgramRun {
    std::vector<std::string> command;  // the program, found on PATH, and its arguments
    std::string workDir;               // where it runs; empty: the caller's folder
    std::string logPath;               // takes its stdout and stderr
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
// running program with its process group, remove the scratch folders, and
// then end the process with that signal. Call it first thing in main,
// before any thread starts (the signals are blocked in every thread and
// taken by a thread of their own).
void StopSolversOnSignals();

}  // namespace kvnec
