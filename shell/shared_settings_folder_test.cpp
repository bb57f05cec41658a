// Several copies of the program on one settings folder, each in a process of its own:
// the window's core, the headless service and command-line runs. Whatever one of them
// writes, the others keep; whatever is killed leaves nothing half-written behind.
#include "shell/application_core.h"
#include "shell/process_lock.h"
#include "shell/program_process_test_support.h"
#include "testing/process_state.h"
#include "testing/temp_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::Outcome;
using testing::ProgramProcess;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WaitForPath;
using testing::WriteFileBytes;

const char* const kReport = "Item        Qty     Price\r\nApple        12      1.50\r\n";

class SharedSettingsFolderTest : public ::testing::Test {
  protected:
    SharedSettingsFolderTest() {
        for (const char* folder : {"home", "in", "out", "watched"})
            std::filesystem::create_directories(root_ / folder);
    }
    std::string Home(const std::string& name) const { return root_ / ("home/" + name); }
    // A watch of `folder` to "out" as CSV, as watcher.ini stores it.
    std::string WatchRecord(const std::string& folder) const {
        return "1\r\n" + folder + "\r\n" + (root_ / "out") + "\r\n*.prn\r\nNo\r\n" +
               "6=CSV(Comma delimited)(*.csv)\r\n";
    }
    // Every day file of the home folder, one after another.
    std::string DayLogs() const {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(root_ / "home")) {
            const std::string name = entry.path().filename();
            if (std::regex_match(name, std::regex("[0-9]{2}\\.log")))
                all += ReadFileBytes(entry.path());
        }
        return all;
    }
    // How many conversions the day files tell of.
    std::size_t SuccessLines() const {
        const std::string logs = DayLogs();
        std::size_t lines = 0;
        for (std::size_t at = logs.find("successfully convert"); at != std::string::npos;
             at = logs.find("successfully convert", at + 1))
            ++lines;
        return lines;
    }
    // The window: a core in this process, as the windowed program runs it.
    std::unique_ptr<ApplicationCore> StartWindowCore() {
        ProgramPaths paths;
        paths.executable = testing::ExecutablePath();
        paths.settingsFolder = paths.logFolder = Home("");
        auto core = std::make_unique<ApplicationCore>(paths, RegionalSettings::FromEnvironment(),
                                                      ui_, std::vector<std::string>{});
        core->Startup();
        return core;
    }
    std::unique_ptr<ProgramProcess> StartService() {
        auto service =
            std::make_unique<ProgramProcess>(root_.path(), std::vector<std::string>{"/min"}, true);
        EXPECT_TRUE(service->WaitUntilCatching(SIGTERM));
        return service;
    }

    TempFolder root_;
    SilentUserInterface ui_;
};

TEST_F(SharedSettingsFolderTest, WindowAndCommandLineKeepEachOthersWatchesSettingsAndLines) {
    WriteFileBytes(Home("watcher.ini"), "record count2=1\r\n" + WatchRecord(root_ / "watched"));
    WriteFileBytes(Home("set.ini"),
                   "[Merovask\\Colvanta]\nAuto Start Watch When Run=0\n"
                   "Delete Source File After Conversion=1\n");
    // The command-line run converts, then waits to delete its source while a writer holds
    // it: it is in the middle of its run, with the lists it read at its start.
    WriteFileBytes(root_ / "in/a.prn", kReport);
    const int writer = open((root_ / "in/a.prn").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ProgramProcess run(root_.path(), {"/f:6", root_ / "in/a.prn"});
    ASSERT_TRUE(WaitForPath(root_ / "in/a.csv"));

    auto window = StartWindowCore();
    window->MakeWatchCommands().AddWatch(
        {root_ / "in", root_ / "out", "*.prn", "", "No", "6=CSV(Comma delimited)(*.csv)"});
    window->SetMinimizedTrayIcon(true);
    window->log().AddErrorLog("a line of the window");
    close(writer);
    const Outcome outcome = run.Finish();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    window->Shutdown();

    WatchList saved;
    saved.LoadWatchList(Home("watcher.ini"));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].SourcePath, root_ / "in");
    EXPECT_THAT(ReadFileBytes(Home("set.ini")), HasSubstr("Minimized TrayIcon=1\n"));
    EXPECT_THAT(DayLogs(), HasSubstr("successfully convert " + (root_ / "in/a.prn")));
    EXPECT_THAT(DayLogs(), HasSubstr("a line of the window"));
}

