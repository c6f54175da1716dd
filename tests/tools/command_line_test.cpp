// Tests of kvarnis-nec's command line, run as a program: its errors and exit
// codes, and the help of every command.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

struct ToolRun {
    int status = -1;
    std::string out, err;
};

ToolRun RunTool(const std::string& args)
{
    const kvtest::TempDir s;
    const std::string out = s / "out", err = s / "err";
    const int raw = std::system((std::string(KVNEC_BINARY) + " " + args + " >" + out + " 2>" + err).c_str());
    ToolRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = kvtest::ReadBytes(out);
    r.err = kvtest::ReadBytes(err);
    return r;
}

}  // namespace

TEST(CommandLine, BadUsageExitsWithOneAndSaysWhatIsWrong)
{
    const std::string six = "check 1.4 75 11,5 1 2 8 ";
    struct Case {
        std::string args, message;
    } cases[] = {
        {"", "A subcommand is required"},
        {"frob", "frob"},
        {"check 1.4 75 11,5 1 2", "inputs"},
        {six + "--freqs abc", "--freqs: 'abc' is not a whole number"},
        {six + "--freqs 12.5", "--freqs: '12.5' is not a whole number"},
        {six + "--freqs 20", "--freqs: 20 is less than 21"},
        {six + "--spw 0", "--spw: 0 is less than 1"},
        {six + "--bogus", "--bogus"},
        {six + "--plot", "--plot"},
        {"calibrate --taus 0.9,x --keys 0", "--taus: 'x' is not a number"},
        {"calibrate --residual much --keys 0", "--residual: 'much' is not a number"},
        {"verify --jobs two", "--jobs: 'two' is not a whole number"},
        {six + "--jobs 0", "--jobs: 0 is less than 1"},
        {six + "--time-limit 0", "--time-limit: use a positive number of seconds"},
        {"range 1.4 1", "inputs"},
        {"maa", "file"},
    };
    for (const Case& c : cases) {
        const ToolRun r = RunTool(c.args);
        EXPECT_EQ(r.status, 1) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_EQ(r.err.find("stoi"), std::string::npos) << r.err;
    }
}

TEST(CommandLine, ErrorsOfTheDesignOrTheFileExitWithOne)
{
    // A gain outside the table stops with the program's own message, before
    // the solver; a model file that is not there is named.
    const ToolRun gain = RunTool("check 1.4 75 30 1 2 8 --table " + std::string(KVNEC_GOLDEN_DIR) + "/../../data/datebase.txt");
    EXPECT_EQ(gain.status, 1) << gain.err;
    EXPECT_NE(gain.err.find("kvarnis-nec: "), std::string::npos) << gain.err;
    const ToolRun missing = RunTool("maa /nonexistent/antenna.maa");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot open /nonexistent/antenna.maa"), std::string::npos) << missing.err;
}

TEST(CommandLine, EveryCommandHasHelp)
{
    struct Case {
        std::string command;
        std::vector<std::string> mentions;
    } cases[] = {
        {"", {"check", "range", "maa", "calibrate", "verify", "Exit status"}},
        {"range", {"--table", "LAMBDA_MIN"}},
        {"check", {"--plot", "--png", "--deck", "--csv", "--json", "--s1p", "--tau", "--freqs", "LAMBDA_MIN"}},
        {"maa", {"FILE", "--freqs", "--jobs", "thin-wire"}},
        {"calibrate", {"--raw", "--taus", "--keys", "--residual"}},
        {"verify", {"--table", "--full", "--jobs", "--time-limit"}},
    };
    for (const Case& c : cases) {
        const ToolRun r = RunTool(c.command + (c.command.empty() ? "" : " ") + "--help");
        EXPECT_EQ(r.status, 0) << c.command << r.err;
        for (const auto& m : c.mentions) EXPECT_NE(r.out.find(m), std::string::npos) << c.command << ": " << m;
    }
}
