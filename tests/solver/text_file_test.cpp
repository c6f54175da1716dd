// An export is put whole or not at all: what stands under its name when the
// write cannot be done.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "nec/text_file.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// The message of WriteTextFile's refusal, empty when it wrote.
std::string Refusal(const std::string& path, const std::string& text)
{
    try {
        kvnec::WriteTextFile(path, text);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

}  // namespace

TEST(Exports, ReplaceWholeNeverWriteThroughAndLeaveTheOldFileOnFailure)
{
    const kvtest::TempDir d;
    const std::string old = "f_MHz\nold and whole\n";

    // A FIFO or a folder under the name is refused at once, left as it is.
    const std::string fifo = d / "f.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_NE(Refusal(fifo, "x").find("not a regular file"), std::string::npos);
    EXPECT_TRUE(fs::is_fifo(fifo));
    fs::create_directories(d / "folder.csv");
    EXPECT_NE(Refusal(d / "folder.csv", "x").find("a folder has that name"), std::string::npos);

    // A link is replaced by the file; what it pointed to stays.
    const std::string target = d / "target.csv", link = d / "link.csv";
    kvtest::WriteBytes(target, old);
    fs::create_symlink(target, link);
    EXPECT_EQ(Refusal(link, "new\n"), "");
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(kvtest::ReadBytes(link), "new\n");
    EXPECT_EQ(kvtest::ReadBytes(target), old);

    // A write that fails half-way (a file-size limit, as a full disk) leaves
    // the old file whole and nothing beside it.
    const std::string report = d / "report.csv";
    kvtest::WriteBytes(report, old);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit small{16384, 16384};
        ::setrlimit(RLIMIT_FSIZE, &small);
        const std::string message = Refusal(report, std::string(100000, 'x'));
        ::_exit(message.find("File too large") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(kvtest::ReadBytes(report), old);
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(d.path()))
        files += e.path().filename().string().rfind(".kvarnis-", 0) == 0;
    EXPECT_EQ(files, 0u);
}
