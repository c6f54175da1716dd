// The file calls: reading a table from hostile files, creating saved files
// that are complete or absent, folder names that are not UTF-8, and the
// memory probe under the process's own limits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#if __has_include(<sys/syscall.h>)
#include <sys/syscall.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include "calc/errors.h"
#include "command/command.h"
#include "output/files.h"
#include "output/save.h"
#include "tests/test_support.h"

// How the program names a complete file without replacing another, as it
// sees it: renameat2, or link where the C library has no renameat2; each
// fails as on a file system that can do neither (FAT, exFAT) while a test
// asks: renameat2 with EINVAL for any flag, link with EPERM. The program's
// libraries are linked in statically, so this definition is the one they
// call.
namespace {
bool renameFlagsUnknown = false;
}
#if defined(RENAME_NOREPLACE)
extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept
{
    if (renameFlagsUnknown && flags != 0) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}
#else
extern "C" int link(const char* from, const char* to)
{
    if (renameFlagsUnknown) {
        errno = EPERM;
        return -1;
    }
    return ::linkat(AT_FDCWD, from, AT_FDCWD, to, 0);
}
#endif

namespace {

namespace fs = std::filesystem;

using kvtest::kAddressSanitizer;

// Runs `body` in a child process and answers its exit code; a child killed
// by a signal fails the test. The child's peak resident memory in KiB goes to
// `peakKib` when given.
int InChild(const std::function<int()>& body, long* peakKib = nullptr)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        ::_exit(code);
    }
    int status = 0;
    rusage usage{};
    EXPECT_EQ(::wait4(pid, &status, 0, &usage), pid);
    if (peakKib != nullptr)
        *peakKib = usage.ru_maxrss;
    EXPECT_TRUE(WIFEXITED(status)) << "child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child's exit code when a process limit it set does not hold: qemu-user
// keeps RLIMIT_AS and RLIMIT_DATA from the emulated program (the memory is
// the emulator's own) and reports its own limits instead.
constexpr int kLimitIgnored = 77;

// Sets both values of a process limit; 0, kLimitIgnored when the limit does
// not hold afterwards, or 2 when the system refuses it.
int SetLimit(int resource, rlim_t value)
{
    const rlimit limit{value, value};
    rlimit now{};
    if (::setrlimit(resource, &limit) != 0)
        return 2;
    return ::getrlimit(resource, &now) == 0 && now.rlim_cur == value ? 0 : kLimitIgnored;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// ---------------------------------------------------------------------------
// Reading the table

struct NotAFileCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* cause;
};

