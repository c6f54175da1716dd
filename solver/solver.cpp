/*
 * Runs nec2c on a deck and turns its printout into one FrequencyResult per frequency. RunNec
 * leads: it counts segments, writes the deck into a ScratchFolder, hands a ProgramRun to
 * RunProgram, lets CheckProgramEnd throw on a bad end and passes the output to ParseNecOutput.
 * RunProgram forks into ExecProgram and polls until the program ends, its time is up or a stop
 * kills it. Running groups, tokens and folders sit in one mutex-guarded registry, which
 * StopToken::Stop and the signal thread use to find what to end. StopSolversOnSignals must run
 * before other threads start, since they inherit its signal mask.
 */
#include "solver/solver.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "calc/number_text.h"
#include "output/files.h"
#include "solver/report.h"

namespace kvnec {

// Runs of blanks count as one separator and a blank line gives an empty list, so callers test the
// size before they index.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> w;
    std::string s;
    while (in >> s)
        w.push_back(s);
    return w;
}

// A final newline adds no empty last entry: "a\nb\n" gives two lines. A carriage return stays on
// its line.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> v;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
        v.push_back(l);
    return v;
}

namespace {

bool ToDouble(const std::string& s, double& v)
{
    const auto read = kv::TryReadDecimal(s);
    if (read)
        v = *read;
    return read.has_value();
}

}  // namespace

std::optional<double> ReadFrequencyHeading(const std::string& line)
{
    if (line.find("FREQUENCY :") == std::string::npos && line.find("FREQUENCY=") == std::string::npos)
        return std::nullopt;
    // Cuts after the first ':' or '=': "FREQUENCY : 1.4000E+01 MHZ" leaves the words 1.4000E+01
    // and MHZ, and the result is 14.
    const auto w = Words(line.substr(line.find_first_of(":=") + 1));
    double mhz = 0;
    if (w.empty() || !ToDouble(w[0], mhz))
        throw std::runtime_error("nec2c: unreadable frequency line");
    return mhz;
}

bool IsPatternHeading(const std::string& line)
{
    return line.find("RADIATION PATTERNS") != std::string::npos;
}

std::optional<PatternSample> ReadPatternLine(const std::string& line)
{
    const auto w = Words(line);
    PatternSample s;
    // Column headings fail the number test and short lines the count. ParseNecOutput relies on
    // that to skip headings and to find the table's end.
    if (w.size() < 5 || !ToDouble(w[0], s.thetaDeg) || !ToDouble(w[1], s.phiDeg) || !ToDouble(w[4], s.totalDbi))
        return std::nullopt;
    return s;
}

