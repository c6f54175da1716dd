#include "solver/solver.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kvnec {

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> w;
    std::string s;
    while (in >> s) w.push_back(s);
    return w;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> v;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) v.push_back(l);
    return v;
}

namespace {

bool ToDouble(const std::string& s, double& v)
{
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && errno == 0;
}

}  // namespace

std::optional<double> ReadFrequencyHeading(const std::string& line)
{
    if (line.find("FREQUENCY :") == std::string::npos && line.find("FREQUENCY=") == std::string::npos)
        return std::nullopt;
    const auto w = Words(line.substr(line.find_first_of(":=") + 1));
    double mhz = 0;
    if (w.empty() || !ToDouble(w[0], mhz)) throw std::runtime_error("nec2c: unreadable frequency line");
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
    if (w.size() < 5 || !ToDouble(w[0], s.thetaDeg) || !ToDouble(w[1], s.phiDeg) || !ToDouble(w[4], s.totalDbi))
        return std::nullopt;
    return s;
}

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::vector<FrequencyResult> ParseNecOutput(const std::string& text)
{
    std::vector<FrequencyResult> out;
    std::istringstream in(text);
    std::string line;
    enum class Mode { None, Input, Pattern } mode = Mode::None;
    bool patternData = false;  // a pattern line has been read in this block
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (const auto mhz = ReadFrequencyHeading(line)) {
            FrequencyResult r;
            r.mhz = *mhz;
            out.push_back(r);
            mode = Mode::None;
            continue;
        }
        if (out.empty()) continue;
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
            if (w.empty() || !ToDouble(w[0], r.averageGain)) throw std::runtime_error("nec2c: unreadable average gain");
            r.hasAverage = true;
            mode = Mode::None;
            continue;
        }
        if (mode == Mode::Input) {
            // Heading lines, then one line per source:
            // TAG SEG V(re im) I(re im) Z(re im) Y(re im) POWER
            const auto w = Words(line);
            double zr = 0, zi = 0;
            if (w.size() == 11 && ToDouble(w[6], zr) && ToDouble(w[7], zi)) {
                if (r.hasZin) throw std::runtime_error("nec2c: more than one source");
                r.zin = {zr, zi};
                r.hasZin = true;
                mode = Mode::None;
            }
        } else if (mode == Mode::Pattern) {
            // Heading lines, then pattern lines up to the first line that is
            // not one.
            const auto sample = ReadPatternLine(line);
            if (!sample) {
                if (patternData) mode = Mode::None;
                continue;
            }
            patternData = true;
            r.peakDbi = std::fmax(r.peakDbi, sample->totalDbi);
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
    if (out.empty()) throw std::runtime_error("nec2c printed no frequency");
    for (const auto& r : out) {
        if (!r.hasZin || !r.hasForward || !r.hasBackward || !r.hasAverage) {
            throw std::runtime_error("nec2c output at " + std::to_string(r.mhz) +
                                     " MHz lacks the input impedance, the pattern or the average gain");
        }
    }
    return out;
}

std::vector<FrequencyResult> RunNec(const std::string& deck, const std::string& scratchDir, std::string* keepDir,
                                    double timeLimitSeconds)
{
    namespace fs = std::filesystem;
    std::string base = scratchDir;
    if (base.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        base = tmp && *tmp ? tmp : "/tmp";
    }
    std::string pattern = base + "/kvarnis-nec-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        throw std::runtime_error("cannot make a scratch folder under " + base + ": " + std::strerror(errno));
    }
    const std::string dir = buf.data();
    struct Cleanup {
        std::string dir;
        bool keep;
        ~Cleanup()
        {
            if (!keep) {
                std::error_code ec;
                std::filesystem::remove_all(dir, ec);
            }
        }
    } cleanup{dir, keepDir != nullptr};
    if (keepDir) *keepDir = dir;

    const std::string inPath = dir + "/lpda.nec";
    const std::string outPath = dir + "/lpda.out";
    const std::string logPath = dir + "/nec2c.log";
    {
        std::ofstream f(inPath, std::ios::binary);
        f << deck;
        if (!f) throw std::runtime_error("cannot write " + inPath);
    }
    const std::string inArg = "-i" + inPath;
    const std::string outArg = "-o" + outPath;
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        // At the caller's own priority: under nice, any ordinary load beside
        // it starves the solver until its time limit runs out.
        const int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        execlp("nec2c", "nec2c", inArg.c_str(), outArg.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Poll rather than block, so that a solver that hangs (or crawls on a
    // deck far larger than meant) is stopped at the limit.
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed > timeLimitSeconds) {
            kill(pid, SIGKILL);
            cleanup.keep = true;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            char limit[32];
            std::snprintf(limit, sizeof limit, "%g", timeLimitSeconds);
            throw std::runtime_error(std::string("nec2c did not finish within the time limit of ") + limit +
                                     " s and was stopped; its deck is kept in " + dir);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(elapsed < 1 ? 5 : 50));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::string log = ReadAll(logPath);
        if (code == 127) log = "nec2c not found (Debian package nec2c; see scripts/install-deps.sh)";
        throw std::runtime_error("nec2c failed (exit " + std::to_string(code) + "): " + log);
    }
    if (!std::filesystem::exists(outPath)) {
        throw std::runtime_error("nec2c finished but its output " + outPath + " is gone (was the folder removed?)");
    }
    return ParseNecOutput(ReadAll(outPath));
}

}  // namespace kvnec