TEST_F(SharedSettingsFolderTest, ServiceAndCommandLineLogSideBySideAndChangeNothingElse) {
    const std::string list = "record count2=1\r\n" + WatchRecord(root_ / "watched");
    WriteFileBytes(Home("watcher.ini"), list);
    WriteFileBytes(Home("set.ini"), "[Merovask\\Colvanta]\nWatch Settle Seconds=0\n");
    auto service = StartService();
    ASSERT_TRUE(testing::WaitUntil([&] {
        return testing::WatchesFolder(service->pid(), root_ / "watched");
    }));  // the folder is watched
    // A choice made meanwhile in the window, here by hand.
    std::string settings = ReadFileBytes(Home("set.ini"));
    const std::string off = "Minimized TrayIcon=0\n";
    ASSERT_NE(settings.find(off), std::string::npos);
    settings.replace(settings.find(off), off.size(), "Minimized TrayIcon=1\n");
    WriteFileBytes(Home("set.ini"), settings);
    for (int i = 0; i < 5; ++i) {
        WriteFileBytes(root_ / ("watched/w" + std::to_string(i) + ".prn"), kReport);
        WriteFileBytes(root_ / ("in/c" + std::to_string(i) + ".prn"), kReport);
        const Outcome run = testing::RunProgram(
            root_.path(), {"/f:6", root_ / ("in/c" + std::to_string(i) + ".prn")});
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(WaitForPath(root_ / ("out/w" + std::to_string(i) + ".csv")));
    EXPECT_TRUE(testing::WaitUntil([&] { return SuccessLines() >= 10; }));
    service->Signal(SIGTERM);
    EXPECT_EQ(service->Finish().exitCode, 0);
    const std::string logs = DayLogs();
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_THAT(logs, HasSubstr("successfully convert " + (root_ / ("in/c" + n + ".prn"))));
        EXPECT_THAT(logs,
                    HasSubstr("successfully convert " + (root_ / ("watched/w" + n + ".prn"))));
    }
    EXPECT_EQ(ReadFileBytes(Home("watcher.ini")), list);  // nobody changed it: nobody wrote it
    EXPECT_THAT(ReadFileBytes(Home("set.ini")), HasSubstr("Minimized TrayIcon=1\n"));
}

TEST_F(SharedSettingsFolderTest, ASecondServiceEndsAtOnceAndEachFileIsConvertedOnce) {
    WriteFileBytes(Home("watcher.ini"), "record count2=1\r\n" + WatchRecord(root_ / "watched"));
    WriteFileBytes(Home("set.ini"), "[Merovask\\Colvanta]\nWatch Settle Seconds=0\n");
    auto first = StartService();
    ProgramProcess second(root_.path(), {"/min"}, true);
    const Outcome refused = second.Finish(10);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.err, HasSubstr("Another Colvanta watch service is already running"));
    ASSERT_TRUE(testing::WaitUntil([&] {
        return testing::WatchesFolder(first->pid(), root_ / "watched");
    }));  // the folder is watched
    for (int i = 0; i < 20; ++i)
        WriteFileBytes(root_ / ("watched/w" + std::to_string(i) + ".prn"), kReport);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(WaitForPath(root_ / ("out/w" + std::to_string(i) + ".csv")));
    EXPECT_TRUE(testing::WaitUntil([&] { return SuccessLines() >= 20; }));
    first->Signal(SIGTERM);
    EXPECT_EQ(first->Finish().exitCode, 0);
    EXPECT_EQ(SuccessLines(), 20u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_ / "out"),
                            std::filesystem::directory_iterator()),
              20);
}

TEST_F(SharedSettingsFolderTest, CtrlCEndsTheWaitForTheCommandLineLock) {
    ProcessLock holder;  // another run converts
    ASSERT_EQ(holder.Acquire(Home("Colvanta.lock")), ProcessLock::Result::Acquired);
    WriteFileBytes(root_ / "in/a.prn", kReport);
    ProgramProcess run(root_.path(), {"/f:6", root_ / "in/a.prn"});
    ASSERT_TRUE(run.WaitUntilCatching(SIGINT));
    ASSERT_TRUE(testing::WaitUntil([&] { return testing::MainThreadIn(run.pid(), SYS_flock); }));
    run.Signal(SIGINT);
    ASSERT_TRUE(run.WaitForEnd(5)) << "Ctrl+C did not end the wait";
    EXPECT_EQ(run.Finish().exitCode, 130);
    EXPECT_FALSE(std::filesystem::exists(root_ / "in/a.csv"));
}

TEST_F(SharedSettingsFolderTest, AStoppedRunLogsHowFarItCameAndFails) {
    // The run stalls on the 18th file (its writer holds it while the run would delete
    // it), and is asked to stop there.
    WriteFileBytes(Home("set.ini"),
                   "[Merovask\\Colvanta]\nAuto Start Watch When Run=0\n"
                   "Delete Source File After Conversion=1\n");
    char name[32];
    // A closed terminal (SIGHUP) stops it as Ctrl+C and SIGTERM do.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        for (int i = 1; i <= 60; ++i) {
            std::snprintf(name, sizeof name, "in/f%02d.prn", i);
            WriteFileBytes(root_ / name, kReport);
            std::snprintf(name, sizeof name, "in/f%02d.csv", i);
            std::filesystem::remove(root_ / name);
        }
        std::filesystem::remove(Home("error.log"));
        const int writer = open((root_ / "in/f18.prn").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        ProgramProcess run(root_.path(), {"/f:6", root_ / "in/"});
        ASSERT_TRUE(WaitForPath(root_ / "in/f18.csv"));
        // Waiting for the writer before it deletes the source.
        ASSERT_TRUE(testing::WaitUntil([&] { return testing::MainThreadSleeps(run.pid()); }));
        run.Signal(signal);
        const Outcome outcome = run.Finish(10);
        close(writer);
        EXPECT_EQ(outcome.exitCode, 128 + signal);
        EXPECT_EQ(ReadFileBytes(Home("error.log")), "stopped after 18 of 60 files\r\n");
        EXPECT_FALSE(std::filesystem::exists(root_ / "in/f19.csv"));
    }
}