// A state machine over lines: a frequency heading opens a new result, a table heading sets the
// mode, and the mode decides how the following lines are read. Results keep the printed order, and
// a frequency printed twice gives two entries.
std::vector<FrequencyResult> ParseNecOutput(const std::string& text)
{
    std::vector<FrequencyResult> out;
    std::istringstream in(text);
    std::string line;
    enum class Mode { None, Input, Pattern } mode = Mode::None;
    bool patternData = false;  // a pattern line has been read in this block
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (const auto mhz = ReadFrequencyHeading(line)) {
            FrequencyResult r;
            r.mhz = *mhz;
            out.push_back(r);
            mode = Mode::None;
            continue;
        }
        // Text before the first frequency heading belongs to no result, and out.back() needs one
        // to exist.
        if (out.empty())
            continue;
        // Taken afresh for each line, as a push_back may move the results in memory.
        FrequencyResult& r = out.back();
        if (line.find("ANTENNA INPUT PARAMETERS") != std::string::npos) {
            mode = Mode::Input;
            continue;
        }
        if (IsPatternHeading(line)) {
            mode = Mode::Pattern;
            patternData = false;
            continue;
        }
        if (line.find("AVERAGE POWER GAIN:") != std::string::npos) {
            const auto w = Words(line.substr(line.find(':') + 1));
            if (w.empty() || !ToDouble(w[0], r.averageGain))
                throw std::runtime_error("nec2c: unreadable average gain");
            r.hasAverage = true;
            mode = Mode::None;
            continue;
        }
        if (mode == Mode::Input) {
            // Heading lines, then one line per source:
            // TAG SEG V(re im) I(re im) Z(re im) Y(re im) POWER
            const auto w = Words(line);
            double zr = 0, zi = 0;
            // With TAG as word 0, the impedance is words 6 and 7. A heading line fails the count
            // or the number test and leaves the mode alone, so the search goes on to the first
            // line that fits.
            if (w.size() == 11 && ToDouble(w[6], zr) && ToDouble(w[7], zi)) {
                if (r.hasZin)
                    throw std::runtime_error("nec2c: more than one source");
                r.zin = {zr, zi};
                r.hasZin = true;
                mode = Mode::None;
            }
        } else if (mode == Mode::Pattern) {
            // Heading lines, then pattern lines up to the first line that is
            // not one.
            const auto sample = ReadPatternLine(line);
            if (!sample) {
                if (patternData)
                    mode = Mode::None;
                continue;
            }
            patternData = true;
            // Takes in every sampled direction, not just the two axis directions below. fmax
            // returns the other value when one is NaN.
            r.peakDbi = std::fmax(r.peakDbi, sample->totalDbi);
            // Only phi 0 and 180 at theta 90 are taken, within 1e-6 degrees, so the deck's pattern
            // grid must contain both directions or the check at the end throws.
            if (std::fabs(sample->thetaDeg - 90) < 1e-6) {
                if (std::fabs(sample->phiDeg) < 1e-6) {
                    r.forwardDbi = sample->totalDbi;
                    r.hasForward = true;
                } else if (std::fabs(sample->phiDeg - 180) < 1e-6) {
                    r.backwardDbi = sample->totalDbi;
                    r.hasBackward = true;
                }
            }
        }
    }
    if (out.empty())
        throw std::runtime_error("nec2c printed no frequency");
    // One incomplete frequency fails the whole run, so a returned result has all four flags set
    // and no figure left at its default.
    for (const auto& r : out) {
        if (!r.hasZin || !r.hasForward || !r.hasBackward || !r.hasAverage) {
            throw std::runtime_error("nec2c output at " + kv::GeneralText(r.mhz, 6, PrintedSeparator()) +
                " MHz lacks the input impedance, the pattern or the average gain");
        }
    }
    return out;
}

void CheckSegments(double segments)
{
    // Written as a negated <= so that NaN, for which the comparison is false, is refused too. 8000
    // passes and 8001 throws; infinity and NaN have no digits to print and are reported as "too
    // many".
    if (!(segments <= static_cast<double>(kMaxSegments))) {
        throw std::runtime_error("the model has " +
            (std::isfinite(segments) ? kv::FixedText(segments, 0) : "too many") +
            " segments; nec2c is run on at most " + std::to_string(kMaxSegments) +
            ": its memory grows with the square of the segments (about 1 GB at " + std::to_string(kMaxSegments) +
            ") and its time with their cube");
    }
}

// The card name must start the line. "GW 1 21 ..." and "GW 2 15 ..." together give 36. The sum is
// a double, so a huge count cannot overflow an integer before CheckSegments refuses it.
double SegmentsOfDeck(const std::string& deck)
{
    // GW ITG NS ...: the second number of each wire card.
    double segments = 0;
    std::size_t at = 0;
    while (at < deck.size()) {
        std::size_t end = deck.find('\n', at);
        if (end == std::string::npos)
            end = deck.size();
        if (deck.compare(at, 3, "GW ") == 0) {
            // Copies at most 200 characters of the card, as only its first three words matter
            // here.
            const auto w = Words(deck.substr(at, std::min<std::size_t>(end - at, 200)));
            double n = 0;
            if (w.size() < 3 || !ToDouble(w[2], n))
                throw std::runtime_error("the deck has a wire card without segments");
            segments += n;
        }
        at = end + 1;
    }
    return segments;
}