void PrintTo(const NotAFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class NotAFile : public ::testing::TestWithParam<NotAFileCase> { };

// Nothing but a regular file is read, and nothing waits: a FIFO without a
// writer would block an open or read for ever, a device never ends.
TEST_P(NotAFile, FailsAtOnceWithItsCause)
{
    if (kvtest::kWebAssembly && std::string(GetParam().name) == "Fifo")
        GTEST_SKIP() << "under node a FIFO opens as an empty file";
    kvtest::TempDir dir;
    const std::string path = dir / "datebase.txt";
    GetParam().make(path);
    EXPECT_EQ(kvtest::OpenFailure(path), "Cannot open file \"" + path + "\". " + GetParam().cause);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotAFile,
    ::testing::Values(
        NotAFileCase{"Fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "Invalid argument"},
        NotAFileCase{"LinkToADevice", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); },
            "Invalid argument"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ReadTextUpToNul, StopsAtTheFirstNul)
{
    kvtest::TempDir dir;
    const std::string junk(200000, '\xFF');
    kvtest::WriteBytes(dir / "datebase.txt", std::string("50\r\n1\0", 6) + junk);
    EXPECT_EQ(kv::ReadTextUpToNul(dir / "datebase.txt"), "50\r\n1");
}

// A sparse file reports any size; its holes read as NUL, so a table of 50 GB
// with nothing but a hole after its text is that text.
TEST(ReadTextUpToNul, HugeSparseFileIsReadOnlyToItsHole)
{
    if (kvtest::kWebAssembly)
        GTEST_SKIP() << "emscripten's file calls cut sizes beyond 2 GB";
    kvtest::TempDir dir;
    const std::string path = dir / "datebase.txt";
    kvtest::WriteBytes(path, "50\r\n");
    ASSERT_EQ(::truncate(path.c_str(), off_t{50} << 30), 0);
    EXPECT_EQ(kv::ReadTextUpToNul(path), "50\r\n");
    EXPECT_TRUE(kv::ReadDesignTableFile(path).size() == 1);
}

// 32 MB of line feeds are 32 million empty lines; the table keeps the bytes
// and a few marks, not a string per line.
TEST(ReadDesignTableFile, MemoryGrowsWithTheBytesNotTheLines)
{
    if (kvtest::kWebAssembly)
        GTEST_SKIP() << "no child processes to measure";
    if (kAddressSanitizer)
        GTEST_SKIP() << "resident memory is the sanitizer's";
    kvtest::TempDir dir;
    const std::string path = dir / "datebase.txt";
    const std::size_t bytes = std::size_t{32} << 20;
    kvtest::WriteBytes(path, std::string(bytes, '\n'));

    long before = 0;
    InChild([] { return 0; }, &before);
    long peak = 0;
    const int code = InChild(
        [&] {
            const kv::DesignTable table = kv::ReadDesignTableFile(path);
            const bool right = table.size() == bytes && table.Line(143).empty() &&
                table.Line(static_cast<std::int64_t>(bytes) - 1).empty();
            return right ? 0 : 1;
        },
        &peak);
    EXPECT_EQ(code, 0);
    EXPECT_LT(peak - before, static_cast<long>(3 * bytes / 1024)) << "peak " << peak << " KiB";
}

// ---------------------------------------------------------------------------
// Lines found from sparse marks

// Lines of every length, many more than the table normalises, found one by
// one in any order as a plain split would give them.
TEST(DesignTable, FindsEveryLineAcrossItsMarks)
{
    std::vector<std::string> lines;
    std::string bytes;
    const char* const breaks[] = {"\r\n", "\n", "\r"};
    for (int i = 0; i < 3000; ++i) {
        const std::size_t length = (i % 7 == 0) ? 5000 + i : static_cast<std::size_t>(i % 5);
        lines.push_back(std::string(length, static_cast<char>('a' + i % 26)));
        bytes += lines.back() + breaks[i % 3];
    }
    const kv::DesignTable table(bytes);
    ASSERT_EQ(table.size(), lines.size());
    for (std::size_t n = lines.size(); n-- > 0;)
        ASSERT_EQ(table[n], lines[n]) << "line " << n;
    for (std::size_t n = 0; n < lines.size(); n += 97)
        ASSERT_EQ(table[n], lines[n]) << "line " << n;
    EXPECT_THROW(table.Line(static_cast<std::int64_t>(lines.size())), kv::ListIndexError);
    EXPECT_THROW(table.Line(-1), kv::ListIndexError);
}

TEST(DesignTable, NormalisesOnlyTheFirst144Lines)
{
    kvtest::Table tbl;
    tbl.extra = {"1,5"};
    kv::DesignTable table(tbl.Bytes());
    EXPECT_EQ(table[13], "7,5");
    table.Normalise('.');
    EXPECT_EQ(table[13], "7.5");
    EXPECT_EQ(table[144], "1,5");

    tbl.keepLines = 100;
    kv::DesignTable shortTable(tbl.Bytes());
    try {
        shortTable.Normalise('.');
        ADD_FAILURE() << "a table of 100 lines normalised";
    } catch (const kv::ListIndexError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (100)");
    }
    EXPECT_EQ(shortTable[13], "7.5");
}

TEST(DesignTableLines, PutsEveryPartAtItsOffset)
{
    std::array<kv::DesignBlock, kv::layout::kBlocks> blocks;
    for (int k = 0; k < kv::layout::kBlocks; ++k) {
        kv::DesignBlock& b = blocks[k];
        const std::string t = std::to_string(k);
        b.key = "key" + t;
        b.notes = {"note" + t};
        for (int i = 0; i < kv::layout::kSegments; ++i) {
            b.breakpoints[i] = "G" + t + std::to_string(i);
            b.divisors[i] = "m" + t + std::to_string(i);
            b.addends[i] = "c" + t + std::to_string(i);
        }
        b.stop = "stop" + t;
        b.stopDivisor = "l27" + t;
    }
    const std::vector<std::string> lines = kv::DesignTableLines(blocks);
    ASSERT_EQ(lines.size(), 144u);
    for (int k = 0; k < kv::layout::kBlocks; ++k) {
        const std::size_t s = static_cast<std::size_t>(kv::layout::kBlockLines * k);
        const std::string t = std::to_string(k);
        EXPECT_EQ(lines[s + kv::layout::kKey], "key" + t);
        EXPECT_EQ(lines[s + kv::layout::kFirstFree], "note" + t);
        EXPECT_EQ(lines[s + kv::layout::kFirstFree + 8], "");
        EXPECT_EQ(lines[s + kv::layout::kBreakpoints + 7], "G" + t + "7");
        EXPECT_EQ(lines[s + kv::layout::kStop], "stop" + t);
        EXPECT_EQ(lines[s + kv::layout::kDivisors], "m" + t + "0");
        EXPECT_EQ(lines[s + kv::layout::kStopDivisor], "l27" + t);
        EXPECT_EQ(lines[s + kv::layout::kAddends + 7], "c" + t + "7");
    }
    blocks[2].notes.assign(10, "x");
    EXPECT_THROW(kv::DesignTableLines(blocks), std::invalid_argument);
}

// ---------------------------------------------------------------------------
// Creating a saved file: complete or absent, whichever way the folder allows

// How a case creates its file: the way to start from, and whether renameat2
// answers RENAME_NOREPLACE with EINVAL, as on FAT and exFAT.
struct WayCase {
    const char* name;
    kv::CreateWay way;
    bool noReplaceUnknown = false;
};

void PrintTo(const WayCase& c, std::ostream* os)
{
    *os << c.name;
}

class CreateNewFile : public ::testing::TestWithParam<WayCase> {
protected:
    CreateNewFile() { renameFlagsUnknown = GetParam().noReplaceUnknown; }
    ~CreateNewFile() override { renameFlagsUnknown = false; }
    kvtest::TempDir dir;
};

TEST_P(CreateNewFile, CompleteUnderTheNameAndNothingElseWrittenOnce)
{
    const mode_t old = ::umask(022);
    const std::string bytes(300000, 'x');
    const std::uint64_t before = kvtest::BytesWritten();
    EXPECT_EQ(kv::CreateNewFile(dir / "antenna.txt", bytes, GetParam().way), 0);
    // Once: a second copy would double it (a sanitizer writes a few bytes).
    EXPECT_LT(kvtest::BytesWritten() - before, bytes.size() + 4096);
    ::umask(old);
    EXPECT_EQ(kvtest::ReadBytes(dir / "antenna.txt"), bytes);
    EXPECT_EQ(fs::status(dir / "antenna.txt").permissions(), fs::perms(0644));
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"antenna.txt"});
}

