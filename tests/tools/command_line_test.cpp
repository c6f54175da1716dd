// Tests of kvarnis-nec's command line, run as a program: its errors and exit
// codes, the help of every command, hostile files and models, and a stop.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

// Runs the built program through a shell and judges it by what its caller can see: the exit
// status, the two output streams and the files left on disk. RunTool makes one finished run and
// returns it as a ToolRun, whose status stays -1 unless the run ended by a normal exit. The signal
// test also forks a run of its own, because it has to act while the tool is still working. Small
// helpers read processes, numbers, help text and the man page, so that the tests can compare them.
struct ToolRun {
    int status = -1;
    std::string out, err;
};

// `env` is pasted straight before the program's path, so a non-empty one must end with a space.
// The shell splits both strings, so a path inside them must hold no spaces or shell characters.
// The streams go to files in a scratch folder, which are read before the folder is removed on
// return.
ToolRun RunTool(const std::string& args, const std::string& env = "")
{
    const kvtest::TempDir s;
    const std::string out = s / "out", err = s / "err";
    const int raw = std::system((env + std::string(KVNEC_BINARY) + " " + args + " >" + out + " 2>" + err).c_str());
    ToolRun r;
    // std::system returns a wait status, not the exit code itself, so the code has to be taken out
    // with the macros.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = kvtest::ReadBytes(out);
    r.err = kvtest::ReadBytes(err);
    return r;
}

}  // namespace

TEST(CommandLine, BadUsageExitsWithTwoAndSaysWhatIsWrong)
{
    // Complete inputs with a trailing space, so that an option can be appended and is then the
    // only thing wrong.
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
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << c.args << "\n" << r.err;
        // "stoi" is the bare text of the standard library's conversion exception; finding it would
        // mean that the exception reached the user in place of a message about the option.
        EXPECT_EQ(r.err.find("stoi"), std::string::npos) << r.err;
    }
}

TEST(CommandLine, ErrorsOfTheDesignOrTheFileExitWithOne)
{
    // A gain outside the table stops with the program's own message, before
    // the solver; a model file that is not there is named.
    const ToolRun gain =
        RunTool("check 1.4 75 30 1 2 8 --table " + std::string(KVNEC_GOLDEN_DIR) + "/../../data/datebase.txt");
    // Status 1 keeps these failures apart from bad usage, which gives 2: the command line is well
    // formed here, and only its content fails.
    EXPECT_EQ(gain.status, 1) << gain.err;
    EXPECT_NE(gain.err.find("kvarnis-nec: "), std::string::npos) << gain.err;
    const ToolRun missing = RunTool("maa /nonexistent/antenna.maa");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot read the model /nonexistent/antenna.maa"), std::string::npos) << missing.err;
}

TEST(CommandLine, EveryCommandHasHelp)
{
    // The empty command stands for the program's own help, which has to list the subcommands and
    // the exit statuses.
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
        {"fdtd-dipole", {"--thin-wire", "--boundary", "--clearance", "--end-at-decay"}},
    };
    for (const Case& c : cases) {
        const ToolRun r = RunTool(c.command + (c.command.empty() ? "" : " ") + "--help");
        EXPECT_EQ(r.status, 0) << c.command << r.err;
        for (const auto& m : c.mentions)
            EXPECT_NE(r.out.find(m), std::string::npos) << c.command << ": " << m;
    }
}

