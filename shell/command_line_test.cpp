// The command line from end to end: the real executable in its own process.
#include "shell/console_ui.h"
#include "shell/program_process_test_support.h"
#include "testing/process_state.h"
#include "testing/temp_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::Outcome;
using testing::ProgramProcess;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

// Two lines of 27 bytes each, 54 in all, a size the progress test counts on: two such files make
// its "108 B". Qty and 12 both end at column 15, Price and 1.50 at column 25, so the spaces alone
// mark the three columns. A change here changes the expected tables in nearly the whole suite.
const char* const kReport = "Item        Qty     Price\r\nApple        12      1.50\r\n";

// GoogleTest builds a new fixture for each TEST_F, so each test starts with its own folder holding
// an empty "in" for sources and an empty "home" for settings and logs. Steps inside one test share
// that folder, which is why the table tests below clear outputs between their cases.
class CommandLineTest : public ::testing::Test {
  protected:
    CommandLineTest() {
        // "out" is deliberately not made here: some tests name it as the output folder and rely on
        // the run creating it.
        std::filesystem::create_directories(root_ / "in");
        std::filesystem::create_directories(root_ / "home");
    }

    Outcome Run(const std::vector<std::string>& arguments) {
        // The run works inside the test's folder, so a relative argument such as "in/a.prn" means
        // the file below root_.
        return testing::RunProgram(root_.path(), arguments);
    }
    // Today's day file.
    std::string DayLog() const {
        // A day file is told by its shape: a stem of two characters plus ".log", six in all.
        // "error.log" has nine characters and falls through. The size is tested before substr(2),
        // which would throw on a name shorter than two characters.
        for (const auto& entry : std::filesystem::directory_iterator(root_ / "home")) {
            const std::string name = entry.path().filename();
            if (name.size() == 6 && name.substr(2) == ".log") return entry.path();
        }
        // A path that does not exist stands for "no day file yet", so callers that poll can ask
        // again instead of handling an error.
        return root_ / "home/none.log";
    }
    std::string ErrorLog() {
        // A missing log reads as an empty one. An expectation of "" therefore holds both when no
        // error.log was made and when it was made empty.
        return std::filesystem::exists(root_ / "home/error.log")
                   ? ReadFileBytes(root_ / "home/error.log")
                   : "";
    }

    TempFolder root_;
};

// A folder as source takes its .prn files and leaves c.txt alone, so the summary says 2 and not 3.
// The day file must name each conversion with its full source and output paths.
TEST_F(CommandLineTest, ConvertsAFolderAndLogsEachFile) {
    WriteFileBytes(root_ / "in/a.prn", kReport);
    WriteFileBytes(root_ / "in/b.prn", kReport);
    WriteFileBytes(root_ / "in/c.txt", kReport);
    const Outcome run = Run({"/F:6", "/d:" + (root_ / "out"), root_ / "in/"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "colvanta: 2 converted, 0 failed\n");  // no progress line: no terminal
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFileBytes(root_ / "out/a.csv"), "Item,Qty,Price\r\nApple,12,1.50\r\n");
    EXPECT_TRUE(std::filesystem::exists(root_ / "out/b.csv"));
    EXPECT_FALSE(std::filesystem::exists(root_ / "out/c.csv"));
    // The checks on the log sit inside a loop over "home", which would pass without checking a
    // thing if no day file were there. This flag turns that case into a failure.
    bool sawLog = false;
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "home")) {
        if (entry.path().extension() == ".log" && entry.path().filename() != "error.log") {
            const std::string log = ReadFileBytes(entry.path());
            EXPECT_THAT(log, HasSubstr("        successfully convert " + (root_ / "in/a.prn") +
                                       " to " + (root_ / "out/a.csv")));
            sawLog = true;
        }
    }
    EXPECT_TRUE(sawLog);
}

// Each format is converted twice, into "plain" and "given", and the results are compared byte for
// byte. This covers the workbook formats too, so anything in them that differed from run to run,
// such as a time stamp, would fail here as well.
TEST_F(CommandLineTest, TheCompatibilitySwitchesChangeNoOutput) {
    // A delimiter, a password, a sheet, a page range and the plug-in switches are
    // accepted, as old scripts give them, and every output is as without them.
    WriteFileBytes(root_ / "in/a.prn", kReport);
    for (const char* format : {"6", "-4143", "51"}) {
        SCOPED_TRACE(format);
        const Outcome plain =
            Run({std::string("/f:") + format, "/d:" + (root_ / "plain"), root_ / "in/"});
        // The password, the delimiter and the rest stand between the format and the output folder,
        // so the test also shows that they do not disturb the switches around them.
        const Outcome given =
            Run({std::string("/f:") + format, "/t:2", "/p:secret", "/sr:3", "/prf:1", "/prt:2",
                 "/plugin", "/pluginsave", "/h", "/d:" + (root_ / "given"), root_ / "in/"});
        ASSERT_EQ(plain.exitCode, 0);
        ASSERT_EQ(given.exitCode, 0) << given.err;
        // The format is wrapped in std::string before comparing, because == on two const char*
        // compares addresses and not text. 6 gives "a.csv", -4143 "a.xls" and 51 "a.xlsx".
        const std::string name = std::string("a") + (format == std::string("6")       ? ".csv"
                                                     : format == std::string("-4143") ? ".xls"
                                                                                      : ".xlsx");
        EXPECT_EQ(ReadFileBytes(root_ / ("given/" + name)),
                  ReadFileBytes(root_ / ("plain/" + name)));
    }
}