TEST_F(SharedSettingsFolderTest, AReadOnlySettingsFolderStillWatchesAndSaysSoOnce) {
    // A read-only mount of the home folder, which even root cannot write: in a mount
    // namespace of a user namespace, where the system allows them.
    int status = -1;
    testing::RunCommand("unshare -rm true 2>/dev/null", &status);
    if (status != 0) GTEST_SKIP() << "no user and mount namespaces here";
    WriteFileBytes(Home("watcher.ini"), "record count2=1\r\n" + WatchRecord(root_ / "watched"));
    const std::string home = Home("");
    WriteFileBytes(
        root_ / "read-only.sh",
        "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" \"$1\" || exit 99\n"
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM COLVANTA_HOME=\"$1\" "
        "timeout --preserve-status -s TERM 6 \"$2\" /min 2>&1 &\n"
        "sleep 2.5\n"
        "printf 'a  1\\r\\n' > \"$3\"\n"
        "wait $!\n"
        "echo \"exit $?\"\n");
    const std::string output =
        testing::RunCommand("unshare -rm sh '" + (root_ / "read-only.sh") + "' '" + home + "' '" +
                                testing::ExecutablePath() + "' '" + (root_ / "watched/a.prn") + "'",
                            &status);
    if (status == 99) GTEST_SKIP() << "read-only bind mounts are refused here";
    // Said once; then the service's journal line of the conversion.
    const std::string said =
        "colvanta: Settings and logs cannot be saved in " + home +
        " (Read-only file system); conversions and watches go on without them.\n";
    EXPECT_EQ(output.rfind(said, 0), 0u) << output;
    EXPECT_EQ(output.find(said, 1), std::string::npos) << output;
    EXPECT_THAT(output,
                ::testing::HasSubstr("        successfully convert " + (root_ / "watched/a.prn") +
                                     " to " + (root_ / "out/a.csv") + "\n"));
    EXPECT_THAT(output, ::testing::EndsWith("exit 0\n"));
    EXPECT_EQ(ReadFileBytes(root_ / "out/a.csv"), "a,1\r\n");
}

// A report large enough that a conversion takes a while.
std::string LargeReport() {
    std::string text = "Item          Quantity        Price     Note\r\n";
    char line[96];
    for (int i = 0; text.size() < (40u << 20); ++i) {
        std::snprintf(line, sizeof line, "Item%08d    %8d    %10.2f     note %d\r\n", i, i % 977,
                      i * 1.25, i % 13);
        text += line;
    }
    return text;
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(SharedSettingsFolderTest, AKilledConversionLeavesTheOldOutputAndNothingElse) {
    WriteFileBytes(root_ / "in/big.prn", LargeReport());
    // A temporary of a run killed earlier on a file system without unnamed files: it says
    // whose it is, and the next run removes it.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    const std::string stale =
        root_ / ("in/.big.csv.colvanta-" + std::to_string(gone) + "@" + host + ".Ab12Cd");
    WriteFileBytes(stale, "half");
    const std::vector<std::string> arguments = {"/f:6", root_ / "in/big.prn"};
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(testing::RunProgram(root_.path(), arguments).exitCode, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_FALSE(std::filesystem::exists(stale));
    const std::string complete = ReadFileBytes(root_ / "in/big.csv");
    for (const double at : {0.02, 0.15, 0.3, 0.5, 0.7, 0.85, 0.97}) {
        WriteFileBytes(root_ / "in/big.csv", "the old output");
        pid_t killed = 0;
        {
            ProgramProcess run(root_.path(), arguments);
            killed = run.pid();
            usleep(static_cast<useconds_t>(at * seconds * 1e6));
            run.Signal(SIGKILL);
            run.Finish();
        }
        const std::string output = ReadFileBytes(root_ / "in/big.csv");
        EXPECT_TRUE(output == "the old output" || output == complete) << at;
        // Only a kill between the link of the complete output and its rename leaves a
        // temporary, and it names the killed process.
        std::vector<std::string> names = NamesIn(root_ / "in");
        const std::string owned = ".big.csv.colvanta-" + std::to_string(killed) + "@";
        names.erase(
            std::remove_if(names.begin(), names.end(),
                           [&](const std::string& name) { return name.rfind(owned, 0) == 0; }),
            names.end());
        EXPECT_THAT(names, ElementsAre("big.csv", "big.prn")) << at;
    }
    ASSERT_EQ(testing::RunProgram(root_.path(), arguments).exitCode, 0);
    EXPECT_THAT(NamesIn(root_ / "in"), ElementsAre("big.csv", "big.prn"));
}

}  // namespace
}  // namespace colvanta