namespace {

std::string Table()
{
    return std::string(KVNEC_GOLDEN_DIR) + "/../../data/datebase.txt";
}

// The saved model of the golden files with one line replaced (CR LF kept).
std::string ModelWith(const std::string& line, const std::string& replacement)
{
    // The match is anchored only at the line's end, so `line` should be the whole line. A line
    // that is not found throws; otherwise a changed golden file would let a test run on the
    // unaltered model. Only the line's own length is replaced, which leaves its CR LF in place.
    std::string model = kvtest::ReadBytes(std::string(KVNEC_GOLDEN_DIR) + "/example_point.maa");
    const std::size_t at = model.find(line + "\r\n");
    if (at == std::string::npos)
        throw std::runtime_error("no line " + line);
    return model.replace(at, line.size(), replacement);
}

bool Empty(const std::string& dir)
{
    return std::filesystem::is_empty(dir);
}

// True while the process runs (a zombie has ended).
bool Alive(pid_t pid)
{
    // The file starts with the process id, the name in brackets and the state letter. Reading word
    // by word finds the state only if the name has no space, as with the shell script and sleep
    // used here. For a process that is gone the file cannot be opened, the reads fail and the
    // result is false.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    return stat >> pidText >> name >> state && state != "Z";
}

// Waits until done() holds, at most 30 s: the stand-ins start and die within
// a tenth of a second on two quiet cores.
template <class Done> bool WaitUntil(Done done)
{
    // The condition is tested before the deadline, so one that already holds returns at once. The
    // steady clock keeps a change of the system time from stretching or cutting the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        ::usleep(10000);
    }
    return true;
}

}  // namespace

TEST(CommandLine, HostileFilesAndModelsEndWithAShortMessageAndLeaveNothing)
{
    const kvtest::TempDir d;
    const std::string fifo = d / "fifo", big = d / "big", lines = d / "lines.maa", segments = d / "segments.maa";
    // Opening a FIFO for reading blocks until a writer comes, and none does here; a tool that
    // simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    {
        std::ofstream f(big);
        // Seeking to the last byte and writing it gives a size of 5 << 20 = 5,242,880 bytes
        // without storing the rest.
        f.seekp((5 << 20) - 1);
        f.put('\0');  // sparse, larger than a table or a model
    }
    // The same size as the sparse file, but real text made of empty lines.
    kvtest::WriteBytes(lines, std::string(5 << 20, '\n'));
    // A wire 10 km long: 300,000 segments at the model's band.
    kvtest::WriteBytes(segments, ModelWith("0, 0, 0.5, 0, 0, 0, 0.005, -1, ", "0, 0, 1e4, 0, 0, 0, 0.005, -1, "));
    const std::string check = "check 1.4 75 11,5 1 2 8 --table ";
    const struct Case {
        std::string args, message;
    } cases[] = {
        {"maa " + fifo, "not a regular file"},
        {"maa /dev/zero", "not a regular file"},
        {"maa " + d.path(), "is a folder"},
        {"maa " + big, "larger than the model can be"},
        {"maa " + lines, "larger than the model can be"},
        {"maa " + segments, "nec2c is run on at most 8000"},
        {"calibrate --keys 0 --raw " + fifo + " --out " + (d / "out.txt"), "not a regular file"},
        {check + fifo, "not a regular file"},
        {check + "/dev/zero", "not a regular file"},
        {check + d.path(), "is a folder"},
        {check + big, "larger than the design table can be"},
        {"check 1.4 75 11,5 1e-3 1e3 8 --jobs 1 --table " + Table(), "nec2c is run on at most 8000"},
    };
    // A new temporary folder for each case, so that anything left behind is charged to the run
    // that left it.
    for (const Case& c : cases) {
        const kvtest::TempDir tmp;
        // With this PATH no nec2c can be found through it, so a case that got as far as looking
        // for the solver there would not give the expected message. The shell and the tool are not
        // affected by the lookup: std::system starts the shell itself, and the assignments apply
        // only to the command after them.
        const ToolRun r = RunTool(c.args, "TMPDIR=" + tmp.path() + " PATH=/nonexistent ");
        EXPECT_EQ(r.status, 1) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err.substr(0, 400);
        // Bounds the whole error output, so a message that quoted the large input back would fail.
        EXPECT_LT(r.err.size(), 400u) << c.args;
        EXPECT_TRUE(Empty(tmp.path())) << c.args;
    }
    // The calibrate case names this file as its output; a refusal of the runs file must come
    // before the output is created.
    EXPECT_FALSE(std::filesystem::exists(d / "out.txt"));
}