// One row is one run: its arguments, its exit code, a part of its standard error, and the exact
// set of files it writes. The rows share the inputs made here and must not rely on one another's
// outputs.
TEST_F(CommandLineTest, ArgumentTable) {
    WriteFileBytes(root_ / "in/a.prn", kReport);
    WriteFileBytes(root_ / "in/b.prn", kReport);
    // Folder runs pass this one over, as the recursive row shows with 3 converted (a, b and
    // sub/c). It converts when named outright, and the output then gets ".csv" added to the whole
    // name.
    WriteFileBytes(root_ / "in/SALESRPT", kReport);  // a report without an extension
    WriteFileBytes(root_ / "-d.prn", kReport);       // a name that looks like a switch
    std::filesystem::create_directories(root_ / "in/sub");
    WriteFileBytes(root_ / "in/sub/c.prn", kReport);
    // The list starts with a UTF-8 byte order mark, which must not become part of its first word.
    // Read rightly, "*.prn" excludes all the reports and the run ends with "Cann't find files";
    // with the mark kept, the pattern would match nothing and the files would convert.
    WriteFileBytes(root_ / "words.txt",
                   "\xEF\xBB\xBF"
                   "*.prn");
    // 1,048,577 bytes, one more than the 1 MiB that an exclude-word file may have.
    WriteFileBytes(root_ / "large.txt", std::string((1 << 20) + 1, 'x'));
    // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here.
    ASSERT_EQ(mkfifo((root_ / "fifo").c_str(), 0644), 0);  // must not hang the run
    // err is matched as a substring, so "" accepts any message. files is exact: the run must write
    // these and no others, which makes an empty list mean "nothing was written".
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string err;                 // standard error holds this
        std::vector<std::string> files;  // written, below the test's folder
        // The default is a marker that no log would hold and means "do not look". It has to differ
        // from "", which is a real expectation: the -q row uses it to demand an empty or absent
        // error.log.
        std::string logged = "\x01";     // error.log exactly, when given
    };
    const std::string in = root_ / "in/";
    // Shared start of the message for the exclude-word rows that check the file name as well as
    // the reason.
    const std::string missing = "Cann't read exclude words from ";
    // Among these rows, exit code 2 goes with a format number that is not on the list and with an
    // output folder that cannot be made. The other refusals give 1, as does a run in which one
    // source failed. A row that writes to a place not yet used must also be added to the clean-up
    // in the loop below, or its output would be counted in the rows after it.
    const Case cases[] = {
        // The long-standing switches and their errors, as they always were.
        {{"/f:7", in},
         2,
         "colvanta: File Format 7 do not exist!\ncolvanta: Cann't get Destination "
         "File Format!\n",
         {},
         "Error, File Format 7 do not exist!\r\nError, Cann't get Destination File Format!\r\n"},
        {{"/f:x", in},
         1,
         "colvanta: unknown format x; the formats are xls (-4143), txt (-4158), csv (6), "
         "xlsx (51)\n",
         {}},
        {{"--format", "exel", in}, 1, "colvanta: unknown format exel; the formats are xls", {}},
        {{"/t:99999999999", in}, 1, "Source Text File Delimited Format must be integer!", {}},
        {{"/sr:99999999999", in}, 1, "colvanta: /sr: must be integer!\n", {}},
        {{"/prf:x", in}, 1, "colvanta: /prf: must be integer!\n", {}},
        {{"/f:6", "/d:/proc/out", in}, 2, "/proc/out directory do not exist", {}},
        {{"/f:6", "/ef:" + (root_ / "words.txt"), in}, 1, "\"Cann't find files\"", {}},
        {{"/F:6", "/S", "/D:" + (root_ / "out"), in},
         0,
         "colvanta: 3 converted, 0 failed\n",
         {"out/a.csv", "out/b.csv", "out/sub/c.csv"}},
        // Failures that used to pass for success.
        {{"/f:6", root_ / "nowhere/"},
         1,
         "colvanta: no such file or folder: " + (root_ / "nowhere/") + "\n",
         {}},
        // A name means what it names: never the folder's reports instead.
        {{"/f:6", "in/missing.prn"}, 1, "colvanta: no such file or folder: in/missing.prn\n", {}},
        {{"/f:6", "in/missin"}, 1, "colvanta: no such file or folder: in/missin\n", {}},
        {{"/f:6", "in/SALESRPT"}, 0, "colvanta: 1 converted, 0 failed\n", {"in/SALESRPT.csv"}},
        {{"/f:6", "in/*.zz"}, 1, "\"Cann't find files\"", {}},
        // Every source converts; each one's failure is logged and counted.
        {{"/f:6", "in/a.prn", "in/nosuch", "in/sub"},
         1,
         "colvanta: no such file or folder: in/nosuch\ncolvanta: 2 converted, 1 failed\n",
         {"in/a.csv", "in/sub/c.csv"}},
        {{"/f:6", "in/a.prn", "-r", "in/sub", "in/SALESRPT"},
         0,
         "colvanta: 3 converted, 0 failed\n",
         {"in/a.csv", "in/sub/c.csv", "in/SALESRPT.csv"}},
        {{"/f:6", "-o", "out/x.csv", "in/a.prn", "in/b.prn"},
         1,
         "colvanta: -o, --output, /dfn: and - take one source; see colvanta --help\n",
         {}},
        {{"/f:6", "--output-dir", "out", "--", "-d.prn"},
         0,
         "colvanta: 1 converted",
         {"out/-d.csv"}},
        {{"/f:6"}, 1, "colvanta: no source given; see colvanta --help\n", {}},
        // Unknown switches convert nothing, whatever else is given.
        {{"/f6", in}, 1, "colvanta: unknown switch /f6; see colvanta --help\n", {}},
        {{"/zz", "/s"}, 1, "colvanta: unknown switch /zz; see colvanta --help\n", {}},
        {{"/f:6", "--bogus", in}, 1, "colvanta: unknown switch --bogus; see colvanta --help\n", {}},
        {{"/f:6", in, "-o"}, 1, "colvanta: -o needs a value; see colvanta --help\n", {}},
        // Exclude-word files that are no small regular files are refused, never waited on.
        {{"/f:6", "/ef:/dev/zero", in},
         1,
         missing + "/dev/zero, error reason is not a regular file",
         {}},
        {{"/f:6", "/ef:" + (root_ / "fifo"), in}, 1, "error reason is not a regular file", {}},
        {{"/f:6", "/ef:" + (root_ / "in"), in}, 1, "error reason is not a regular file", {}},
        {{"/f:6", "/ef:" + (root_ / "large.txt"), in}, 1, "error reason is larger than 1 MiB", {}},
        {{"/f:6", "/ef:" + (root_ / "missing.txt"), in},
         1,
         missing + (root_ / "missing.txt") + ", error reason is No such file or directory",
         {}},
        // Relative paths, folders and the aliases.
        {{"/f:6", "in/a.prn"}, 0, "colvanta: 1 converted, 0 failed\n", {"in/a.csv"}},
        {{"/f:txt", "in"}, 0, "", {"in/a.txt", "in/b.txt"}},
        {{"--format", "CSV", "-r", "--output-dir", root_ / "out", "in"},
         0,
         "",
         {"out/a.csv", "out/b.csv", "out/sub/c.csv"}},
        {{"--format=csv", "--output", "result.csv", "in/b.prn"}, 0, "", {"result.csv"}},
        {{"/f:Xls", "-o", "out/one.xls", in + "a.prn"}, 0, "", {"out/one.xls"}},
        {{"--format", "csv", "--exclude", "b.prn", "in/"}, 0, "1 converted", {"in/a.csv"}},
        {{"-q", "/f:6", "in/a.prn"}, 0, "", {"in/a.csv"}, ""},
        {{"--format", "xlsx", "in/a.prn"}, 0, "1 converted", {"in/a.xlsx"}},
        {{"/F:51", "-o", "out/b.xlsx", "in/b.prn"}, 0, "1 converted", {"out/b.xlsx"}},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& a : c.arguments) label += a + " ";
        // The rows compare error.log as a whole, so messages of earlier rows must be gone first.
        std::filesystem::remove(root_ / "home/error.log");
        // "out" is emptied and made again, so a row finds the folder there but no result from the
        // row before. The outputs that land beside their sources or in the test's folder itself
        // are removed by name just after.
        std::filesystem::remove_all(root_ / "out");
        std::filesystem::create_directories(root_ / "out");
        for (const char* output : {"in/a.csv", "in/b.csv", "in/a.txt", "in/b.txt", "in/a.xlsx",
                                   "result.csv", "in/SALESRPT.csv", "in/sub/c.csv"})
            std::filesystem::remove(root_ / output);
        const Outcome run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << label << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.err)) << label;
        // HasSubstr("") is true of any text, so the quiet row needs this exact comparison to show
        // that the summary is really left out.
        if (c.arguments.front() == "-q") {
            EXPECT_EQ(run.err, "") << label;
        }
        EXPECT_EQ(run.out, "") << label;
        // Counting over the whole tree catches outputs in unexpected places, which checking the
        // expected paths alone would miss. For "/f:txt in" the count is 2, a.txt and b.txt; the
        // two .txt inputs of the test are left out by name.
        std::size_t written = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.path())) {
            const std::string extension = entry.path().extension();
            const std::string name = entry.path().filename();
            if (entry.is_regular_file() &&
                (extension == ".csv" || extension == ".txt" || extension == ".xls" ||
                 extension == ".xlsx") &&
                name != "words.txt" && name != "large.txt")
                ++written;
        }
        EXPECT_EQ(written, c.files.size()) << label;
        for (const std::string& file : c.files)
            EXPECT_TRUE(std::filesystem::exists(root_ / file)) << label << file;
        // The marker means that the row says nothing about the log; any other value, "" included,
        // is compared in full.
        if (c.logged != "\x01") {
            EXPECT_EQ(ErrorLog(), c.logged) << label;
        }
    }
}