namespace {

// Every scratch folder and every running nec2c group, so that a signal can
// end them all. The lock is held while a folder is made and while nec2c is
// forked, so that nothing starts once the tool is stopping.
struct Running {
    // Guards all the fields below.
    std::mutex mu;
    bool stopping = false;
    // Each id is the pid of the program that leads the group; RunProgram takes it out after
    // reaping that program.
    std::set<pid_t> groups;
    std::map<pid_t, const StopToken*> tokens;  // the groups of runs that can be stopped
    std::set<std::string> folders;
};

Running& Registry()
{
    static Running r;
    return r;
}

// Once the tool is stopping, the thread that signals it ends the process;
// a run that notices must not return or throw, or the tool would end with
// an ordinary error first.
[[noreturn]] void AwaitStop()
{
    // Call this without holding the registry's lock: the signal thread needs it to finish.
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

bool Stopping()
{
    Running& r = Registry();
    std::lock_guard<std::mutex> lock(r.mu);
    return r.stopping;
}

// 256 x 1048576 = 268435456 bytes, the bound RunNec gives for reading nec2c's output.
constexpr std::size_t kLargestPrintout = 256u << 20;

}  // namespace

std::string LogTail(const std::string& path, std::size_t bytes)
{
    // Opened at its end, so that tellg gives the size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    const std::streamoff size = in.tellg();
    const std::streamoff from = size > static_cast<std::streamoff>(bytes) ? size - static_cast<std::streamoff>(bytes) : 0;
    in.seekg(from);
    std::string tail(static_cast<std::size_t>(size - from), '\0');
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    // Shrinks the text to what was really read, in case the file got shorter meanwhile.
    tail.resize(static_cast<std::size_t>(in.gcount()));
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' '))
        tail.pop_back();
    return (from > 0 ? "..." : "") + tail;
}

void CheckProgramEnd(const ProgramEnd& end, const std::string& program, const std::string& package,
    const std::string& logPath, double limitSeconds, const std::string& kept)
{
    // Tested first: a run killed at the limit also carries a SIGKILL status, which would otherwise
    // be reported as a plain failure.
    if (end.timedOut) {
        throw std::runtime_error(program + " did not finish within the time limit of " +
            kv::GeneralText(limitSeconds, 6, PrintedSeparator()) + " s and was stopped" +
            (kept.empty() ? std::string() : "; " + kept));
    }
    // Status 127 is a nonzero exit as well, so this has to come before the general test.
    if (end.notFound) {
        throw SolverNotFound(
            program + " not found (install it with 'apt install " + package + "'; see 'man kvarnis-nec')");
    }
    if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0) {
        const std::string how = WIFEXITED(end.status) ? "exit " + std::to_string(WEXITSTATUS(end.status))
                                                      : "ended by signal " + std::to_string(WTERMSIG(end.status));
        const std::string log = LogTail(logPath);
        throw std::runtime_error(program + " failed (" + how + "): " + (log.empty() ? "it gave no reason" : log));
    }
}

namespace {

// The child's side of the fork: only calls that are safe between fork and
// exec in a threaded program.
[[noreturn]] void ExecProgram(const ProgramRun& run, char* const* argv)
{
    // A group of its own, so that a stop reaches whatever the program starts.
    ::setpgid(0, 0);
    // A signal mask survives exec, and StopSolversOnSignals blocks three signals in this process;
    // without this the program would start with them blocked.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit as{};
    if (run.addressSpaceBytes > 0 && ::getrlimit(RLIMIT_AS, &as) == 0) {
        // Lowers the hard limit too, so an unprivileged program cannot raise it again, and keeps a
        // lower one already in force: a hard limit of 1 GiB with a cap of 1.5 GiB leaves both
        // limits at 1 GiB.
        const rlim_t cap = static_cast<rlim_t>(run.addressSpaceBytes);
        if (as.rlim_max == RLIM_INFINITY || as.rlim_max > cap)
            as.rlim_max = cap;
        as.rlim_cur = std::min(as.rlim_max, cap);
        ::setrlimit(RLIMIT_AS, &as);
    }
    if (run.niceness > 0)
        static_cast<void>(::nice(run.niceness));
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) {
        ::dup2(null, 0);
        ::close(null);
    }
    // Opened before the chdir, so a relative logPath is taken from the caller's folder.
    const int fd = ::open(run.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::close(fd);
    }
    // 126 keeps a folder that cannot be entered apart from the 127 of a failed exec, which
    // RunProgram reads as a missing program. _exit leaves the parent's copied exit handlers and
    // stream buffers alone.
    if (!run.workDir.empty() && ::chdir(run.workDir.c_str()) != 0)
        ::_exit(126);
    ::execvp(argv[0], argv);
    ::_exit(127);
}

}  // namespace

