// Saving into a folder on a file system that has neither O_TMPFILE nor
// RENAME_NOREPLACE (FAT and exFAT, as on USB sticks): the folder is
// KV_SAVE_FOLDER, which fat_save_test.sh mounts. A save is complete under its
// name, written once, never replaces a file, and a save killed at any moment
// leaves no partial file under the name: nothing, an empty file, or the
// complete one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "output/files.h"
#include "output/save.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A fresh folder on the mounted file system, removed with what it holds.
class FatFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* mounted = std::getenv("KV_SAVE_FOLDER");
        if (mounted == nullptr)
            GTEST_SKIP() << "KV_SAVE_FOLDER is not set: run through fat_save_test.sh";
        folder = std::string(mounted) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        std::error_code ec;
        if (!folder.empty())
            fs::remove_all(folder, ec);
    }
    std::string operator/(const std::string& name) const { return folder + "/" + name; }

    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The size of the hidden temporary file of a save under way, if any.
    std::optional<std::uintmax_t> TempSize() const
    {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            if (entry.path().filename().string().starts_with(".kvarnis-")) {
                const std::uintmax_t size = fs::file_size(entry.path(), ec);
                if (!ec)
                    return size;
            }
        }
        return std::nullopt;
    }

    std::string folder;
};

// A pattern that shows where a partial file stops.
std::string Bytes(std::size_t size)
{
    std::string bytes;
    bytes.reserve(size);
    for (std::size_t block = 0; bytes.size() < size; ++block)
        bytes.append(std::min<std::size_t>(4096, size - bytes.size()), static_cast<char>('a' + block % 26));
    return bytes;
}

TEST_F(FatFolder, SaveIsCompleteWrittenOnceAndLeavesNothingElse)
{
    const std::string bytes = Bytes(3 << 20);
    const std::uint64_t before = kvtest::BytesWritten();
    ASSERT_EQ(kv::CreateNewFile(*this / "antenna.txt", bytes), 0);
    // Once: a second copy would double it (a sanitizer writes a few bytes).
    EXPECT_LT(kvtest::BytesWritten() - before, bytes.size() + 4096);
    EXPECT_EQ(kvtest::ReadBytes(*this / "antenna.txt"), bytes);
    EXPECT_EQ(Entries(), std::vector<std::string>{"antenna.txt"});
}

TEST_F(FatFolder, TakenNamesAreNeverReplaced)
{
    kvtest::ScopedCwd cwd(folder);  // antenna(k) is a bare name
    const std::string path = *this / "antenna.txt";
    EXPECT_EQ(kv::SaveNeverOverwrite(path, ".txt", "first"), path);
    EXPECT_EQ(kv::SaveNeverOverwrite(path, ".txt", "second"), "antenna(1).txt");
    EXPECT_EQ(kv::CreateNewFile(path, "third"), EEXIST);
    EXPECT_EQ(kvtest::ReadBytes(path), "first");
    EXPECT_EQ(kvtest::ReadBytes(*this / "antenna(1).txt"), "second");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"antenna(1).txt", "antenna.txt"}));
}

// What stands under the name after a save was killed.
enum class Left { Nothing, Empty, Complete, Partial };

const char* Describe(Left left)
{
    switch (left) {
    case Left::Nothing:
        return "nothing";
    case Left::Empty:
        return "an empty file";
    case Left::Complete:
        return "the complete file";
    case Left::Partial:
        break;
    }
    return "a partial file";
}

void PrintTo(Left left, std::ostream* os)
{
    *os << Describe(left);
}

class KilledSave : public FatFolder {
protected:
    const std::string bytes = Bytes(30 << 20);

    pid_t StartSave() const
    {
        const std::string name = *this / "antenna.txt";
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(kv::CreateNewFile(name, bytes) == 0 ? 0 : 1);
        return pid;
    }

    static void Kill(pid_t pid)
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

    // What a save left under the name; the folder is cleared for the next.
    Left InspectAndClear()
    {
        Left left = Left::Nothing;
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(*this / "antenna.txt", ec);
        if (!ec)
            left = size == 0                                                                ? Left::Empty
                : size == bytes.size() && kvtest::ReadBytes(*this / "antenna.txt") == bytes ? Left::Complete
                                                                                            : Left::Partial;
        for (const std::string& name : Entries())
            fs::remove(*this / name, ec);
        return left;
    }
};

// Killed as soon as the temporary file exists: the write into it (one call,
// for hundreds of milliseconds) is cut short, and nothing has the name.
TEST_F(KilledSave, WhileWritingLeavesNothingUnderTheName)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        const pid_t pid = StartSave();
        bool ended = false;
        while (!ended && !TempSize()) {
            ended = ::waitpid(pid, nullptr, WNOHANG) == pid;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        if (!ended)
            Kill(pid);
        // The file system shows the size once the writer is gone.
        const std::uintmax_t written = TempSize().value_or(bytes.size());
        const Left left = InspectAndClear();
        if (written < bytes.size()) {
            EXPECT_EQ(left, Left::Nothing) << "killed with " << written << " of " << bytes.size() << " bytes written";
            return;
        }
        EXPECT_NE(left, Left::Partial);
    }
    FAIL() << "no kill fell into the write";
}

// Killed at moments spread over a whole save: never a partial file.
TEST_F(KilledSave, AtAnyMomentLeavesNothingThatLooksComplete)
{
    const auto start = Clock::now();
    const pid_t whole = StartSave();
    int status = 0;
    ASSERT_EQ(::waitpid(whole, &status, 0), whole);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto duration = Clock::now() - start;
    ASSERT_EQ(InspectAndClear(), Left::Complete);

    constexpr int kMoments = 12;
    for (int i = 1; i <= kMoments; ++i) {
        const pid_t pid = StartSave();
        std::this_thread::sleep_for(duration * i / kMoments);
        Kill(pid);
        const Left left = InspectAndClear();
        EXPECT_NE(left, Left::Partial) << "killed at " << i << "/" << kMoments << " of a save";
        std::printf("killed at %2d/%d of a save: %s under the name\n", i, kMoments, Describe(left));
    }
}

}  // namespace
