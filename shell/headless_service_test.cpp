// The headless watcher as a service manager runs it: its journal on standard error, its
// start without a display, and what it tells systemd.
#include "shell/program_process_test_support.h"
#include "testing/process_state.h"
#include "testing/temp_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::ProgramProcess;
using testing::WriteFileBytes;

const char* const kReport = "Item        Qty\r\nApple        12\r\n";

class HeadlessServiceTest : public ::testing::Test {
  protected:
    HeadlessServiceTest() {
        std::filesystem::create_directories(root_ / "in");
        std::filesystem::create_directories(root_ / "out");
        std::filesystem::create_directories(root_ / "home");
        WriteFileBytes(root_ / "home/watcher.ini",
                       "record count2=1\r\n1\r\n" + (root_ / "in") + "\r\n" + (root_ / "out") +
                           "\r\n*.prn\r\nNo\r\n6=CSV(Comma delimited)(*.csv)\r\n");
        WriteFileBytes(root_ / "home/set.ini", "[Merovask\\Colvanta]\nWatch Settle Seconds=0\n");
    }
    ~HeadlessServiceTest() override {
        for (const char* name : {"DISPLAY", "NOTIFY_SOCKET", "WATCHDOG_USEC"}) unsetenv(name);
    }
    // Once the service watches "in": a report that converts and an empty one that fails,
    // both waited for; then SIGTERM and the service's end.
    void DropAReportAndAnEmptyOneThenStop(ProgramProcess& service, testing::Outcome& outcome) {
        ASSERT_TRUE(service.WaitUntilCatching(SIGTERM));
        ASSERT_TRUE(testing::WaitUntil(
            [&] { return testing::WatchesFolder(service.pid(), root_ / "in"); }));
        WriteFileBytes(root_ / "in/a.prn", kReport);
        WriteFileBytes(root_ / "in/empty.prn", "");
        ASSERT_TRUE(testing::WaitForPath(root_ / "out/a.csv"));
        ASSERT_TRUE(testing::WaitUntil(
            [&] { return testing::FileHolds(root_ / "home/error.log", "empty.prn"); }));
        service.Signal(SIGTERM);
        outcome = service.Finish(10);
    }

    testing::TempFolder root_;
};

// Whatever starts the watcher without a window: each result and error is one line of
// its standard error, which the journal keeps.
TEST_F(HeadlessServiceTest, EveryResultAndErrorIsALineOnStandardError) {
    struct Case {
        std::vector<std::string> arguments;
        const char* display;  // DISPLAY for the run; none when empty
        const char* said;     // a line it says at start, if any
    };
    const Case cases[] = {
        {{"--headless"}, "", nullptr},
        {{"/min"}, "", nullptr},
        // A display that cannot be reached (no server on :4711): headless all the same.
        {{"/min"},
         ":4711",
         "No display can be opened (DISPLAY=:4711): the watches run without a window."},
        {{"--headless"}, ":4711", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.display);
        std::filesystem::remove_all(root_ / "out");
        std::filesystem::create_directories(root_ / "out");
        for (const auto& file : std::filesystem::directory_iterator(root_ / "in"))
            std::filesystem::remove(file.path());
        std::filesystem::remove(root_ / "home/error.log");  // each run's error is waited for
        if (*c.display) setenv("DISPLAY", c.display, 1);
        ProgramProcess service(root_.path(), c.arguments, /*withoutDisplay=*/!*c.display);
        unsetenv("DISPLAY");
        testing::Outcome outcome;
        ASSERT_NO_FATAL_FAILURE(DropAReportAndAnEmptyOneThenStop(service, outcome));
        // Stopped as asked: the failed file is in the journal and the logs, not a failed stop.
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_THAT(outcome.err, HasSubstr("successfully convert " + (root_ / "in/a.prn") + " to " +
                                           (root_ / "out/a.csv") + "\n"));
        EXPECT_THAT(outcome.err, HasSubstr("Error, Cann't convert " + (root_ / "in/empty.prn") +
                                           "! Error Reason is " + (root_ / "in/empty.prn") +
                                           " is empty: it holds no text to convert\n"));
        EXPECT_THAT(outcome.err, Not(HasSubstr("\033")));  // no colours
        if (c.said) {
            EXPECT_THAT(outcome.err, HasSubstr(std::string(c.said) + "\n"));
        }
        EXPECT_EQ(outcome.out, "");
    }
}

// A watch as watcher.ini stores it.
std::string WatchRecordText(const std::string& folder, const std::string& destination,
                            const std::string& format = "6=CSV(Comma delimited)(*.csv)") {
    return "1\r\n" + folder + "\r\n" + destination + "\r\n*.prn\r\nNo\r\n" + format + "\r\n";
}