std::string MakeScratchFolder(const std::string& prefix, const std::string& base)
{
    std::string where = base;
    if (where.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        where = tmp && *tmp ? tmp : "/tmp";
    }
    std::string pattern = where + "/" + prefix + "XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, zero-terminated copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    Running& r = Registry();
    {
        // Made and listed under one lock, so the signal thread cannot go through the list in
        // between and miss the folder. The block ends before AwaitStop to give the lock back.
        std::lock_guard<std::mutex> lock(r.mu);
        if (!r.stopping) {
            if (!mkdtemp(buf.data())) {
                throw std::runtime_error("cannot make a scratch folder under " + where + ": " + std::strerror(errno));
            }
            r.folders.insert(buf.data());
            return buf.data();
        }
    }
    AwaitStop();
}

void RemoveScratchFolder(const std::string& dir)
{
    std::error_code ec;
    // Deleted before it is forgotten, so a signal arriving in between still finds the folder
    // listed. The error code is dropped because a destructor calls this.
    std::filesystem::remove_all(dir, ec);
    ReleaseScratchFolder(dir);
}

void ReleaseScratchFolder(const std::string& dir)
{
    Running& r = Registry();
    std::lock_guard<std::mutex> lock(r.mu);
    // A stopping tool removes every folder it made, kept ones too.
    if (!r.stopping)
        r.folders.erase(dir);
}

ScratchFolder::ScratchFolder(const std::string& prefix, const std::string& base, std::string* keep)
    : dir_(MakeScratchFolder(prefix, base)),
      keep_(keep != nullptr)
{
    if (keep)
        *keep = dir_;
}

ScratchFolder::~ScratchFolder()
{
    if (keep_) {
        ReleaseScratchFolder(dir_);
    } else {
        RemoveScratchFolder(dir_);
    }
}

void StopToken::Stop()
{
    Running& r = Registry();
    std::lock_guard<std::mutex> lock(r.mu);
    // Under the lock: a run forks under it too, so it either sees the flag
    // before it starts nec2c or has its group listed here.
    stopped_ = true;
    // Tokens are compared by address, so one call ends each run that shares this token and no
    // other. A negative pid addresses the whole group. Reaping is left to the thread in
    // RunProgram, which then throws SolverStopped.
    for (const auto& [group, token] : r.tokens) {
        if (token == this)
            ::kill(-group, SIGKILL);
    }
}

void StopSolversOnSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&set, sig);
        // Blocked before the thread is created, because threads inherit the mask and sigwait needs
        // its signals blocked.
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        std::thread([set] {
            int sig = 0;
            while (sigwait(&set, &sig) != 0) { }
            Running& r = Registry();
            {
                std::lock_guard<std::mutex> lock(r.mu);
                // Set under the same lock as the kills: a run forked earlier is in groups and is
                // killed, a later one sees the flag and parks in AwaitStop.
                r.stopping = true;
                for (pid_t g : r.groups)
                    ::kill(-g, SIGKILL);
            }
            // The runs see their groups end and reap them; then nothing of
            // them writes into the folders any more.
            for (int i = 0; i < 200; ++i) {
                {
                    // Taken anew each turn, since the runs need the lock to erase their groups.
                    // 200 turns of 10 ms bound the wait to about 2 s; after that the folders go
                    // even if a group is still listed.
                    std::lock_guard<std::mutex> lock(r.mu);
                    if (r.groups.empty())
                        break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // Held to the end: no folder is made after these are removed.
            r.mu.lock();
            for (const std::string& dir : r.folders) {
                std::error_code ec;
                std::filesystem::remove_all(dir, ec);
            }
            ::signal(sig, SIG_DFL);
            // With the default action back and the signal unblocked in this thread, raise ends the
            // process as killed by that signal, which its parent can see. The _exit is a fallback:
            // 128 + 2 = 130 for SIGINT.
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, sig);
            pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
            ::raise(sig);
            ::_exit(128 + sig);
        }).detach();
    });
}