// The calls of a run that put files on disk, rename and delete them, in order.
std::vector<std::string> SyncOrderOf(const std::string& root, const std::string& arguments) {
    // The log lies beside "in" and "home" and not inside them, so a run neither converts it nor
    // takes it for one of its own files.
    const std::string log = root + "/sync-order.log";
    // The test calls this twice over one folder. Removing the log keeps the calls of the first run
    // out of the second list.
    std::filesystem::remove(log);
    // The variables stand before the command, so the preloaded library acts on the program and not
    // on the shell that starts it. arguments is left unquoted on purpose, so the shell splits it
    // into words; root is in single quotes and must not hold one itself.
    testing::RunCommand("cd '" + root + "' && COLVANTA_HOME='" + root + "/home' SYNC_ORDER_LOG='" +
                        log + "' LD_PRELOAD='" + SYNC_ORDER_SHIM + "' '" +
                        testing::ExecutablePath() + "' " + arguments + " 2>/dev/null");
    std::vector<std::string> calls;
    std::istringstream lines(ReadFileBytes(log));
    // One line is one call with its path, such as "rename " followed by the new name. A line's
    // place in the vector is its place in time, which the order checks compare.
    for (std::string line; std::getline(lines, line);) calls.push_back(line);
    return calls;
}

// Gives the first place of an exact match, or -1 when the call never happened. The result is
// signed so that -1 sorts before any real index: a check such as "folder > renamed" then fails for
// a missing call without a test of its own.
std::ptrdiff_t IndexOf(const std::vector<std::string>& calls, const std::string& call) {
    const auto found = std::find(calls.begin(), calls.end(), call);
    return found == calls.end() ? -1 : found - calls.begin();
}

// The order protects against a power cut. If the name reached the disk before the data, an empty
// or partial output could remain; if the source went before the folder was synced, both the source
// and the new name could be lost.
TEST_F(CommandLineTest, OutputsAreOnDiskBeforeTheirSourceIsDeleted) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a preloaded library cannot come before the sanitizer's";
#endif
    WriteFileBytes(root_ / "in/a.prn", kReport);
    // This setting makes the run delete a source once it is converted, so it has to be in place
    // before the run starts.
    WriteFileBytes(root_ / "home/set.ini",
                   "[Merovask\\Colvanta]\nDelete Source File After Conversion=1\n");
    const std::vector<std::string> deleting =
        SyncOrderOf(root_.path(), "--format csv in/a.prn --output-dir out");
    // The data of the new file, its name in its folder, then the source goes.
    const std::ptrdiff_t renamed = IndexOf(deleting, "rename " + (root_ / "out/a.csv"));
    // The recorded paths are absolute although the arguments are relative, so the expected ones
    // are built from root_.
    const std::ptrdiff_t folder = IndexOf(deleting, "fsync " + (root_ / "out"));
    const std::ptrdiff_t deleted = IndexOf(deleting, "unlink " + (root_ / "in/a.prn"));
    // The next check reads the entry before the rename, so an index of 0 or -1 has to stop the
    // test here. On failure the whole list of calls is printed.
    ASSERT_GE(renamed, 1) << ::testing::PrintToString(deleting);
    // rfind with position 0 can match at the start alone, which makes it a "starts with" test. The
    // file's name before its rename is not fixed here, so just the call and the folder are
    // compared.
    EXPECT_EQ(
        deleting[static_cast<std::size_t>(renamed - 1)].rfind("fdatasync " + (root_ / "out/"), 0),
        0u);
    EXPECT_GT(folder, renamed);
    EXPECT_GT(deleted, folder);
    // Without deleting, a run of many files puts its outputs on disk once, at its end.
    std::filesystem::remove(root_ / "home/set.ini");
    // The first run deleted a.prn, so these three are the sources of the second run.
    for (int i = 0; i < 3; ++i)
        WriteFileBytes(root_ / ("in/r" + std::to_string(i) + ".prn"), kReport);
    const std::vector<std::string> keeping =
        SyncOrderOf(root_.path(), "--format csv in/ --output-dir out");
    const std::string outputData = "fdatasync " + (root_ / "out/");
    // No output may be synced singly when the sources are kept: a lost output can be converted
    // again from its source, so a sync per file would be time spent for nothing.
    EXPECT_EQ(
        std::count_if(keeping.begin(), keeping.end(),
                      [&](const std::string& call) { return call.rfind(outputData, 0) == 0; }),
        0);
    const std::ptrdiff_t lastRename = IndexOf(keeping, "rename " + (root_ / "out/r2.csv"));
    // IndexOf finds the first syncfs. With the files taken in name order, one sync after each file
    // would put that first call ahead of the rename of r2.csv, and the comparison below would
    // fail.
    const std::ptrdiff_t synced = IndexOf(keeping, "syncfs " + (root_ / "out"));
    EXPECT_GE(lastRename, 0) << ::testing::PrintToString(keeping);
    EXPECT_GT(synced, lastRename);
}

