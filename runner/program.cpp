#include "runner/program.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "calc/number_text.h"

namespace kvnec {

namespace {

// Every scratch folder and every running program's group, so that a signal
// can end them all. The lock is held while a folder is made and while a
// program is started, so that nothing starts once the tool is stopping.
struct Running {
    std::mutex mu;
    bool stopping = false;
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
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

bool Stopping()
{
    Running& r = Registry();
    std::lock_guard<std::mutex> lock(r.mu);
    return r.stopping;
}

}  // namespace

std::string LogTail(const std::string& path, std::size_t bytes)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    const std::streamoff size = in.tellg();
    const std::streamoff from =
        size > static_cast<std::streamoff>(bytes) ? size - static_cast<std::streamoff>(bytes) : 0;
    in.seekg(from);
    std::string tail(static_cast<std::size_t>(size - from), '\0');
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    tail.resize(static_cast<std::size_t>(in.gcount()));
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' '))
        tail.pop_back();
    return (from > 0 ? "..." : "") + tail;
}

void CheckProgramEnd(const ProgramEnd& end, const std::string& program, const std::string& package,
    const std::string& logPath, double limitSeconds, const std::string& kept)
{
    if (end.timedOut) {
        throw std::runtime_error(program + " did not finish within the time limit of " +
            kv::GeneralText(limitSeconds, 6, kv::UserDecimalSeparator()) + " s and was stopped" +
            (kept.empty() ? std::string() : "; " + kept));
    }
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

// The child's side of vfork: it runs on the caller's memory, with every
// signal blocked, until it execs or exits, so it only makes system calls.
// A handler of the caller's would run on the caller's memory, so each
// signal the caller handles is set back to its default before any is let
// through.
[[noreturn]] void ExecProgram(const ProgramRun& run, char* const* argv)
{
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction action { };
        if (::sigaction(sig, nullptr, &action) == 0 && action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN) {
            action = {};
            action.sa_handler = SIG_DFL;
            ::sigaction(sig, &action, nullptr);
        }
    }
    // A group of its own, so that a stop reaches whatever the program starts.
    ::setpgid(0, 0);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit as{};
    if (run.addressSpaceBytes > 0 && ::getrlimit(RLIMIT_AS, &as) == 0) {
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
    const int fd = ::open(run.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::close(fd);
    }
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
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    Running& r = Registry();
    {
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
    // Under the lock: a run starts its program under it too, so it either sees the flag
    // before it starts its program or has its group listed here.
    stopped_ = true;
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
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        std::thread([set] {
            int sig = 0;
            while (sigwait(&set, &sig) != 0) { }
            Running& r = Registry();
            {
                std::lock_guard<std::mutex> lock(r.mu);
                r.stopping = true;
                for (pid_t g : r.groups)
                    ::kill(-g, SIGKILL);
            }
            // The runs see their groups end and reap them; then nothing of
            // them writes into the folders any more.
            for (int i = 0; i < 200; ++i) {
                {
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
    // The arguments as exec wants them, made before the child starts.
    std::vector<std::string> words = run.command;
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
            lock.unlock();
            AwaitStop();
        }
        if (stop && stop->Stopped())
            throw SolverStopped();
        // vfork, not fork: the caller's memory is neither copied nor made
        // copy-on-write. After a fork, each page the caller's threads then
        // write takes a fault until the child has exec'd; for a window that
        // starts a run every few tenths of a second and repaints in between,
        // those faults were about a third of its thread's processor time.
        sigset_t all, callers;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &callers);
        pid = vfork();
        if (pid == 0)
            ExecProgram(run, argv.data());
        const int error = errno;
        pthread_sigmask(SIG_SETMASK, &callers, nullptr);
        if (pid < 0)
            throw std::runtime_error(std::string("vfork: ") + std::strerror(error));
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
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        std::lock_guard<std::mutex> lock(running.mu);
        running.groups.erase(pid);
        running.tokens.erase(pid);
    };
    // Poll rather than block, so that a program that hangs (or crawls on a
    // model far larger than meant) is stopped at the limit. Between two
    // looks the wait is on the program's pidfd, which wakes the moment it
    // ends: a sleep there held each of a sweep's many short runs (about a
    // tenth of a second each) for half a poll on average. Where the kernel
    // has no pidfd, the sleep it was.
    // (By its system call: Debian 12's <sys/pidfd.h> declares pidfd_open
    // without C linkage.)
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    struct PidfdCloser {
        int fd;
        ~PidfdCloser()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closer{pidfd};
    const auto start = std::chrono::steady_clock::now();
    auto watched = start;
    ProgramEnd end;
    for (;;) {
        siginfo_t info{};
        const int got = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (got == 0 && info.si_pid == pid)
            break;
        if (got < 0 && errno != EINTR) {
            const int error = errno;
            endGroup(end.status);
            throw std::runtime_error(std::string("waitid: ") + std::strerror(error));
        }
        const auto now = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(now - start).count();
        if (elapsed > run.timeLimitSeconds) {
            endGroup(end.status);
            if (Stopping())
                AwaitStop();
            if (stop && stop->Stopped())
                throw SolverStopped();
            end.timedOut = true;
            return end;
        }
        if (run.watch && now - watched >= std::chrono::seconds(1)) {
            watched = now;
            try {
                run.watch();
            } catch (...) {
                endGroup(end.status);
                throw;
            }
        }
        const int pollMs = elapsed < 1 ? 5 : 50;
        if (pidfd >= 0) {
            pollfd ended{pidfd, POLLIN, 0};
            ::poll(&ended, 1, pollMs);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
        }
    }
    endGroup(end.status);
    if (Stopping())
        AwaitStop();
    if (stop && stop->Stopped())
        throw SolverStopped();
    end.notFound = WIFEXITED(end.status) && WEXITSTATUS(end.status) == 127;
    return end;
}

}  // namespace kvnec
