// Start-up: from process start to the main window shown (first paint) with the
// design table loaded, against a minimal Qt Widgets program that only shows an
// empty window. Both are started alternately in one run; the counters give the
// medians and their ratio. Target: ratio <= 1.3.
//
// Runs on the X display in DISPLAY or, when there is none, on an Xvfb server of
// its own: a real display, where both programs meet the same font and window
// system set-up. (Offscreen, the empty window never loads a font, so the
// comparison would mostly measure the font database.)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string ProbeDir;

double RunSeconds(const std::string& program)
{
    const std::string path = ProbeDir + "/" + program;
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(end - start).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_StartupAgainstMinimalQt(benchmark::State& state)
{
    std::vector<double> minimal, kvarnis;
    // One warm-up pair fills the page cache for both.
    RunSeconds("startup_probe_minimal");
    RunSeconds("startup_probe_kvarnis");
    for (auto _ : state) {
        const double m = RunSeconds("startup_probe_minimal");
        const double k = RunSeconds("startup_probe_kvarnis");
        if (m < 0 || k < 0) {
            state.SkipWithError("a probe failed to start or exit cleanly");
            return;
        }
        minimal.push_back(m);
        kvarnis.push_back(k);
        state.SetIterationTime(k);
    }
    const double mm = Median(minimal), km = Median(kvarnis);
    state.counters["minimal_ms"] = mm * 1e3;
    state.counters["kvarnis_ms"] = km * 1e3;
    state.counters["ratio"] = km / mm;
    state.counters["target_ratio"] = 1.3;
}
BENCHMARK(BM_StartupAgainstMinimalQt)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// Starts Xvfb on a free display and points DISPLAY at it; returns its pid,
// or 0 when it cannot be started.
pid_t StartXvfb()
{
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return 0;
    }
    char display[16] = {};
    const ssize_t n = read(fds[0], display, sizeof display - 1);
    close(fds[0]);
    if (n <= 0) {
        kill(pid, SIGTERM);
        return 0;
    }
    display[n] = '\0';
    if (char* nl = std::strchr(display, '\n'))
        *nl = '\0';
    setenv("DISPLAY", (std::string(":") + display).c_str(), 1);
    return pid;
}

int main(int argc, char** argv)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        ProbeDir = std::string(self, static_cast<std::size_t>(n));
        ProbeDir.erase(ProbeDir.rfind('/'));
    }
    // The start-up load reads "datebase.txt" from the working directory.
    if (chdir(ProbeDir.c_str()) != 0)
        return 1;
    pid_t xvfb = 0;
    if (std::getenv("DISPLAY") == nullptr) {
        xvfb = StartXvfb();
        if (xvfb == 0) {
            std::fprintf(stderr, "no X display and no Xvfb: measuring offscreen\n");
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (xvfb != 0) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
    return 0;
}