TEST_F(CommandLineTest, EndlessStandardInputIsBoundedAndLeavesNothingBehind) {
    // TMPDIR points the program at this empty folder, so whatever lies in it afterwards was left
    // by the run and not by another process of the machine.
    std::filesystem::create_directories(root_ / "tmp");
    const std::string run = "cd '" + root_.path() + "' && TMPDIR='" + (root_ / "tmp") +
                            "' COLVANTA_HOME='" + (root_ / "home") + "' '" +
                            testing::ExecutablePath() + "' ";
    auto leftovers = [&] {
        return std::distance(std::filesystem::directory_iterator(root_ / "tmp"),
                             std::filesystem::directory_iterator());
    };
    // Starts at -1, a value no exit code has, so a status that was never filled in cannot pass for
    // a result.
    int status = -1;
    // Input without an end: stopped at the bound, with what to do about it.
    const std::string said = testing::RunCommand(
        "yes 'Apple  12' | (" + run + "--max-input 2M --format csv - -o - 2>&1 >/dev/null)",
        &status);
    // In the command, 2>&1 comes before >/dev/null, so the messages take the place of standard
    // output and the converted data is dropped. The status of a pipeline is that of its last
    // command, here the program's and not that of yes.
    EXPECT_THAT(said, HasSubstr("--max-input SIZE allows more"));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(leftovers(), 0);
    // Sizes that are none.
    for (const char* size : {"0", "12X", "M", "-5"}) {
        EXPECT_THAT(testing::RunCommand(run + "--max-input " + size + " - < /dev/null 2>&1"),
                    HasSubstr("is no size"))
            << size;
    }
    // Input that never comes: a signal ends the wait, as any run ends.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        // The test keeps the write end open and sends one line. The reader thus sees neither more
        // data nor an end of input, and just a signal can end its wait.
        int input[2];
        ASSERT_EQ(pipe(input), 0);
        const pid_t child = fork();
        if (child == 0) {
            dup2(input[0], 0);
            close(input[0]);
            // The child gives up its copy of the write end, which leaves the parent as the one
            // holder that keeps the input open.
            close(input[1]);
            execl("/bin/sh", "sh", "-c", (run + "--format csv - -o - >/dev/null 2>&1").c_str(),
                  static_cast<char*>(nullptr));
            // Reached when execl fails. _exit leaves at once, so the forked copy of the test
            // program runs no exit handlers and goes on with no tests; 127 is the shell's own code
            // for a command not found.
            _exit(127);
        }
        close(input[0]);
        ASSERT_EQ(write(input[1], "Apple  12\n", 10), 10);
        // One file in the temporary folder shows that the program is running and has begun to copy
        // its input. A signal sent earlier might arrive before there is anything to clean up, and
        // the check for leftovers would prove nothing.
        ASSERT_TRUE(testing::WaitUntil([&] { return leftovers() == 1; }));  // copying
        // The program is the shell's child; the signal goes to the process group's
        // members that run the program.
        testing::RunCommand("pkill -" + std::to_string(signal) + " -P " + std::to_string(child) +
                            " -x colvanta");
        int waited = 0;
        waitpid(child, &waited, 0);
        // Closed after the wait and not before: closing it earlier would give the program an
        // ordinary end of input, and it could finish without the signal.
        close(input[1]);
        // The usual shell code for an end by signal: 143 for SIGTERM (15), 130 for SIGINT (2) and
        // 129 for SIGHUP (1).
        EXPECT_EQ(WEXITSTATUS(waited), 128 + signal);
        EXPECT_EQ(leftovers(), 0);
    }
}

TEST_F(CommandLineTest, PipesReadStandardInputAndWriteStandardOutput) {
    WriteFileBytes(root_ / "in/a.prn", kReport);
    const std::string run = "cd '" + root_.path() + "' && COLVANTA_HOME='" + (root_ / "home") +
                            "' '" + testing::ExecutablePath() + "' ";
    int status = -1;
    EXPECT_EQ(testing::RunCommand(run + "--format csv - -o - < in/a.prn 2>/dev/null", &status),
              "Item,Qty,Price\r\nApple,12,1.50\r\n");
    EXPECT_EQ(status, 0);
    // A reader that stops early is no error.
    std::string big;
    // 200,000 lines of 27 bytes give 5.4 MB of input and 3 MB of CSV at 15 bytes a line. That is
    // far more than a pipe holds, so the program is still writing when head has its five bytes and
    // leaves.
    for (int i = 0; i < 200000; ++i) big += "Apple        12      1.50\r\n";
    WriteFileBytes(root_ / "in/big.prn", big);
    // The pipeline's own status would be that of head, so the program's is written to a file. The
    // cd inside the braces makes "status" land in the test's folder.
    EXPECT_EQ(testing::RunCommand("{ " + run +
                                  "/f:6 - -o - < in/big.prn 2>/dev/null; echo $? > status; } | "
                                  "head -c 5"),
              "Apple");
    EXPECT_EQ(ReadFileBytes(root_ / "status"), "0\n");
    // A file to standard output, and standard input to a file.
    EXPECT_EQ(testing::RunCommand(run + "/f:-4158 -o - in/a.prn 2>/dev/null", &status),
              "Item\tQty\tPrice\r\nApple\t12\t1.50\r\n");
    testing::RunCommand(run + "--format csv -o piped.csv - < in/a.prn", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFileBytes(root_ / "piped.csv"), "Item,Qty,Price\r\nApple,12,1.50\r\n");
    // The log names the input "(standard input)" for want of a path, and gives the output in full
    // although -o had a relative name.
    EXPECT_THAT(ReadFileBytes(DayLog()),
                HasSubstr("successfully convert (standard input) to " + (root_ / "piped.csv")));
    // Standard input without -o is a filter for text; a workbook must be asked for.
    EXPECT_EQ(testing::RunCommand(run + "--format csv - < in/a.prn 2>/dev/null", &status),
              "Item,Qty,Price\r\nApple,12,1.50\r\n");
    EXPECT_EQ(status, 0);
    // Without --format the output would be a workbook, so this run must be refused with the
    // message, and must not make up a file name such as the stdin.xls looked for below.
    EXPECT_THAT(testing::RunCommand(run + "- < in/a.prn 2>&1", &status),
                HasSubstr("a workbook read from standard input needs -o FILE"));
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(std::filesystem::exists(root_ / "stdin.xls"));
    // The columns of a report from a pipe.
    EXPECT_THAT(testing::RunCommand(run + "--show-columns - < in/a.prn", &status),
                HasSubstr("| Apple | 12 → 12 (number, General) | 1.50 → 1.5 (number, 0.00)"));
    EXPECT_EQ(status, 0);
    // A workbook is never written to a terminal.
    const std::string output = testing::RunCommand(
        "script -qec \"" + run + "/f:xls -o - in/a.prn; echo exit=\\$?\" /dev/null", &status);
    EXPECT_THAT(output, HasSubstr("a workbook is not written to a terminal"));
    EXPECT_THAT(output, HasSubstr("exit=1"));
}

