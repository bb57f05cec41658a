#include "shell/logger.h"

#include "testing/recording_ui.h"
#include "testing/temp_folder.h"

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <string>
#include <vector>

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

using testing::RecordingUi;

ino_t Inode(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_ino;
}

class LoggerTest : public ::testing::Test {
  protected:
    Logger MakeLogger(const std::string& folder) {
        return Logger(folder, regional_, ui_, [this] { return now_; });
    }
    TempFolder folder_;
    RegionalSettings regional_;
    RecordingUi ui_;
    LocalTime now_{2024, 3, 7, 14, 5, 9, 0, 4};
};

TEST_F(LoggerTest, ErrorsGoToBothListsAndAreSavedAtOnce) {
    Logger log = MakeLogger(folder_.path() + "/");
    log.AddResultLog("14:05:00        successfully convert a to b");
    log.AddErrorLog("X");
    EXPECT_THAT(log.ErrorList(), ElementsAre("X"));
    EXPECT_TRUE(log.UnsavedLines().empty());  // saved at once, and not kept
    EXPECT_EQ(ReadFileBytes(folder_ / "07.log"),
              "14:05:00        successfully convert a to b\r\n14:05:09   X\r\n");
    EXPECT_EQ(ReadFileBytes(folder_ / "error.log"), "X\r\n");
}

TEST_F(LoggerTest, ControlCharactersInNamesCannotForgeLines) {
    Logger log = MakeLogger(folder_.path() + "/");
    log.AddResultLog(
        "14:05:00        successfully convert a\n14:05:01        forged\r\x1b[2J to b");
    log.AddErrorLog("Error, Cann't convert x\ty\x7f!");
    EXPECT_EQ(ReadFileBytes(folder_ / "07.log"),
              "14:05:00        successfully convert a\\n14:05:01        forged\\r\\x1b[2J to b\r\n"
              "14:05:09   Error, Cann't convert x\\ty\\x7f!\r\n");
    EXPECT_EQ(ReadFileBytes(folder_ / "error.log"), "Error, Cann't convert x\\ty\\x7f!\r\n");
}

void AppendToFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::app | std::ios::binary) << text;
}

TEST_F(LoggerTest, SavesAppendWhileTheFileIsStillOurs) {
    Logger log = MakeLogger(folder_.path() + "/");
    log.AddResultLog("one");
    log.SaveLogs();
    const ino_t first = Inode(folder_ / "07.log");
    log.AddResultLog("two");
    log.SaveLogs();
    EXPECT_EQ(Inode(folder_ / "07.log"), first);  // appended, not rewritten
    EXPECT_EQ(ReadFileBytes(folder_ / "07.log"), "one\r\ntwo\r\n");

    // Another process logs into the same file: its lines stay, ours follow.
    AppendToFile(folder_ / "07.log", "another process\r\n");
    log.AddResultLog("three");
    log.SaveLogs();
    EXPECT_EQ(ReadFileBytes(folder_ / "07.log"), "one\r\ntwo\r\nanother process\r\nthree\r\n");
}

TEST_F(LoggerTest, ErrorLogHoldsOnlyTheErrorsSinceTheListWasCleared) {
    Logger log = MakeLogger(folder_.path() + "/");
    log.AddErrorLog("old");
    log.ClearErrors();
    log.SaveLogs();
    EXPECT_EQ(ReadFileBytes(folder_ / "error.log"), "old\r\n");  // an empty list leaves it
    log.AddErrorLog("new");
    EXPECT_EQ(ReadFileBytes(folder_ / "error.log"), "new\r\n");
}

TEST_F(LoggerTest, NothingIsWrittenWithoutCreateLogFile) {
    Logger log = MakeLogger(folder_.path() + "/");
    log.createLogFile = false;
    log.AddErrorLog("X");
    EXPECT_TRUE(folder_.Names().empty());
    log.createLogFile = true;
    log.SaveLogs();
    EXPECT_EQ(ReadFileBytes(folder_ / "07.log"), "14:05:09   X\r\n");
}

TEST_F(LoggerTest, TodaysFileIsKeptWithinItsMonthOnly) {
    for (const bool sameMonth : {true, false}) {
        WriteFileBytes(folder_ / "07.log", "earlier line\r\n");
        std::tm when{};
        when.tm_year = 2023 - 1900;  // another year: only the month counts
        when.tm_mon = sameMonth ? 2 : 1;
        when.tm_mday = 7;
        when.tm_hour = 12;
        const utimbuf times{mktime(&when), mktime(&when)};
        utime((folder_ / "07.log").c_str(), &times);
        Logger log = MakeLogger(folder_.path() + "/");
        log.LoadTodayLog();
        log.AddResultLog("new line");
        log.SaveLogs();
        EXPECT_EQ(ReadFileBytes(folder_ / "07.log"),
                  sameMonth ? "earlier line\r\nnew line\r\n" : "new line\r\n");
    }
}

TEST_F(LoggerTest, AFolderThatRefusesWritesIsReportedAtEverySave) {
    Logger log = MakeLogger("/proc/");
    log.AddErrorLog("X");
    ASSERT_EQ(ui_.messages.size(), 2u);  // error.log and the day file
    EXPECT_THAT(ui_.messages[0], HasSubstr("Error, reason is Cannot create file /proc/error.log"));
    log.SaveLogs();
    EXPECT_EQ(ui_.messages.size(), 4u);
}

}  // namespace
}  // namespace colvanta