TEST_F(HeadlessServiceTest, SaysWhatEachWatchDoesAndWhatCannotWorkAndReloadsOnHangup) {
    std::filesystem::create_directories(root_ / "in2");
    WriteFileBytes(root_ / "home/watcher.ini",
                   "record count2=3\r\n" + WatchRecordText(root_ / "in", root_ / "out") +
                       WatchRecordText(root_ / "missing", root_ / "out") +
                       WatchRecordText(root_ / "in2", root_ / "out", "7=Lotus(*.wk1)"));
    ProgramProcess service(root_.path(), {"--headless"}, true);
    ASSERT_TRUE(service.WaitUntilCatching(SIGHUP));
    ASSERT_TRUE(
        testing::WaitUntil([&] { return testing::WatchesFolder(service.pid(), root_ / "in"); }));
    // The good watch converts, whatever the others lack.
    WriteFileBytes(root_ / "in/a.prn", kReport);
    ASSERT_TRUE(testing::WaitForPath(root_ / "out/a.csv"));
    // A watch removed, one added: the new folder converts, the removed one no longer.
    WriteFileBytes(root_ / "home/watcher.ini",
                   "record count2=1\r\n" + WatchRecordText(root_ / "in2", root_ / "out"));
    service.Signal(SIGHUP);
    // The day log (and the journal) says when the reload is done.
    ASSERT_TRUE(testing::WaitUntil([&] {
        for (const auto& file : std::filesystem::directory_iterator(root_ / "home")) {
            const std::string name = file.path().filename();
            if (name.size() == 6 && name.substr(2) == ".log" &&
                testing::FileHolds(file.path(), "reloaded: 1 watches"))
                return true;
        }
        return false;
    }));
    EXPECT_FALSE(testing::WatchesFolder(service.pid(), root_ / "in"));
    ASSERT_TRUE(
        testing::WaitUntil([&] { return testing::WatchesFolder(service.pid(), root_ / "in2"); }));
    WriteFileBytes(root_ / "in2/b.prn", kReport);
    WriteFileBytes(root_ / "in/c.prn", kReport);
    WriteFileBytes(root_ / "in2/empty.prn", "");
    ASSERT_TRUE(testing::WaitForPath(root_ / "out/b.csv"));
    ASSERT_TRUE(testing::WaitUntil(
        [&] { return testing::FileHolds(root_ / "home/error.log", "empty.prn"); }));
    service.Signal(SIGTERM);
    const testing::Outcome outcome = service.Finish(10);
    EXPECT_FALSE(std::filesystem::exists(root_ / "out/c.csv"));
    // A clean stop after a failed file.
    EXPECT_EQ(outcome.exitCode, 0);
    for (const std::string& line : {
             "watching " + (root_ / "in") + " (*.prn → .csv in " + (root_ / "out") + ")\n",
             "Error, the watch of " + (root_ / "missing") +
                 " cannot work: its folder cannot be opened (No such file or directory)",
             "Error, the watch of " + (root_ / "in2") +
                 " cannot work: its format \"7=Lotus(*.wk1)\" is unknown\n",
             "no longer watching " + (root_ / "in") + "\n",
             "watching " + (root_ / "in2") + " (*.prn → .csv in " + (root_ / "out") + ")\n",
             std::string("reloaded: 1 watches\n"),
         })
        EXPECT_THAT(outcome.err, HasSubstr(line));
}

TEST_F(HeadlessServiceTest, QuietItSaysOnlyWhatItWatchesAndWhatFails) {
    ProgramProcess service(root_.path(), {"--headless", "--quiet"}, true);
    testing::Outcome outcome;
    ASSERT_NO_FATAL_FAILURE(DropAReportAndAnEmptyOneThenStop(service, outcome));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_THAT(outcome.err, HasSubstr("watching " + (root_ / "in")));
    EXPECT_THAT(outcome.err, HasSubstr("empty.prn is empty"));
    EXPECT_THAT(outcome.err, Not(HasSubstr("successfully convert")));
    // Other options are no service, and no conversion either.
    const testing::Outcome mixed =
        testing::RunProgram(root_.path(), {"--headless", "--format", "csv", root_ / "in"});
    EXPECT_EQ(mixed.exitCode, 1);
    EXPECT_THAT(mixed.err, HasSubstr("--headless runs the watches of watcher.ini"));
}

TEST(ServiceUnit, SystemdReloadsTheServiceByHangup) {
    EXPECT_THAT(
        testing::ReadFileBytes(testing::SourceDir() + "/packaging/colvanta-watcher.service"),
        HasSubstr("\nExecReload=/bin/kill -HUP $MAINPID\n"));
}