TEST_P(CreateNewFile, NeverReplacesWhatHasTheName)
{
    kvtest::WriteBytes(dir / "file", "keep");
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
    ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
    for (const char* name : {"file", "folder", "dangling"})
        EXPECT_EQ(kv::CreateNewFile(dir / name, "new", GetParam().way), EEXIST) << name;
    EXPECT_EQ(kvtest::ReadBytes(dir / "file"), "keep");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"dangling", "file", "folder"}));
    EXPECT_EQ(kv::CreateNewFile(dir / "gone/antenna.txt", "x", GetParam().way), ENOENT);
}

// A file-size limit kills a process that writes past it, unless SIGXFSZ is
// ignored, which the first save does; the write then fails with EFBIG.
TEST_P(CreateNewFile, FileSizeLimitIsAWriteErrorLeavingNothing)
{
    if (kvtest::kWebAssembly)
        GTEST_SKIP() << "no child processes, no file-size limit";
    const kv::CreateWay way = GetParam().way;
    const std::string folder = dir.path();
    const int code = InChild([&] {
        const rlimit small{100 * 1024, 100 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
            return 2;
        try {
            kv::CreateNewFile(folder + "/antenna.txt", std::string(4 << 20, 'x'), way);
        } catch (const kv::StreamWriteError&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(FolderEntries(folder).empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, CreateNewFile,
    ::testing::Values(WayCase{"AnonymousThenLink", kv::CreateWay::AnonymousThenLink},
        WayCase{"TempThenRename", kv::CreateWay::TempThenRename},
        WayCase{"NoReplaceUnknown", kv::CreateWay::TempThenRename, true},
        WayCase{"TempThenReplaceReservation", kv::CreateWay::TempThenReplaceReservation}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Folder names as bytes: Windows-1251 "Диполь" is no UTF-8

TEST(NonUtf8Folder, TableAndSavesWorkAndMessagesKeepTheBytes)
{
    if (kvtest::kWebAssembly)
        GTEST_SKIP() << "node takes file names as UTF-8 text";
    kvtest::TempDir dir;
    const std::string folder = dir / "\xC4\xE8\xEF\xEE\xEB\xFC";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const kvtest::ScopedCwd cwd(folder);
    const std::string real = kv::FullPath("");

    ASSERT_NE(real.find("\xC4\xE8\xEF\xEE\xEB\xFC/"), std::string::npos);
    EXPECT_EQ(kvtest::OpenFailure("datebase.txt"),
        "Cannot open file \"" + real + "datebase.txt\". No such file or directory");
    kvtest::Table().WriteTo(".");
    EXPECT_EQ(kv::ReadDesignTableFile("datebase.txt").size(), 144u);

    kv::DesignState s;
    kv::WriteTableHeadings(s);
    kvtest::SetInputs(s, kvtest::kExample);
    const kv::CalcOutcome outcome = kv::Calculate(s, {folder, '.'});
    EXPECT_EQ(outcome.kind, kv::CalcOutcome::Kind::Completed) << outcome.text;

    EXPECT_EQ(kv::SaveNeverOverwrite(real + "antenna.txt", ".txt", "r"), real + "antenna.txt");
    EXPECT_EQ(kv::SaveNeverOverwrite(real + "antenna.txt", ".txt", "r"), "antenna(1).txt");
    EXPECT_EQ(FolderEntries("."), (std::vector<std::string>{"antenna(1).txt", "antenna.txt", "datebase.txt"}));
}

TEST(ProgramFolder, IsTheFolderOfTheRunningProgram)
{
    const std::string folder = kv::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(fs::exists(folder + "/kvarnis_core_tests") || fs::exists(folder + "/kvarnis_core_tests.js"));
}

// ---------------------------------------------------------------------------
// The memory probe under the process's own limits

class MemoryLimit : public ::testing::TestWithParam<int> { };

// With 64 MB left under the limit the probe says so, and a design whose
// tables would need more stops with "Out of memory." before they grow.
TEST_P(MemoryLimit, CountsWhatTheProcessMayStillTake)
{
    if (kvtest::kWebAssembly)
        GTEST_SKIP() << "no child processes, no process limits";
    if (kAddressSanitizer)
        GTEST_SKIP() << "the sanitizer's shadow does not fit a small address-space limit";
    const int resource = GetParam();
    kvtest::TempDir dir;
    kvtest::Table tbl;
    for (kv::DesignBlock& b : tbl.blocks)
        b.divisors[7] = "12,0000012";  // at G = 12 dB: tau = 0.9999999, twelve million dipoles
    tbl.WriteTo(dir.path());
    const int code = InChild([&] {
        const std::uint64_t unlimited = kv::AvailableMemory();
        std::uint64_t used = 0;
        {
            std::FILE* f = std::fopen("/proc/self/status", "re");
            char line[256];
            const char* key = resource == RLIMIT_AS ? "VmSize:" : "VmData:";
            while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr)
                if (std::strncmp(line, key, std::strlen(key)) == 0)
                    used = std::strtoull(line + std::strlen(key), nullptr, 10) * 1024;
            if (f != nullptr)
                std::fclose(f);
        }
        const std::uint64_t room = std::uint64_t{64} << 20;
        if (used == 0)
            return 2;
        if (const int set = SetLimit(resource, static_cast<rlim_t>(used + room)); set != 0)
            return set;
        const std::uint64_t left = kv::AvailableMemory();
        if (!(left <= room && left > room / 2 && left < unlimited))
            return 3;
        kv::DesignState s;
        kv::WriteTableHeadings(s);
        kvtest::SetInputs(s, {"5", "75", "12", "1", "2", "12"});
        const kv::CalcOutcome outcome = kv::Calculate(s, {dir.path(), '.'});
        return outcome.text == "Out of memory." ? 0 : 4;
    });
    if (code == kLimitIgnored)
        GTEST_SKIP() << "the process limit does not hold (an emulator keeps it)";
    EXPECT_EQ(code, 0);
}

// When the estimate lets a calculation start and memory runs out all the same,
// the tables give their memory back and the answer is "Out of memory.".
TEST(MemoryRunsOut, WhileTheTablesGrowTheyGoBackToTheirHeadings)
{
    if (kvtest::kWebAssembly)
        GTEST_SKIP() << "no child processes, no process limits";
    if (kvtest::kAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer ends the process on a failed allocation";
    kvtest::TempDir dir;
    kvtest::Table tbl;
    for (kv::DesignBlock& b : tbl.blocks)
        b.divisors[7] = "12,000048";  // at G = 12 dB: tau = 0.999996, 300,000 dipoles
    tbl.WriteTo(dir.path());
    const int code = InChild([&] {
        // Room for the tables (about 420 MB) but not for the model text's
        // lines after them.
        if (const int set = SetLimit(RLIMIT_DATA, static_cast<rlim_t>(460) << 20); set != 0)
            return set;
        kv::DesignState s;
        kv::WriteTableHeadings(s);
        kvtest::SetInputs(s, {"5", "75", "12", "1", "2", "12"});
        kv::CalcEnvironment env{dir.path(), '.'};
        env.availableMemory = [] { return UINT64_MAX; };  // the estimate lets it start
        const kv::CalcOutcome outcome = kv::Calculate(s, env);
        if (outcome.text != "Out of memory.")
            return 3;
        if (s.wires.RowCount() != 1 || s.elements.RowCount() != 2 || !s.modelLines.empty())
            return 4;
        // What the tables held is free again: 400 MB in pieces of 64 KB fit
        // under the limit only when the tables' storage is free for reuse.
        // (One block that large would also need the top of the heap free,
        // which depends on where the process's other small allocations
        // happen to lie, not on the tables.)
        std::vector<std::unique_ptr<char[]>> pieces;
        pieces.reserve(400 * 16);
        for (int i = 0; i < 400 * 16; ++i) {
            pieces.emplace_back(new (std::nothrow) char[std::size_t{64} << 10]);
            if (!pieces.back())
                return 5;
            pieces.back()[0] = 1;
        }
        return 0;
    });
    if (code == kLimitIgnored)
        GTEST_SKIP() << "the process limit does not hold (an emulator keeps it)";
    EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(Limits, MemoryLimit, ::testing::Values(RLIMIT_AS, RLIMIT_DATA),
    [](const auto& p) { return std::string(p.param == RLIMIT_AS ? "AddressSpace" : "Data"); });

}  // namespace
