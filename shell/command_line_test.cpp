// The command line from end to end: the real executable in its own process.
#include "shell/program_process_test_support.h"
#include "testing/temp_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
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

const char* const kReport = "Item        Qty     Price\r\nApple        12      1.50\r\n";

class CommandLineTest : public ::testing::Test {
  protected:
    CommandLineTest() {
        std::filesystem::create_directories(root_ / "in");
        std::filesystem::create_directories(root_ / "home");
    }

    Outcome Run(const std::vector<std::string>& arguments) {
        return testing::RunProgram(root_.path(), arguments);
    }
    std::string ErrorLog() {
        return std::filesystem::exists(root_ / "home/error.log")
                   ? ReadFileBytes(root_ / "home/error.log")
                   : "";
    }

    TempFolder root_;
};

TEST_F(CommandLineTest, ConvertsAFolderAndLogsEachFile) {
    WriteFileBytes(root_ / "in/a.prn", kReport);
    WriteFileBytes(root_ / "in/b.prn", kReport);
    WriteFileBytes(root_ / "in/c.txt", kReport);
    const Outcome run = Run({"/F:6", "/d:" + (root_ / "out"), root_ / "in/"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");  // no progress line when standard error is no terminal
    EXPECT_EQ(ReadFileBytes(root_ / "out/a.csv"), "Item,Qty,Price\r\nApple,12,1.50\r\n");
    EXPECT_TRUE(std::filesystem::exists(root_ / "out/b.csv"));
    EXPECT_FALSE(std::filesystem::exists(root_ / "out/c.csv"));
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

TEST_F(CommandLineTest, FailureTableAndExitCodes) {
    WriteFileBytes(root_ / "in/a.prn", kReport);
    WriteFileBytes(root_ / "words.txt",
                   "\xEF\xBB\xBF"
                   "a.prn");
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string logged;  // in error.log; empty when nothing is
    };
    const std::string in = root_ / "in/";
    const Case cases[] = {
        {{"/f:7", in},
         2,
         "Error, File Format 7 do not exist!\r\nError, Cann't get Destination File Format!\r\n"},
        {{"/f:x", in}, 1, "Error, Destination File Format must be integer!\r\n"},
        {{"/t:99999999999", in},
         1,
         "Error, Source Text File Delimited Format must be integer!\r\n"},
        {{"/sr:99999999999", in}, 1, "Error, /sr: must be integer!\r\n"},
        {{"/f:6", "/ef:" + (root_ / "missing.txt"), in},
         1,
         "Error, Cann't read exclude words from " + (root_ / "missing.txt") +
             ", error reason is No such file or directory\r\n"},
        {{"/f:6", "/d:/proc/out", in},
         1,
         "Error, Cann't convert " + (root_ / "in/a.prn") +
             "! Error Reason is /proc/out directory do not exist\r\n"},
        {{"/f:6", "/ef:" + (root_ / "words.txt"), in},
         1,
         "Error, Cann't convert " + in + "*.prn! Error Reason is \"Cann't find files\"\r\n"},
        {{"/f:6", root_ / "nowhere/"}, 0, ""},
        {{"/f:6"}, 0, ""},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(root_ / "home/error.log");
        const Outcome run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.front() << run.err;
        EXPECT_EQ(ErrorLog(), c.logged) << c.arguments.front();
    }
}

TEST_F(CommandLineTest, AwkwardNamesAndDeepTreesConvert) {
    const std::vector<std::string> names = {"with space.prn", "brackets[1].prn", "quote\"s.prn",
                                            "new\nline.prn",  "latin\xE9.prn",   "it's.prn"};
    for (const std::string& name : names) WriteFileBytes(root_ / ("in/" + name), kReport);
    std::string deep = root_ / "in";
    for (int level = 0; level < 200; ++level) deep += "/d";
    std::filesystem::create_directories(deep);
    WriteFileBytes(deep + "/deep.prn", kReport);
    std::filesystem::create_directories(root_ / "in/folder.prn");  // a folder named like a report
    const Outcome run = Run({"/f:-4158", "/s", root_ / "in/"});
    EXPECT_EQ(run.exitCode, 0) << run.err << ErrorLog();
    for (const char* name : {"with space.txt", "brackets[1].txt", "quote\"s.txt", "new\nline.txt",
                             "latin\xE9.txt", "it's.txt"}) {
        EXPECT_TRUE(std::filesystem::exists(root_ / ("in/" + std::string(name)))) << name;
    }
    EXPECT_TRUE(std::filesystem::exists(deep + "/deep.txt"));
}

TEST_F(CommandLineTest, UnreadableSourcesAreLoggedAndTheRunGoesOn) {
    WriteFileBytes(root_ / "in/a.prn", kReport);
    ASSERT_EQ(mkfifo((root_ / "in/pipe.prn").c_str(), 0644), 0);  // must not hang the run
    const Outcome run = Run({"/f:6", root_ / "in/"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(ErrorLog(), HasSubstr("Cannot open file " + (root_ / "in/pipe.prn")));
    EXPECT_TRUE(std::filesystem::exists(root_ / "in/a.csv"));
}

TEST_F(CommandLineTest, ValuesKeepTheirCase) {
    WriteFileBytes(root_ / "in/Report.prn", kReport);
    std::filesystem::create_directories(root_ / "Out");
    const Outcome run =
        Run({"/F:6", "/DFN:" + (root_ / "Out/Result.CSV"), root_ / "in/Report.prn"});
    EXPECT_EQ(run.exitCode, 0) << run.err << ErrorLog();
    EXPECT_TRUE(std::filesystem::exists(root_ / "Out/Result.CSV"));
}

TEST_F(CommandLineTest, LastSourceWinsAndStartupParametersAreNoSource) {
    WriteFileBytes(root_ / "in/a.prn", kReport);
    WriteFileBytes(root_ / "in/b.prn", kReport);
    const Outcome run = Run({"/f:6", root_ / "in/a.prn", root_ / "in/b.prn", "/min"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(root_ / "in/a.csv"));
    EXPECT_TRUE(std::filesystem::exists(root_ / "in/b.csv"));
}

TEST_F(CommandLineTest, HelpConvertsNothing) {
    WriteFileBytes(root_ / "in/a.prn", kReport);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"/?", root_ / "in/"}, std::vector<std::string>{"--help"}}) {
        const Outcome run = Run(arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_THAT(run.out, HasSubstr("/f:code"));
    }
    EXPECT_FALSE(std::filesystem::exists(root_ / "in/a.xls"));
    EXPECT_EQ(Run({"--version"}).out, "Colvanta 2.0 Build130830\n");
}

TEST_F(CommandLineTest, ATerminalSeesOneProgressLineErasedAtTheEnd) {
    WriteFileBytes(root_ / "in/a.prn", kReport);
    WriteFileBytes(root_ / "in/b.prn", kReport);
    const std::string executable = testing::ExecutablePath();
    // script(1) gives the run a terminal and copies what it writes there.
    int status = 0;
    const std::string output =
        testing::RunCommand("COLVANTA_HOME='" + (root_ / "home") + "' script -qec \"'" +
                                executable + "' /f:6 '" + (root_ / "in/") + "'\" /dev/null",
                            &status);
    EXPECT_EQ(status, 0);
    EXPECT_THAT(output, HasSubstr("Entry 1 of 1, 1 files done"));
    EXPECT_EQ(output.substr(output.size() - 4), "\r\033[K");
}

// Writes a watch list of one watch, "in" to "out" as CSV, for a headless service.
void WriteOneWatch(const testing::TempFolder& root) {
    WriteFileBytes(root / "home/watcher.ini",
                   "record count2=1\r\n1\r\n" + (root / "in") + "\r\n" + (root / "out") +
                       "\r\n*.prn\r\nNo\r\n6=CSV(Comma delimited)(*.csv)\r\n");
}

// Starts `colvanta /min` without a display, so the headless service, over `root`'s home.
std::unique_ptr<ProgramProcess> StartHeadlessService(const testing::TempFolder& root) {
    return std::make_unique<ProgramProcess>(root.path(), std::vector<std::string>{"/min"}, true);
}

TEST_F(CommandLineTest, EmbeddedRunIdlesUntilAskedToEnd) {
    ProgramProcess embedded(root_.path(), {"-Embedding"});
    ASSERT_TRUE(embedded.WaitUntilCatching(SIGTERM));
    EXPECT_FALSE(embedded.WaitForEnd(0.2));  // still there
    embedded.Signal(SIGTERM);
    EXPECT_EQ(embedded.Finish().exitCode, 0);
}

TEST_F(CommandLineTest, HeadlessWatchesRunUntilSigterm) {
    WriteOneWatch(root_);
    auto service = StartHeadlessService(root_);
    ASSERT_TRUE(service->WaitUntilCatching(SIGTERM));
    usleep(1500000);  // the first batch interval: the folder is watched then
    WriteFileBytes(root_ / "in/a.prn", kReport);
    testing::WaitForPath(root_ / "out/a.csv");
    service->Signal(SIGTERM);
    EXPECT_EQ(service->Finish().exitCode, 0);
    EXPECT_EQ(ReadFileBytes(root_ / "out/a.csv"), "Item,Qty,Price\r\nApple,12,1.50\r\n");
    EXPECT_THAT(ReadFileBytes(root_ / "home/watcher.ini"), HasSubstr("record count2=1\r\n"));
}

TEST_F(CommandLineTest, HeadlessWatchesStopWhileAFileIsHeldByItsWriter) {
    WriteOneWatch(root_);
    auto service = StartHeadlessService(root_);
    ASSERT_TRUE(service->WaitUntilCatching(SIGTERM));
    usleep(1500000);  // the first batch interval: the folder is watched then
    // A writer that keeps its file open: the watcher waits for it, and must still end
    // when asked.
    const int writer = open((root_ / "in/held.prn").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(writer, 0);
    usleep(2500000);  // reported and waited for
    service->Signal(SIGTERM);
    const bool ended = service->WaitForEnd(5);
    close(writer);
    ASSERT_TRUE(ended) << "the service did not end while a file was held";
    EXPECT_EQ(service->Finish().exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(root_ / "out/held.csv"));
}

TEST_F(CommandLineTest, AKilledServiceForgetsNothingItConverted) {
    WriteOneWatch(root_);
    WriteFileBytes(root_ / "home/set.ini", "[Merovask\\Colvanta]\nWatch Settle Seconds=0\n");
    auto service = StartHeadlessService(root_);
    ASSERT_TRUE(service->WaitUntilCatching(SIGTERM));
    usleep(1500000);
    WriteFileBytes(root_ / "in/a.prn", kReport);
    ASSERT_TRUE(testing::WaitForPath(root_ / "out/a.csv"));
    usleep(300000);
    service.reset();  // killed: no shutdown at all
    std::filesystem::remove(root_ / "out/a.csv");
    WriteFileBytes(root_ / "in/b.prn", kReport);  // arrives while nothing runs
    service = StartHeadlessService(root_);
    ASSERT_TRUE(service->WaitUntilCatching(SIGTERM));
    EXPECT_TRUE(testing::WaitForPath(root_ / "out/b.csv"));
    usleep(1500000);
    service->Signal(SIGTERM);
    service->Finish();
    EXPECT_FALSE(std::filesystem::exists(root_ / "out/a.csv"));  // converted before the kill
}

TEST_F(CommandLineTest, ExitCodeIsCappedAt255) {
    for (int i = 0; i < 256; ++i)
        WriteFileBytes(root_ / ("in/empty" + std::to_string(i) + ".prn"), "");
    const Outcome run = Run({"/f:6", root_ / "in/"});
    EXPECT_EQ(run.exitCode, 255);
}

}  // namespace
}  // namespace colvanta
