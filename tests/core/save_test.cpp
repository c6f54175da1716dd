// Saving under a name that never overwrites an existing file.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "calc/errors.h"
#include "output/save.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// Members are initialized in declaration order, so `real` is read after `cwd` has been set up from
// `dir`. Destruction runs the other way, with `cwd` going before `dir`. Keep this order.
class SaveTest : public ::testing::Test {
protected:
    SaveTest()
        : cwd(dir.path()),
          real(fs::current_path().string())
    { }

    // Returns the message of a FileError, or a marker text when the save succeeds, so a missing
    // failure shows up as a plain string mismatch. Other exception types pass through and fail the
    // test.
    std::string CreateFailure(const std::string& path)
    {
        try {
            kv::SaveNeverOverwrite(path, ".txt", "report");
        } catch (const kv::FileError& e) {
            return e.what();
        }
        return "(no failure)";
    }

    kvtest::TempDir dir;
    kvtest::ScopedCwd cwd;  // replacement names land in the folder of the confirmed file
    std::string real;       // that folder as the current directory names it
};

TEST_F(SaveTest, FreeNameIsWrittenAndReturnedAsConfirmed)
{
    const std::string path = real + "/antenna.txt";
    EXPECT_EQ(kv::SaveNeverOverwrite(path, ".txt", "a\r\nb\r\n"), path);
    EXPECT_EQ(kvtest::ReadBytes(path), "a\r\nb\r\n");
}

// Both later calls confirm the same taken path. The number starts at 1 and rises past names
// already in use, and a replacement is returned as a bare file name, whereas a free name comes
// back exactly as it was passed.
TEST_F(SaveTest, TakenNameMovesOnToAntennaK)
{
    const std::string path = real + "/antenna.txt";
    kvtest::WriteBytes(path, "first");
    EXPECT_EQ(kv::SaveNeverOverwrite(path, ".txt", "second"), "antenna(1).txt");
    EXPECT_EQ(kv::SaveNeverOverwrite(path, ".txt", "third"), "antenna(2).txt");
    EXPECT_EQ(kvtest::ReadBytes(path), "first");
    EXPECT_EQ(kvtest::ReadBytes(real + "/antenna(1).txt"), "second");
    EXPECT_EQ(kvtest::ReadBytes(real + "/antenna(2).txt"), "third");
}

// The replacement keeps neither the confirmed stem nor its extension: report.txt with ".maa"
// becomes antenna(1).maa. Numbering starts at 1 even though antenna.maa itself is free.
TEST_F(SaveTest, TakenOtherNameIsReplacedByAntenna)
{
    kvtest::WriteBytes(real + "/report.txt", "keep");
    EXPECT_EQ(kv::SaveNeverOverwrite(real + "/report.txt", ".maa", "model"), "antenna(1).maa");
    EXPECT_EQ(kvtest::ReadBytes(real + "/report.txt"), "keep");
    EXPECT_EQ(kvtest::ReadBytes(real + "/antenna(1).maa"), "model");
    EXPECT_FALSE(fs::exists(real + "/report(1).txt"));
}

// The extension argument serves replacement names only and is not appended to a free confirmed
// name.
TEST_F(SaveTest, NameWithoutExtensionStaysWithout)
{
    EXPECT_EQ(kv::SaveNeverOverwrite(real + "/antenna", ".txt", "x"), real + "/antenna");
    EXPECT_EQ(kvtest::ReadBytes(real + "/antenna"), "x");
}

TEST_F(SaveTest, EmptyContentMakesAnEmptyFile)
{
    EXPECT_EQ(kv::SaveNeverOverwrite(real + "/antenna.maa", ".maa", ""), real + "/antenna.maa");
    EXPECT_EQ(fs::file_size(real + "/antenna.maa"), 0u);
}

// A directory does not count as a taken file, so the save fails here and does not move on to
// antenna(1).txt.
TEST_F(SaveTest, FolderUnderTheConfirmedNameIsNoFileAndCannotBeCreated)
{
    ASSERT_EQ(::mkdir((real + "/antenna.txt").c_str(), 0755), 0);
    EXPECT_EQ(CreateFailure(real + "/antenna.txt"), "Cannot create file \"" + real + "/antenna.txt\". Is a directory");
}

// The regular file pushes the save on to number 1, where the directory stops it. The error carries
// the full path, unlike the bare name returned on success.
TEST_F(SaveTest, FolderUnderAReplacementNameShowsItsFullPath)
{
    kvtest::WriteBytes(real + "/antenna.txt", "first");
    ASSERT_EQ(::mkdir((real + "/antenna(1).txt").c_str(), 0755), 0);
    EXPECT_EQ(
        CreateFailure(real + "/antenna.txt"), "Cannot create file \"" + real + "/antenna(1).txt\". Is a directory");
}

TEST_F(SaveTest, MissingFolder)
{
    EXPECT_EQ(CreateFailure(real + "/gone/antenna.txt"),
        "Cannot create file \"" + real + "/gone/antenna.txt\". No such file or directory");
}

TEST_F(SaveTest, FolderWithoutWriteAccess)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: permission bits do not stop writes (MissingFolder covers the failure)";
    // Mode 0555 lets the folder be entered and listed, but no entry can be created in it.
    ASSERT_EQ(::mkdir((real + "/locked").c_str(), 0555), 0);
    EXPECT_EQ(CreateFailure(real + "/locked/antenna.txt"),
        "Cannot create file \"" + real + "/locked/antenna.txt\". Permission denied");
}

// An existence check that follows links finds nothing here, yet the name is occupied. Creation has
// to fail without making the link's target, and no replacement name is tried.
TEST_F(SaveTest, NeverWritesThroughADanglingLink)
{
    ASSERT_EQ(::symlink((real + "/target.txt").c_str(), (real + "/antenna.txt").c_str()), 0);
    EXPECT_EQ(CreateFailure(real + "/antenna.txt"), "Cannot create file \"" + real + "/antenna.txt\". File exists");
    EXPECT_FALSE(fs::exists(real + "/target.txt"));
}

TEST_F(SaveTest, FailedWriteRemovesTheHalfWrittenFile)
{
    if (kvtest::kWebAssembly)
        GTEST_SKIP() << "no file-size limit";
    // A file size limit of 4 bytes makes the write fail after creation.
    struct sigaction ignore { };
    // By default SIGXFSZ ends the process. Once it is ignored, the oversized write returns an
    // error that the code under test can report.
    ignore.sa_handler = SIG_IGN;
    struct sigaction old { };
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old), 0);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // back without privileges.
    rlimit small = saved;
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    // The outcome is kept in a flag and checked after the limit and signal handler are restored,
    // because the 4-byte limit applies to every file the process writes.
    bool streamError = false;
    try {
        // The text has 20 bytes, so the file can be created but cannot be written in full.
        kv::SaveNeverOverwrite(real + "/antenna.txt", ".txt", "more than four bytes");
    } catch (const kv::StreamWriteError& e) {
        streamError = std::string(e.what()) == "Stream write error";
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_TRUE(streamError);
    EXPECT_FALSE(fs::exists(real + "/antenna.txt"));
}

}  // namespace