// The commands go through a shell, since what is tested is how the run behaves when its streams
// are closed, full, or a device. Each case's text is appended to the same cd, settings folder and
// program path.
TEST_F(CommandLineTest, OutputNamesWhatItNamesAndClosedStreamsAreErrors) {
    WriteFileBytes(root_ / "in/a.prn", kReport);
    WriteFileBytes(root_ / "in/b.prn", kReport);
    ASSERT_EQ(mkfifo((root_ / "fifo").c_str(), 0644), 0);
    std::filesystem::create_directories(root_ / "out");
    const std::string run = "cd '" + root_.path() + "' && COLVANTA_HOME='" + (root_ / "home") +
                            "' '" + testing::ExecutablePath() + "' ";
    const std::string csv = "Item,Qty,Price\r\nApple,12,1.50\r\n";
    // output is matched as a substring. For "standard error closed" it is "", so that case rests
    // on its exit code and on the error log.
    struct Case {
        const char* name;
        std::string command;  // after the program's path
        int exitCode;
        std::string output;  // what the command prints (standard error included when asked)
        std::vector<std::string> files;  // below the test's folder, each holding the table
    };
    // "2>&1 >&-" first copies standard error to the captured output and then closes standard
    // output, so the message can still be read. In the FIFO case the & puts the cd in the
    // background along with the program; cat stays in the old folder and needs the full path. The
    // status there is that of wait.
    const Case cases[] = {
        // A device is written as it is: never /dev/null.csv beside it.
        {"a device",
         "--format csv -o /dev/null in/a.prn 2>&1",
         0,
         "colvanta: 1 converted, 0 failed\n",
         {}},
        {"a device as stdout", "--format csv -o /dev/stdout in/a.prn 2>/dev/null", 0, csv, {}},
        {"a FIFO, read as it is written",
         "--format csv -o fifo in/a.prn 2>/dev/null & cat '" + (root_ / "fifo") + "'; wait",
         0,
         csv,
         {}},
        // An existing folder is the output folder, for any number of sources.
        {"a folder",
         "--format csv -o out in/a.prn in/b.prn 2>&1",
         0,
         "colvanta: 2 converted, 0 failed\n",
         {"out/a.csv", "out/b.csv"}},
        // Closed or failing standard streams never pass for success, and no file takes
        // their place.
        {"standard output closed",
         "--format csv - < in/a.prn 2>&1 >&-",
         1,
         "colvanta: cannot write to standard output: Bad file descriptor\n",
         {}},
        {"standard output full",
         "--format csv - < in/a.prn 2>&1 >/dev/full",
         1,
         "No space left on device\n",
         {}},
        {"help into a closed output",
         "--help 2>&1 >&-",
         1,
         "colvanta: cannot write to standard output: Bad file descriptor\n",
         {}},
        {"standard error closed", "--format csv in/nosuch 2>&-", 1, "", {}},
    };
    for (const Case& c : cases) {
        // open gives the lowest free descriptor. With stream 1 or 2 closed, a lock file could get
        // that number and receive the text meant for the stream. Starting each case without the
        // file means that whatever it holds afterwards came from this run.
        std::filesystem::remove(root_ / "home/Colvanta.lock");
        std::filesystem::remove(root_ / "home/error.log");
        // Outputs of the folder case must not linger, or they could satisfy a later case that
        // wrote nothing.
        for (const char* file : {"out/a.csv", "out/b.csv"}) std::filesystem::remove(root_ / file);
        int status = -1;
        const std::string output = testing::RunCommand(run + c.command, &status);
        EXPECT_EQ(status, c.exitCode) << c.name << "\n" << output;
        EXPECT_THAT(output, HasSubstr(c.output)) << c.name;
        for (const std::string& file : c.files)
            EXPECT_EQ(ReadFileBytes(root_ / file), csv) << c.name << " " << file;
        // The suffix must not be added to a device name; the tests of "a device" would otherwise
        // leave a real file in /dev.
        EXPECT_FALSE(std::filesystem::exists("/dev/null.csv")) << c.name;
        // Descriptors 1 and 2 were never the lock file.
        if (std::filesystem::exists(root_ / "home/Colvanta.lock")) {
            EXPECT_EQ(ReadFileBytes(root_ / "home/Colvanta.lock"), "") << c.name;
        }
        // A conversion's error is in the log too (the help logs nothing).
        if (c.exitCode != 0 && c.command.rfind("--help", 0) != 0) {
            EXPECT_THAT(ErrorLog(), HasSubstr("Error, ")) << c.name;
        }
    }
}