ProgramEnd RunProgram(const ProgramRun& run)
{
    if (run.command.empty())
        throw std::logic_error("RunProgram without a program");
    // The arguments as exec wants them, made before the fork.
    std::vector<std::string> words = run.command;
    // The pointers aim into words, which must stay unchanged until the fork; exec needs the null
    // pointer as the end of the list.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    Running& running = Registry();
    StopToken* stop = run.stop;
    pid_t pid = 0;
    {
        std::unique_lock<std::mutex> lock(running.mu);
        if (running.stopping) {
            // AwaitStop does not return, so a lock still held here would block the signal thread
            // for good.
            lock.unlock();
            AwaitStop();
        }
        if (stop && stop->Stopped())
            throw SolverStopped();
        pid = fork();
        if (pid == 0)
            ExecProgram(run, argv.data());
        if (pid < 0)
            throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
        // Also here, so that the group exists before anyone signals it.
        ::setpgid(pid, pid);
        running.groups.insert(pid);
        if (stop)
            running.tokens[pid] = stop;
    }
    // Ends whatever is left of the group, reaps the program and forgets it.
    // The group leader is reaped last, so its number names no other group.
    auto endGroup = [&](int& status) {
        ::kill(-pid, SIGKILL);
        // An interrupted wait has reaped nothing and is tried again.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        std::lock_guard<std::mutex> lock(running.mu);
        running.groups.erase(pid);
        running.tokens.erase(pid);
    };
    // Poll rather than block, so that a program that hangs (or crawls on a
    // model far larger than meant) is stopped at the limit.
    const auto start = std::chrono::steady_clock::now();
    auto watched = start;
    ProgramEnd end;
    for (;;) {
        siginfo_t info{};
        // WNOWAIT only looks: the ended program stays unreaped and its pid taken, so endGroup can
        // still signal the group by number. When nothing has ended, WNOHANG gives 0 with si_pid 0,
        // which is why info is cleared each turn.
        const int got = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (got == 0 && info.si_pid == pid)
            break;
        if (got < 0 && errno != EINTR) {
            // Saved first, as the calls in endGroup may overwrite errno.
            const int error = errno;
            endGroup(end.status);
            throw std::runtime_error(std::string("waitid: ") + std::strerror(error));
        }
        const auto now = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(now - start).count();
        if (elapsed > run.timeLimitSeconds) {
            endGroup(end.status);
            // A signal or a token may have ended the run just as the limit passed; both take
            // precedence over the timeout.
            if (Stopping())
                AwaitStop();
            if (stop && stop->Stopped())
                throw SolverStopped();
            end.timedOut = true;
            return end;
        }
        // The first call comes a second after the start. It runs on this thread, so a slow watch
        // also delays the next look at the time limit.
        if (run.watch && now - watched >= std::chrono::seconds(1)) {
            watched = now;
            try {
                run.watch();
            } catch (...) {
                endGroup(end.status);
                throw;
            }
        }
        // Short naps in the first second let a quick run return promptly; after that about 20
        // looks a second are enough.
        std::this_thread::sleep_for(std::chrono::milliseconds(elapsed < 1 ? 5 : 50));
    }
    // The program has ended, but processes it started may still run in its group. The kill ends
    // those and does not change the status the program already left.
    endGroup(end.status);
    if (Stopping())
        AwaitStop();
    if (stop && stop->Stopped())
        throw SolverStopped();
    end.notFound = WIFEXITED(end.status) && WEXITSTATUS(end.status) == 127;
    return end;
}

std::vector<FrequencyResult> RunNec(const std::string& deck, const std::string& scratchDir, std::string* keepDir,
    double timeLimitSeconds, StopToken* stop)
{
    // Comes before the folder is made, so a refused deck leaves nothing on disk.
    CheckSegments(SegmentsOfDeck(deck));
    if (stop && stop->Stopped())
        throw SolverStopped();
    // Lives until the function returns, so the folder outlasts the reading of the output and is
    // removed or released on every throw below.
    const ScratchFolder scratch("kvarnis-nec-", scratchDir, keepDir);
    const std::string& dir = scratch.Path();

    const std::string inPath = dir + "/lpda.nec";
    const std::string outPath = dir + "/lpda.out";
    const std::string logPath = dir + "/nec2c.log";
    {
        std::ofstream f(inPath, std::ios::binary);
        f << deck;
        if (!f)
            throw std::runtime_error("cannot write " + inPath);
    }
    ProgramRun run;
    // Each path is joined to its option as one argument, and no shell splits it, so blanks in the
    // path do not matter.
    run.command = {"nec2c", "-i" + inPath, "-o" + outPath};
    run.logPath = logPath;
    run.timeLimitSeconds = timeLimitSeconds;
    run.addressSpaceBytes = kNecAddressSpaceBytes;
    // At the caller's own priority: under nice, any ordinary load beside it
    // starves nec2c until its time limit runs out.
    run.stop = stop;
    // Throws unless nec2c exited with 0, so its output is read only after a good end.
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

}  // namespace kvnec