TEST_F(HeadlessServiceTest, WithoutADisplayTheWindowSaysHowToWorkInstead) {
    for (const char* display : {"", ":4711"}) {
        if (*display) setenv("DISPLAY", display, 1);
        ProgramProcess window(root_.path(), {}, /*withoutDisplay=*/!*display);
        unsetenv("DISPLAY");
        const testing::Outcome outcome = window.Finish(20);
        EXPECT_EQ(outcome.exitCode, 1) << display;  // never Qt's abort (134)
        EXPECT_THAT(outcome.err, HasSubstr("colvanta --help"));
        EXPECT_THAT(outcome.err, HasSubstr("colvanta --headless"));
    }
}

// A datagram socket standing in for systemd's notification socket.
class NotifySocket {
  public:
    explicit NotifySocket(const std::string& path) : path_(path) {
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        timeval wait{0, 200000};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~NotifySocket() { close(fd_); }
    bool bound() const { return bound_; }
    // The messages that came within `seconds`.
    std::vector<std::string> Read(double seconds) {
        std::vector<std::string> messages;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        char buffer[4096];
        while (std::chrono::steady_clock::now() < end) {
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0) messages.emplace_back(buffer, static_cast<std::size_t>(n));
        }
        return messages;
    }
    // Whether `message` came `count` times before `seconds` passed.
    bool WaitFor(const std::string& message, int count, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        char buffer[4096];
        while (count > 0 && std::chrono::steady_clock::now() < end) {
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0 && std::string_view(buffer, static_cast<std::size_t>(n)) == message) --count;
        }
        return count == 0;
    }

  private:
    std::string path_;
    int fd_ = -1;
    bool bound_ = false;
};

// The service started as systemd starts it: told where to say how it is, and asked to
// feed a watchdog of 0.4 seconds.
std::unique_ptr<ProgramProcess> StartUnderSystemd(const std::string& root,
                                                  const NotifySocket& systemd) {
    EXPECT_TRUE(systemd.bound());
    setenv("NOTIFY_SOCKET", (root + "/notify").c_str(), 1);
    setenv("WATCHDOG_USEC", "400000", 1);
    auto service =
        std::make_unique<ProgramProcess>(root, std::vector<std::string>{"--headless"}, true);
    unsetenv("NOTIFY_SOCKET");
    unsetenv("WATCHDOG_USEC");
    return service;
}

TEST_F(HeadlessServiceTest, SystemdLearnsReadinessStatusLifeAndTheStop) {
    NotifySocket systemd(root_ / "notify");
    const std::unique_ptr<ProgramProcess> started = StartUnderSystemd(root_.path(), systemd);
    ProgramProcess& service = *started;
    const std::vector<std::string> running = systemd.Read(2.5);
    ASSERT_FALSE(running.empty());
    EXPECT_EQ(running[0], "READY=1\nSTATUS=Watching 1 of 1 folders");
    // Fed twice per interval while it runs: about ten in two seconds.
    EXPECT_GE(std::count(running.begin(), running.end(), "WATCHDOG=1"), 5);
    // A reload says so, and that it is ready again.
    service.Signal(SIGHUP);
    const std::vector<std::string> reloading = systemd.Read(1.0);
    const auto reloaded = std::find(reloading.begin(), reloading.end(), "RELOADING=1");
    ASSERT_NE(reloaded, reloading.end());
    EXPECT_NE(std::find(reloaded, reloading.end(), "READY=1\nSTATUS=Watching 1 of 1 folders"),
              reloading.end());
    service.Signal(SIGTERM);
    const std::vector<std::string> stopping = systemd.Read(1.0);
    EXPECT_THAT(stopping, ::testing::Contains("STOPPING=1"));
    EXPECT_EQ(service.Finish().exitCode, 0);
}

TEST_F(HeadlessServiceTest, AFileHeldByItsWriterNeverStopsTheWatchdog) {
    NotifySocket systemd(root_ / "notify");
    const std::unique_ptr<ProgramProcess> started = StartUnderSystemd(root_.path(), systemd);
    ProgramProcess& service = *started;
    ASSERT_TRUE(service.WaitUntilCatching(SIGTERM));
    ASSERT_TRUE(
        testing::WaitUntil([&] { return testing::WatchesFolder(service.pid(), root_ / "in"); }));
    // A writer that keeps its report open far longer than the watchdog's interval.
    const int writer = open((root_ / "in/held.prn").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, kReport, std::strlen(kReport)),
              static_cast<ssize_t>(std::strlen(kReport)));
    systemd.Read(0.5);  // what it said before the file came
    // The watchdog goes on being fed while the writer holds the report: a service that
    // waited for the writer would never say it again.
    EXPECT_TRUE(systemd.WaitFor("WATCHDOG=1", 5, 30));
    EXPECT_FALSE(std::filesystem::exists(root_ / "out/held.csv"));
    close(writer);
    EXPECT_TRUE(testing::WaitForPath(root_ / "out/held.csv"));
    service.Signal(SIGTERM);
    EXPECT_EQ(service.Finish().exitCode, 0);
}

}  // namespace
}  // namespace colvanta