// The first run has no set.ini and finds a foreign entry: it stores 0 as its choice and leaves the
// entry as it is. The second run finds the stored 0 and removes the entry.
TEST_F(CommandLineTest, AFirstStartLeavesAnAutostartEntryMadeByHand) {
    WriteFileBytes(root_ / "in/a.prn", kReport);
    const std::string entry = root_ / "config/autostart/Colvanta.desktop";
    const std::string handMade = "[Desktop Entry]\nType=Application\nExec=colvanta /min\n";
    std::filesystem::create_directories(root_ / "config/autostart");
    WriteFileBytes(entry, handMade);
    // XDG_CONFIG_HOME leads the program to the test's own autostart folder, so the test never
    // touches the entry of the user who runs it.
    const std::string run = "cd '" + root_.path() + "' && XDG_CONFIG_HOME='" + (root_ / "config") +
                            "' COLVANTA_HOME='" + (root_ / "home") + "' '" +
                            testing::ExecutablePath() + "' --format csv in/a.prn 2>&1";
    int status = -1;
    testing::RunCommand(run, &status);
    EXPECT_EQ(status, 0);
    EXPECT_THAT(ReadFileBytes(root_ / "home/set.ini"), HasSubstr("Auto Run At Startup=0\n"));
    EXPECT_EQ(ReadFileBytes(entry), handMade);
    // From then on the entry follows the stored choice, at every start.
    testing::RunCommand(run, &status);
    EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST_F(CommandLineTest, ANamedEncodingReadsAReportOfAnOlderSystem) {
    // In CP850 the byte 0x94 is ö and 0x81 is ü. Neither can begin a character in UTF-8, so the
    // text comes out right just when the named encoding is applied. The CSV is expected in UTF-8.
    WriteFileBytes(root_ / "in/dos.prn",
                   "Ort       Betrag\r\nK\x94ln     12\r\nM\x81nchen   7\r\n");
    const Outcome csv = Run({"--format", "csv", "--encoding", "CP850", root_ / "in/dos.prn"});
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_EQ(ReadFileBytes(root_ / "in/dos.csv"), "Ort,Betrag\r\nKöln,12\r\nMünchen,7\r\n");
    // The same encoding in the other spelling of the switch, with = and in lower case; both have
    // to be accepted.
    const Outcome shown = Run({"--encoding=cp850", "--show-columns", root_ / "in/dos.prn"});
    // Köln is filled up to the seven characters of München, and one more space stands before the
    // bar.
    EXPECT_THAT(shown.out, HasSubstr("| Köln    | 12"));
    EXPECT_THAT(shown.out, HasSubstr("columns detected"));
    const Outcome unknown = Run({"--format", "csv", "--encoding", "CP9999", root_ / "in/dos.prn"});
    EXPECT_EQ(unknown.exitCode, 1);
    // The comparison is exact, so an unknown name has to end the run before any summary line is
    // printed.
    EXPECT_EQ(unknown.err, "colvanta: unknown encoding CP9999; iconv -l lists the names\n");
}

// -Embedding outranks the rest of the command line: the format and the folder are given, yet the
// process waits and converts nothing.
TEST_F(CommandLineTest, EmbeddingWithOtherParametersIdlesAsAlone) {
    WriteFileBytes(root_ / "in/a.prn", kReport);
    ProgramProcess embedded(root_.path(), {"-Embedding", "/f:6", root_ / "in/"});
    // SIGTERM ends a process that has not yet set its handler, and the exit code would not be 0.
    // The signal may therefore be sent just after the program is seen to catch it.
    ASSERT_TRUE(embedded.WaitUntilCatching(SIGTERM));
    EXPECT_FALSE(embedded.WaitForEnd(0.3));
    embedded.Signal(SIGTERM);
    const Outcome outcome = embedded.Finish();
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_FALSE(std::filesystem::exists(root_ / "in/a.csv"));
}

// A line break, quotes, brackets and a byte that is not valid UTF-8 are all legal in Linux file
// names. They have to pass through unchanged, with the extension as the one difference between
// source and output.
TEST_F(CommandLineTest, AwkwardNamesAndDeepTreesConvert) {
    const std::vector<std::string> names = {"with space.prn", "brackets[1].prn", "quote\"s.prn",
                                            "new\nline.prn",  "latin\xE9.prn",   "it's.prn"};
    for (const std::string& name : names) WriteFileBytes(root_ / ("in/" + name), kReport);
    std::string deep = root_ / "in";
    // 200 levels add 400 characters, well within the 4096 that Linux allows for a path, so the
    // depth tests the walk through the folders and not the system's limit.
    for (int level = 0; level < 200; ++level) deep += "/d";
    std::filesystem::create_directories(deep);
    WriteFileBytes(deep + "/deep.prn", kReport);
    // It matches *.prn but is a folder. The exit code of 0 below shows that it is not counted as a
    // source that failed.
    std::filesystem::create_directories(root_ / "in/folder.prn");  // a folder named like a report
    const Outcome run = Run({"/f:-4158", "/s", root_ / "in/"});
    EXPECT_EQ(run.exitCode, 0) << run.err << ErrorLog();
    for (const char* name : {"with space.txt", "brackets[1].txt", "quote\"s.txt", "new\nline.txt",
                             "latin\xE9.txt", "it's.txt"}) {
        EXPECT_TRUE(std::filesystem::exists(root_ / ("in/" + std::string(name)))) << name;
    }
    EXPECT_TRUE(std::filesystem::exists(deep + "/deep.txt"));
}

// The FIFO matches *.prn and has no writer, so a plain open would wait for ever. It must count as
// one failure, which gives exit code 1, while a.prn still converts.
TEST_F(CommandLineTest, UnreadableSourcesAreLoggedAndTheRunGoesOn) {
    WriteFileBytes(root_ / "in/a.prn", kReport);
    ASSERT_EQ(mkfifo((root_ / "in/pipe.prn").c_str(), 0644), 0);  // must not hang the run
    const Outcome run = Run({"/f:6", root_ / "in/"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(ErrorLog(), HasSubstr("Cannot open file " + (root_ / "in/pipe.prn")));
    EXPECT_TRUE(std::filesystem::exists(root_ / "in/a.csv"));
}

// The switches may be written in capitals, but their values are paths, and Linux tells
// "Out/Result.CSV" from "out/result.csv". Lowering the whole argument would look for a folder that
// is not there.
TEST_F(CommandLineTest, ValuesKeepTheirCase) {
    WriteFileBytes(root_ / "in/Report.prn", kReport);
    std::filesystem::create_directories(root_ / "Out");
    const Outcome run =
        Run({"/F:6", "/DFN:" + (root_ / "Out/Result.CSV"), root_ / "in/Report.prn"});
    EXPECT_EQ(run.exitCode, 0) << run.err << ErrorLog();
    EXPECT_TRUE(std::filesystem::exists(root_ / "Out/Result.CSV"));
}

TEST_F(CommandLineTest, EverySourceConvertsAndStartupParametersAreNoSource) {
    // What a shell makes of in/*.prn: six sources, one summary.
    std::vector<std::string> arguments = {"/f:6"};
    for (int i = 1; i <= 6; ++i) {
        const std::string name = root_ / ("in/r" + std::to_string(i) + ".prn");
        WriteFileBytes(name, kReport);
        arguments.push_back(name);
    }
    // "/min" follows the sources and must be neither refused as unknown nor counted as a seventh
    // source.
    arguments.push_back("/min");
    const Outcome run = Run(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "colvanta: 6 converted, 0 failed\n");
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(std::filesystem::exists(root_ / ("in/r" + std::to_string(i) + ".csv"))) << i;
}

TEST_F(CommandLineTest, HelpConvertsNothing) {
    WriteFileBytes(root_ / "in/a.prn", kReport);
    // The first form names a folder full of work along with the help switch, and help has to win.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"/?", root_ / "in/"}, std::vector<std::string>{"--help"}}) {
        const Outcome run = Run(arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_THAT(run.out, HasSubstr("--format FORMAT"));
    }
    // Every way to start it, each with an example.
    const std::string help = Run({"--help"}).out;
    // The leading spaces are part of the expected text, so changes to the layout of the usage
    // lines show up here along with changes to their words.
    for (const char* mode :
         {"       colvanta                       the window", "       colvanta --window FILE...",
          "       colvanta /min", "       colvanta --headless [--quiet]", "  colvanta /min\n",
          "  colvanta --window GL0126.prn", "colvanta --headless --quiet\n", "at most 125",
          "SIGHUP", "COLVANTA_HOME"})
        EXPECT_THAT(help, HasSubstr(mode));
    // A run without a format would write a.xls beside the source, so this is the file that a
    // conversion by mistake would leave.
    EXPECT_FALSE(std::filesystem::exists(root_ / "in/a.xls"));
    EXPECT_EQ(Run({"--version"}).out, "Colvanta 2.0 Build130830\n");
}

TEST_F(CommandLineTest, ATerminalSeesAProgressLineErasedAtTheEnd) {
    WriteFileBytes(root_ / "in/a.prn", kReport);
    WriteFileBytes(root_ / "in/b.prn", kReport);
    const std::string executable = testing::ExecutablePath();
    // script(1) gives the run a terminal and copies what it writes there.
    for (const bool quiet : {false, true}) {
        int status = 0;
        const std::string output = testing::RunCommand(
            "COLVANTA_HOME='" + (root_ / "home") + "' script -qec \"'" + executable + "' " +
                (quiet ? "-q " : "") + "/f:6 '" + (root_ / "in/") + "'\" /dev/null",
            &status);
        EXPECT_EQ(status, 0);
        if (quiet) {
            EXPECT_EQ(output, "");
            continue;
        }
        // "\r" goes back to the start of the line and "\033[K" erases it to its end, so each state
        // replaces the one before. The total of 108 B is twice the 54 bytes of kReport and is
        // known before the first file is done.
        EXPECT_THAT(output, HasSubstr("\r\033[K0 of 2 files, 0 B of 108 B"));
        EXPECT_THAT(output, HasSubstr("\r\033[K2 of 2 files, 108 B of 108 B"));
        // The line is erased before the summary, which stays.
        EXPECT_THAT(output, ::testing::EndsWith("\r\033[Kcolvanta: 2 converted, 0 failed\r\n"));
    }
}

// Writes a watch list of one watch, "in" to "out" as CSV, for a headless service.
void WriteOneWatch(const testing::TempFolder& root) {
    // The order of the lines carries the meaning: after the first two come the watched folder, the
    // output folder and the file pattern. The last line begins with 6, the same number that /f:6
    // takes for CSV. Lines end in CR LF.
    WriteFileBytes(root / "home/watcher.ini",
                   "record count2=1\r\n1\r\n" + (root / "in") + "\r\n" + (root / "out") +
                       "\r\n*.prn\r\nNo\r\n6=CSV(Comma delimited)(*.csv)\r\n");
}

// Starts `colvanta /min` without a display, so the headless service, over `root`'s home.
std::unique_ptr<ProgramProcess> StartHeadlessService(const testing::TempFolder& root) {
    // Returned by pointer so that a test can end one process with reset() and start the next in
    // the same variable, or keep several in a vector.
    return std::make_unique<ProgramProcess>(root.path(), std::vector<std::string>{"/min"}, true);
}

TEST_F(CommandLineTest, EmbeddedRunIdlesUntilAskedToEnd) {
    ProgramProcess embedded(root_.path(), {"-Embedding"});
    ASSERT_TRUE(embedded.WaitUntilCatching(SIGTERM));
    // False means that the time ran out with the process still running, which is the wanted
    // result.
    EXPECT_FALSE(embedded.WaitForEnd(0.2));  // still there
    embedded.Signal(SIGTERM);
    EXPECT_EQ(embedded.Finish().exitCode, 0);
}

TEST_F(CommandLineTest, HeadlessWatchesRunUntilSigterm) {
    WriteOneWatch(root_);
    auto service = StartHeadlessService(root_);
    ASSERT_TRUE(service->WaitUntilCatching(SIGTERM));
    // Catching SIGTERM does not yet mean that the folder is watched. Waiting for both makes sure
    // that the file written next is noticed as a new arrival.
    ASSERT_TRUE(testing::WaitUntil([&] {
        return testing::WatchesFolder(service->pid(), root_ / "in");
    }));  // the folder is watched
    WriteFileBytes(root_ / "in/a.prn", kReport);
    testing::WaitForPath(root_ / "out/a.csv");
    service->Signal(SIGTERM);
    EXPECT_EQ(service->Finish().exitCode, 0);
    EXPECT_EQ(ReadFileBytes(root_ / "out/a.csv"), "Item,Qty,Price\r\nApple,12,1.50\r\n");
    // The watch list must outlive an orderly end with its one record, since the next start reads
    // it again.
    EXPECT_THAT(ReadFileBytes(root_ / "home/watcher.ini"), HasSubstr("record count2=1\r\n"));
}

TEST_F(CommandLineTest, HeadlessWatchesConvertOnAndStopWhileAFileIsHeldByItsWriter) {
    WriteOneWatch(root_);
    auto service = StartHeadlessService(root_);
    ASSERT_TRUE(service->WaitUntilCatching(SIGTERM));
    ASSERT_TRUE(testing::WaitUntil([&] {
        return testing::WatchesFolder(service->pid(), root_ / "in");
    }));  // the folder is watched
    // A writer that keeps its file open: the file waits for it, and nothing else does.
    const int writer = open((root_ / "in/held.prn").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "Item  Qty\r\n", 11), 11);
    WriteFileBytes(root_ / "in/other.prn", kReport);
    // The second file arrives later and is complete. Its output proves that waiting for the held
    // file does not stop the queue.
    ASSERT_TRUE(testing::WaitForPath(root_ / "out/other.csv"));
    service->Signal(SIGTERM);
    // The result is taken while the file is still held, so closing it cannot be what lets the
    // service end. The descriptor is closed before the assertion, which could leave the test
    // early.
    const bool ended = service->WaitForEnd(5);
    close(writer);
    ASSERT_TRUE(ended) << "the service did not end while a file was held";
    EXPECT_EQ(service->Finish().exitCode, 0);
    // An unfinished file must not be converted in haste on the way out.
    EXPECT_FALSE(std::filesystem::exists(root_ / "out/held.csv"));
}

TEST_F(CommandLineTest, TwoServicesOnOneFolderConvertEachVersionOnce) {
    // Two services over different settings (or machines sharing the folder): each has
    // a memory of its own, and still no file is converted twice.
    testing::TempFolder other;
    std::filesystem::create_directories(other / "home");
    WriteOneWatch(root_);
    // The copied list names the folders below root_, so both services watch one "in" and write to
    // one "out" while each keeps its logs and memory in its own home.
    std::filesystem::copy_file(root_ / "home/watcher.ini", other / "home/watcher.ini");
    std::vector<std::unique_ptr<ProgramProcess>> services;
    for (const testing::TempFolder* home : {&root_, &other}) {
        services.push_back(StartHeadlessService(*home));
        // Each service must be watching before the first file is written. If one came late, the
        // two would not compete for the same files.
        ASSERT_TRUE(services.back()->WaitUntilCatching(SIGTERM));
        ASSERT_TRUE(testing::WaitUntil(
            [&] { return testing::WatchesFolder(services.back()->pid(), root_ / "in"); }));
    }
    constexpr int kFiles = 12;
    for (int i = 0; i < kFiles; ++i)
        WriteFileBytes(root_ / ("in/r" + std::to_string(i) + ".prn"), kReport);
    ASSERT_TRUE(testing::WaitForPath(root_ / ("out/r" + std::to_string(kFiles - 1) + ".csv")));
    // The last output shows that one service is done. The pause gives the other one time to
    // convert the files again, if it were going to, before the logs are counted.
    std::this_thread::sleep_for(std::chrono::seconds(4));  // both settle times are over
    for (const auto& service : services) {
        service->Signal(SIGTERM);
        EXPECT_EQ(service->Finish().exitCode, 0);
    }
    int converted = 0;
    // The logs of both homes are added up, because either service may have taken any of the files.
    // Twelve files must give 12 entries however they were shared out; 24 would mean that each was
    // converted twice.
    for (const testing::TempFolder* home : {&root_, &other}) {
        for (const auto& entry : std::filesystem::directory_iterator(*home / "home")) {
            const std::string name = entry.path().filename();
            if (name.size() != 6 || name.substr(2) != ".log") continue;
            const std::string log = ReadFileBytes(entry.path());
            // Counts the occurrences in one log: find starts at the current place, and stepping
            // one character past a hit keeps it from being found again.
            for (std::size_t at = 0; (at = log.find("successfully convert", at)) != log.npos; ++at)
                ++converted;
        }
    }
    EXPECT_EQ(converted, kFiles);
}

TEST_F(CommandLineTest, AKilledServiceForgetsNothingItConverted) {
    WriteOneWatch(root_);
    // With no settling time the first file converts at once, which keeps the test short.
    WriteFileBytes(root_ / "home/set.ini", "[Merovask\\Colvanta]\nWatch Settle Seconds=0\n");
    auto service = StartHeadlessService(root_);
    ASSERT_TRUE(service->WaitUntilCatching(SIGTERM));
    ASSERT_TRUE(testing::WaitUntil([&] {
        return testing::WatchesFolder(service->pid(), root_ / "in");
    }));  // the folder is watched
    WriteFileBytes(root_ / "in/a.prn", kReport);
    ASSERT_TRUE(testing::WaitForPath(root_ / "out/a.csv"));
    // The day log is written once the conversion is remembered.
    ASSERT_TRUE(testing::WaitUntil([&] { return testing::FileHolds(DayLog(), "in/a.prn to "); }));
    service.reset();  // killed: no shutdown at all
    // With the output gone, converting a.prn a second time would bring it back, where the last
    // check can see it.
    std::filesystem::remove(root_ / "out/a.csv");
    WriteFileBytes(root_ / "in/b.prn", kReport);  // arrives while nothing runs
    service = StartHeadlessService(root_);
    ASSERT_TRUE(service->WaitUntilCatching(SIGTERM));
    // b.csv shows that the new service has looked through the folder for files that came while it
    // was away. After that, 1.5 seconds without a.csv mean that a.prn was recognised as done.
    EXPECT_TRUE(testing::WaitForPath(root_ / "out/b.csv"));
    EXPECT_FALSE(testing::WaitForPath(root_ / "out/a.csv", 1.5));  // converted before the kill
    service->Signal(SIGTERM);
    service->Finish();
}

// Each empty report counts as a failure, and the exit code is the number of failures up to 125.
// Here 126 and then 127 failures both give 125. Without a limit the code would also wrap, since
// the system keeps just eight bits: 256 failures would look like 0, a success.
TEST_F(CommandLineTest, ExitCodeIsCappedAt125) {
    // 126 and above are the shell's (not executable, not found) and the signals'.
    for (int i = 0; i < 126; ++i)
        WriteFileBytes(root_ / ("in/empty" + std::to_string(i) + ".prn"), "");
    const Outcome run = Run({"/f:6", root_ / "in/"});
    EXPECT_EQ(run.exitCode, 125);
    WriteFileBytes(root_ / "in/empty126.prn", "");
    EXPECT_EQ(Run({"/f:6", root_ / "in/"}).exitCode, 125);
}

}  // namespace
}  // namespace colvanta