TEST(CommandLine, StopMeansStopForTheTimeLimitAndForASignal)
{
    // A stand-in nec2c that starts a child of its own and waits; both note
    // their process ids.
    const kvtest::TempDir d;
    const std::string bin = d / "bin", tmp = d / "tmp", pids = d / "pids";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(tmp);
    // `$$` is the script's own id and `$!` that of its sleep, so one start adds two lines. The
    // final wait keeps the script running as long as its child, which makes a tree of two
    // processes to be stopped.
    kvtest::WriteBytes(
        bin + "/nec2c", "#!/bin/sh\necho $$ >> " + pids + "\nsleep 1000 &\necho $! >> " + pids + "\nwait\n");
    // A file written through a stream is not executable, and the tool could not start it as nec2c.
    std::filesystem::permissions(bin + "/nec2c", std::filesystem::perms::owner_all);
    const std::string env = "TMPDIR=" + tmp + " PATH=" + bin + ":/usr/bin:/bin ";
    auto started = [&] {
        std::vector<pid_t> ids;
        std::ifstream in(pids);
        for (pid_t id = 0; in >> id;)
            ids.push_back(id);
        return ids;
    };
    // Also true for an empty list, so it proves something only together with the check that four
    // ids were noted.
    auto noneAlive = [&] {
        for (pid_t id : started()) {
            if (Alive(id))
                return false;
        }
        return true;
    };
    const std::string check = "check 1.4 75 11,5 1 2 8 --jobs 2 --table " + Table();

    // RunTool returns after the tool has ended, and the checks below do not wait: the processes
    // and the temporary files must be gone by the time the tool exits.
    const ToolRun limited = RunTool(check + " --time-limit 1", env);
    EXPECT_EQ(limited.status, 1) << limited.err;
    EXPECT_NE(limited.err.find("time limit of 1 s"), std::string::npos) << limited.err;
    // Two jobs, each a script and its sleep: 2 * 2 = 4 ids. More would mean that another solver
    // run was started after the limit.
    EXPECT_EQ(started().size(), 4u);
    EXPECT_TRUE(noneAlive());
    EXPECT_TRUE(Empty(tmp));

    std::filesystem::remove(pids);
    const pid_t tool = fork();
    ASSERT_GE(tool, 0);
    // The `exec` makes the tool take the shell's place, so the id from fork is the tool's own and
    // the signal reaches it directly. If the exec fails, _exit ends the child without running the
    // rest of the tests a second time.
    if (tool == 0) {
        ::execl("/bin/sh", "sh", "-c",
            (env + "exec " + KVNEC_BINARY + " " + check + " >" + (d / "log") + " 2>&1").c_str(),
            static_cast<char*>(nullptr));
        ::_exit(127);
    }
    EXPECT_TRUE(WaitUntil([&] { return started().size() >= 4; }));
    EXPECT_EQ(started().size(), 4u);
    ::kill(tool, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(tool, &status, 0), tool);
    // The tool must die of the signal itself, not exit with a code of its own, so that its parent
    // can tell that it was stopped.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status << kvtest::ReadBytes(d / "log");
    // Unlike after the time limit, the processes get some time to disappear once the tool has
    // ended.
    EXPECT_TRUE(WaitUntil(noneAlive));
    EXPECT_TRUE(Empty(tmp));
}

namespace {

// Where a number's text has `separator` between two digits.
bool HasSeparatorInANumber(const std::string& text, char separator)
{
    // Starts at 1 and stops one short of the end, so both neighbours exist; writing the bound as i
    // + 1 keeps an empty text from wrapping round. "8,13" counts for a comma and "1, 2" does not.
    // The casts are needed because isdigit is undefined for negative values, which UTF-8 bytes can
    // give as plain char.
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == separator && std::isdigit(static_cast<unsigned char>(text[i - 1])) &&
            std::isdigit(static_cast<unsigned char>(text[i + 1])))
            return true;
    }
    return false;
}

// A path from the top of the source tree, two levels above the golden files.
std::string Source(const std::string& path)
{
    return std::string(KVNEC_GOLDEN_DIR) + "/../../" + path;
}

}  // namespace

