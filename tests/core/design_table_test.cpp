// The design table: its line rules, NUL, code page, the layout of its
// writer, and files that cannot be read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "calc/design_table.h"
#include "calc/errors.h"
#include "output/files.h"
#include "tests/test_support.h"

namespace {

using Lines = std::vector<std::string>;

// Goes through size() and operator[] as callers do, so one comparison of the result checks the
// line count, the order and the text together.
Lines AllLines(const kv::DesignTable& table)
{
    Lines lines;
    for (std::size_t n = 0; n < table.size(); ++n)
        lines.push_back(table[n]);
    return lines;
}

struct SplitCase {
    const char* name;
    std::string bytes;
    Lines lines;
};

// GoogleTest finds this overload by its name and prints the case's name in a failure, not the
// members.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

class SplitLines : public ::testing::TestWithParam<SplitCase> { };

TEST_P(SplitLines, ByTheLineRules)
{
    EXPECT_EQ(AllLines(kv::DesignTable(GetParam().bytes)), GetParam().lines);
}

using namespace std::string_literals;

// Cases with a NUL carry the s suffix: a plain literal would be cut at the NUL before the table
// saw it. In "a\r\r\nb" the first CR ends "a" and the CR LF pair ends an empty line. The byte
// order mark is a literal of its own because a hex escape takes every hex digit after it, and "50"
// would join \xBF.
INSTANTIATE_TEST_SUITE_P(Shapes, SplitLines,
    ::testing::Values(SplitCase{"Empty", "", {}}, SplitCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
        SplitCase{"LoneLf", "a\nb\n", {"a", "b"}}, SplitCase{"LoneCr", "a\rb\r", {"a", "b"}},
        SplitCase{"LastLineWithoutBreak", "a\r\nb", {"a", "b"}},
        SplitCase{"EmptyLinesBetween", "a\n\nb\r\n\r\nc", {"a", "", "b", "", "c"}},
        SplitCase{"CrThenCrLf", "a\r\r\nb", {"a", "", "b"}}, SplitCase{"LfThenCr", "a\n\rb", {"a", "", "b"}},
        SplitCase{"OnlyABreak", "\r\n", {""}}, SplitCase{"NulEndsTheText", "a\r\nb\0c\r\nd"s, {"a", "b"}},
        SplitCase{"NulAtTheStart", "\0a\r\n"s, {}}, SplitCase{"SpacesKept", " 7,5 \r\n\t1", {" 7,5 ", "\t1"}},
        SplitCase{"Windows1251Decoded", "\xC4\xE8\xEF\xEE\xEB\xFC \xB9", {"Диполь №"}},
        SplitCase{"ByteOrderMarkStaysInLineZero",
            "\xEF\xBB\xBF"
            "50\r\n1",
            {"п»ї50", "1"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ReadDesignTableFile, ReadsTheWholeFile)
{
    kvtest::TempDir dir;
    kvtest::Table table;
    // One line after the 144 of the blocks: it makes the count 145 and lands at index 144.
    table.extra = {"лишняя"};
    table.WriteTo(dir.path());
    const Lines lines = AllLines(kv::ReadDesignTableFile(dir / "datebase.txt"));
    ASSERT_EQ(lines.size(), 145u);
    EXPECT_EQ(lines[0], "50");
    EXPECT_EQ(lines[13], "7,5");  // stored as read
    EXPECT_EQ(lines[144], "лишняя");
}

TEST(ReadDesignTableFile, LargeFileReadPastOneBuffer)
{
    kvtest::TempDir dir;
    std::string bytes;
    // The numbers take 238,890 digits and 50,000 line feeds, 288,890 bytes in all. A read that
    // stopped early would lose lines or cut the last one.
    for (int i = 0; i < 50000; ++i)
        bytes += std::to_string(i) + "\n";
    kvtest::WriteBytes(dir / "datebase.txt", bytes);
    const Lines lines = AllLines(kv::ReadDesignTableFile(dir / "datebase.txt"));
    ASSERT_EQ(lines.size(), 50000u);
    EXPECT_EQ(lines.back(), "49999");
}

TEST(ReadDesignTableFile, MissingFileNamesFullPathAndCause)
{
    kvtest::TempDir dir;
    EXPECT_EQ(kvtest::OpenFailure(dir / "datebase.txt"),
        "Cannot open file \"" + (dir / "datebase.txt") + "\". No such file or directory");
}

TEST(ReadDesignTableFile, RelativeNameExpandedAgainstCurrentFolder)
{
    kvtest::TempDir dir;
    const kvtest::ScopedCwd cwd(dir.path());
    // Asked for after the change of folder, since the system answers with symbolic links resolved
    // and the temporary folder's own path may contain one.
    const std::string real = std::filesystem::current_path().string();
    EXPECT_EQ(kvtest::OpenFailure("datebase.txt"),
        "Cannot open file \"" + real + "/datebase.txt\". No such file or directory");
    kvtest::Table().WriteTo(dir.path());
    EXPECT_EQ(kv::ReadDesignTableFile("datebase.txt").size(), 144u);
}

TEST(ReadDesignTableFile, FolderInTheWayFailsCleanly)
{
    kvtest::TempDir dir;
    // Linux lets a folder be opened for reading, so a successful open alone does not show that
    // there is a table to read.
    ASSERT_EQ(::mkdir((dir / "datebase.txt").c_str(), 0755), 0);
    EXPECT_EQ(kvtest::OpenFailure(dir / "datebase.txt"),
        "Cannot open file \"" + (dir / "datebase.txt") + "\". Is a directory");
}

TEST(ReadDesignTableFile, UnreadableFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: permission bits do not stop reading";
    kvtest::TempDir dir;
    kvtest::Table().WriteTo(dir.path());
    // Mode 0 stops the owner too. The file can still be deleted afterwards, as that depends on the
    // folder's permissions.
    ASSERT_EQ(::chmod((dir / "datebase.txt").c_str(), 0), 0);
    EXPECT_EQ(kvtest::OpenFailure(dir / "datebase.txt"),
        "Cannot open file \"" + (dir / "datebase.txt") + "\". Permission denied");
}

// The committed fixture that the window test, the end-to-end test and the
// benchmarks read is the writer's table, byte for byte.
TEST(FixtureTable, CommittedFileIsTheWritersTable)
{
    // A change to the writer's table needs the committed file written anew, or this comparison
    // fails.
    EXPECT_EQ(kvtest::ReadBytes(KV_TEST_DATA_DIR "/data/datebase.txt"), kvtest::FixtureTableBytes());
}

}  // namespace