TEST(CommandLine, WhatAPersonReadsHasTheLocalesSeparatorAndFilesThePoint)
{
    // Each human-read output under both locales: every number with that
    // locale's separator, inputs typed either way included. The files the
    // same run writes for other programs are the same bytes under both.
    const kvtest::TempDir d;
    const std::string table = " --table " + Table();
    const struct Output {
        const char* name;
        std::string args;
        int status;
        std::vector<std::string> files;  // written for programs
    } outputs[] = {
        {"range", "range 1 0,55 0.65" + table, 0, {}},
        {"check", "check 5 75 0,8 1 2.0 12 --tau --freqs 21 --jobs 2", 3, {"s.json", "s.csv", "s.s1p", "s.nec"}},
        {"maa", "maa " + std::string(KVNEC_GOLDEN_DIR) + "/example_point.maa --freqs 21 --jobs 2", 3, {}},
        {"calibrate", "calibrate --keys 0 --raw " + Source("tools/nec/calibration-runs.txt"), 0, {"t.txt"}},
        {"the program's message", "check 1.4 75 30 1 2 8" + table, 1, {}},
        {"a message", "check 5 75 0,8 1 2 12 --tau --freqs 21 --jobs 1 --time-limit 0,001", 1, {}},
    };
    const struct Locale {
        const char* name;
        char separator, other;
    } locales[] = {{"C", '.', ','}, {"ru_RU.UTF-8", ',', '.'}};
    // Runs each command once per locale with the same arguments and output paths. The second run
    // overwrites the first one's files, so their bytes are kept in `written`, in the order of
    // o.files.
    for (const Output& o : outputs) {
        std::vector<std::string> written[2];
        for (int l = 0; l < 2; ++l) {
            const Locale& loc = locales[l];
            SCOPED_TRACE(std::string(o.name) + " under " + loc.name);
            const std::string files = o.files.empty() ? ""
                : o.files[0] == "t.txt"               ? " --out " + (d / "t.txt")
                                        : " --json " + (d / "s.json") + " --csv " + (d / "s.csv") + " --s1p " +
                    (d / "s.s1p") + " --deck " + (d / "s.nec");
            // LC_ALL takes precedence over LANG and LC_NUMERIC. Those two stay at C, so the
            // Russian case passes only if the program follows that precedence.
            const ToolRun r = RunTool(o.args + files, std::string("LANG=C LC_NUMERIC=C LC_ALL=") + loc.name + " ");
            const std::string printed = r.out + r.err;
            EXPECT_EQ(r.status, o.status) << printed;
            // The locale's own separator must turn up at least once; without this, output with no
            // decimal number in it would pass the next check for nothing.
            EXPECT_TRUE(HasSeparatorInANumber(printed, loc.separator)) << printed;
            EXPECT_FALSE(HasSeparatorInANumber(printed, loc.other)) << printed;
            for (const std::string& f : o.files)
                written[l].push_back(kvtest::ReadBytes(d / f));
        }
        EXPECT_EQ(written[0], written[1]) << o.name;
        // The point in JSON, Touchstone and the deck; the CSV's commas part
        // its cells, and the design table has the program's own commas.
        for (std::size_t i = 0; i < written[0].size(); ++i) {
            if (o.files[i] != "s.csv" && o.files[i] != "t.txt") {
                EXPECT_FALSE(HasSeparatorInANumber(written[0][i], ','))
                    << o.files[i] << ": " << written[0][i].substr(0, 200);
            }
        }
    }
}

namespace {

// The default an option's description names: the first "default <number or
// list>" in `text`.
std::string NamedDefault(const std::string& text)
{
    const std::size_t at = text.find("default ");
    if (at == std::string::npos)
        return "";
    // Skips the 8 characters of "default " and then takes digits, points and commas. From "default
    // 0.9,0.94, then" it scans "0.9,0.94," and the trimming below leaves "0.9,0.94". If no digit
    // follows, the result is empty.
    std::size_t end = at + 8;
    while (end < text.size() &&
        (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' || text[end] == ','))
        ++end;
    std::string value = text.substr(at + 8, end - at - 8);
    while (!value.empty() && !std::isdigit(static_cast<unsigned char>(value.back())))
        value.pop_back();  // the sentence's own comma or full stop
    return value;
}

// The man page's entry of `option` in the section ".SS <command>": its
// heading line and the text up to the next request that starts another.
std::string ManEntry(const std::string& page, const std::string& command, const std::string& option)
{
    std::istringstream in(page);
    std::string line, entry;
    bool inSection = false, inEntry = false;
    // The man page's source writes a hyphen as `\-`, so "--spw" is looked up as `\-\-spw`.
    const std::string name = "\\-\\-" + option.substr(2);
    while (std::getline(in, line)) {
        // A new section ends an entry that has begun; otherwise it only decides whether the lines
        // that follow belong to the command. The name must match in full, so "fdtd" does not open
        // the section of "fdtd-line".
        if (line.rfind(".SS ", 0) == 0 || line.rfind(".SH ", 0) == 0) {
            if (inEntry)
                break;
            inSection = line == ".SS " + command;
            continue;
        }
        // Must come before the search for the heading: the heading stands below its own .TP, so
        // only the next .TP or .PP closes the entry.
        if (inEntry && (line.rfind(".TP", 0) == 0 || line.rfind(".PP", 0) == 0))
            break;
        const std::size_t at = line.find(name);
        // The option must be followed by the line's end, a space or a quote, so that "--thin-wire"
        // does not match "--thin-wire-tip-cells". Only request lines count as headings, which
        // leaves out mentions in running text. For an empty line, line[0] is the terminating null
        // and the test fails harmlessly.
        if (inSection && !inEntry && line[0] == '.' && at != std::string::npos &&
            (at + name.size() == line.size() || line[at + name.size()] == ' ' || line[at + name.size()] == '"'))
            inEntry = true;
        if (inEntry)
            entry += line + "\n";
    }
    return entry;
}

// The help's entry of `option`: its line, and the lines below it that CLI11
// indents to the descriptions' column when the option's name is long.
std::string HelpLine(const std::string& help, const std::string& option)
{
    std::istringstream in(help);
    std::string line, entry;
    while (std::getline(in, line)) {
        const std::size_t at = line.find_first_not_of(' ');
        // Once an entry has begun, a blank line or an indent of two or less ends it, as that is
        // where the next option or heading starts; deeper lines continue the description.
        if (!entry.empty() && (at == std::string::npos || at <= 2))
            break;
        // The space after the name is part of the comparison, so an option that is only the
        // beginning of a longer one is not taken for it.
        if (!entry.empty() || (at != std::string::npos && line.compare(at, option.size() + 1, option + " ") == 0))
            entry += line + "\n";
    }
    return entry;
}

}  // namespace

TEST(CommandLine, TheManPageNamesTheDefaultsTheCodeUses)
{
    const std::string page = kvtest::ReadBytes(Source("tools/nec/kvarnis-nec.1"));
    const struct Case {
        const char *command, *option;
    } cases[] = {
        {"check", "--spw"},
        {"check", "--freqs"},
        {"check", "--time-limit"},
        {"calibrate", "--taus"},
        {"calibrate", "--ratios"},
        {"calibrate", "--rins"},
        {"calibrate", "--slenderness"},
        {"calibrate", "--keys"},
        {"calibrate", "--residual"},
        {"verify", "--seed"},
        {"fdtd-line", "--gap-cells"},
        {"fdtd-line", "--tolerance"},
        {"fdtd-line", "--time-limit"},
        {"fdtd-line", "--threads"},
        {"fdtd-dipole", "--gap-cells"},
        {"fdtd-dipole", "--cells-across"},
        {"fdtd-dipole", "--thin-wire-radius-per-cell"},
        {"fdtd-dipole", "--thin-wire-tip-cells"},
        {"fdtd", "--far-field-every"},
        {"fdtd", "--round-trips"},
        {"fdtd", "--time-limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.option);
        const ToolRun help = RunTool(std::string(c.command) + " --help");
        ASSERT_EQ(help.status, 0) << help.err;
        const std::string code = NamedDefault(HelpLine(help.out, c.option));
        const std::string entry = ManEntry(page, c.command, c.option);
        // Both helpers give an empty text when they find nothing, and two empty texts would be
        // equal; this check keeps a missing default from passing as agreement.
        EXPECT_FALSE(code.empty()) << help.out;
        EXPECT_EQ(NamedDefault(entry), code) << entry;
    }
}

TEST(CommandLine, NumericOptionsTakeEitherSeparator)
{
    // calibrate with --keys 0 only refits the shipped runs: no solver. A
    // residual limit read as 0.1 leaves no tau range; read as 0.47 the fit
    // is the shipped one.
    const kvtest::TempDir d;
    const std::string refit =
        "calibrate --keys 0 --raw " + Source("tools/nec/calibration-runs.txt") + " --out " + (d / "t.txt") + " ";
    // The first case also shows that whole-number options accept "2.1e1", which is 21, and "10,0",
    // while "10,5" is refused as bad usage with status 2.
    const struct Case {
        std::string options;
        int status;
        const char* says;
    } cases[] = {
        {"--residual 0,47 --time-limit 1,5 --freqs 2.1e1 --spw 10,0", 0, "calibrate: wrote"},
        {"--residual 0.47 --jobs 2", 0, "calibrate: wrote"},
        {"--residual 0,1", 1, "no tau range meets the criteria"},
        {"--residual 0.1", 1, "no tau range meets the criteria"},
        {"--spw 10,5", 2, "--spw: '10,5' is not a whole number"},
    };
    for (const Case& c : cases) {
        const ToolRun r = RunTool(refit + c.options);
        EXPECT_EQ(r.status, c.status) << c.options << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.options << "\n" << r.err;
    }
}

TEST(CommandLine, FullWaveModelsAreWrittenWithTheirFarFieldWithoutRunningAnything)
{
    const kvtest::TempDir d;
    const std::string table = " --table " + Source("data/datebase.txt");
    const struct Case {
        std::string args;
        const char* says;
        std::vector<std::string> files;
    } cases[] = {
        {"fdtd 7.5 75 9.5 1 1.5 25 --gap-cells 3" + table + " --write-only " + (d / "a"),
            "9 dipoles, 199.862 .. 299.792 MHz", {"a/model.xml", "a/nf2ff.xml", "a/lpda.nec"}},
        {"fdtd 7.5 75 9.5 1 1.5 25 --far-field-every 10" + table + " --write-only " + (d / "b"),
            "far field at 11 of 101 frequencies", {"b/model.xml", "b/nf2ff.xml", "b/lpda.nec"}},
        {"fdtd-dipole --write-only " + (d / "c"), "openEMS:", {"c/dipole.xml", "c/dipole.nec"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = RunTool(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        // Both kinds of model carry the far-field box's twelve dumps (E and
        // H on six faces) inside a matched layer.
        const std::string model = kvtest::ReadBytes(d / c.files[0]);
        // Counts opening tags only: a closing tag has a slash after the bracket and does not
        // match.
        std::size_t dumps = 0;
        for (std::size_t at = model.find("<DumpBox"); at != std::string::npos; at = model.find("<DumpBox", at + 1))
            ++dumps;
        EXPECT_EQ(dumps, 12u);
        EXPECT_NE(model.find("xmin=\"PML_8\""), std::string::npos);
        for (const std::string& f : c.files)
            EXPECT_TRUE(std::filesystem::is_regular_file(d / f)) << f;
    }
    // The far-field input must name the dump file that it is to read.
    EXPECT_NE(kvtest::ReadBytes(d / "a/nf2ff.xml").find("<Planes E_Field=\"nf2ff_zp_E.h5\""), std::string::npos);
}
