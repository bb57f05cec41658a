/*
 * Runs the logger on real files in a temporary folder and compares their exact bytes, so line
 * ends, escapes and the order of appends are all checked. The fixture supplies the clock, and a
 * test moves time by assigning to it, even after its logger was made. File times, though, come
 * from the machine unless a test sets them with utime, and the monthly deletion compares the two.
 * Failures reach a recording user interface, whose messages the last test counts.
 */
#include "shell/logger.h"

#include "testing/recording_ui.h"
#include "testing/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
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

// A path that cannot be read gives 0, as the struct starts zeroed and the result of stat is not
// looked at.
ino_t Inode(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_ino;
}

class LoggerTest : public ::testing::Test {
  protected:
    // The folder must end in a slash, because the logger puts the file name straight behind it.
    // The logger keeps references to the fixture's settings and user interface, and its clock
    // reads now_ at each call, so it must not outlive the fixture.
    Logger MakeLogger(const std::string& folder) {
        return Logger(folder, regional_, ui_, [this] { return now_; });
    }
    TempFolder folder_;
    RegionalSettings regional_;
    RecordingUi ui_;
    // Day 7 selects 07.log, and the time gives the prefix "14:05:09" of error lines.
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
    // The day's log gets the raw message and escapes it itself; passing on the escaped one would
    // double nothing here but would hide where the escaping belongs.
    log.AddErrorLog("Error, Cann't convert x\ty\x7f!");
    EXPECT_EQ(ReadFileBytes(folder_ / "07.log"),
              "14:05:00        successfully convert a\\n14:05:01        forged\\r\\x1b[2J to b\r\n"
              "14:05:09   Error, Cann't convert x\\ty\\x7f!\r\n");
    EXPECT_EQ(ReadFileBytes(folder_ / "error.log"), "Error, Cann't convert x\\ty\\x7f!\r\n");
}

void AppendToFile(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next save.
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

TEST_F(LoggerTest, ErrorLogOnlyGrowsWhoeverWrites) {
    Logger log = MakeLogger(folder_.path() + "/");
    Logger other = MakeLogger(folder_.path() + "/");  // another process on the same folder
    log.AddErrorLog("old");
    other.AddErrorLog("theirs");
    // The count of saved errors must return to 0 with the list. Left at 2 or 1, it would not be
    // below the new list's size of 1, and "new" would never reach error.log.
    log.ClearErrors();  // a new manual batch: the list starts again, the file keeps all
    log.SaveLogs();
    log.AddErrorLog("new");
    EXPECT_EQ(ReadFileBytes(folder_ / "error.log"), "old\r\ntheirs\r\nnew\r\n");
    EXPECT_THAT(log.ErrorList(), ElementsAre("new"));
    EXPECT_EQ(ReadFileBytes(folder_ / "07.log"),
              "14:05:09   old\r\n14:05:09   theirs\r\n14:05:09   new\r\n");
}

TEST_F(LoggerTest, ALineGoesToTheFileOfTheDayItWasLoggedOn) {
    WriteFileBytes(folder_ / "08.log", "last month's line\r\n");
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 1;  // February: the ring moves on when March 8 writes
    when.tm_mday = 8;
    const utimbuf times{mktime(&when), mktime(&when)};
    utime((folder_ / "08.log").c_str(), &times);
    Logger log = MakeLogger(folder_.path() + "/");
    now_ = {2024, 3, 7, 23, 59, 59, 0, 4};
    log.AddResultLog("before midnight");
    now_ = {2024, 3, 8, 0, 0, 1, 0, 5};
    log.AddResultLog("after midnight");
    // One save makes two appends, one per day file. The February 08.log is deleted just before its
    // append; the next save finds a fresh file time and keeps the file.
    log.SaveLogs();
    log.AddResultLog("later");
    log.SaveLogs();
    EXPECT_EQ(ReadFileBytes(folder_ / "07.log"), "before midnight\r\n");
    EXPECT_EQ(ReadFileBytes(folder_ / "08.log"), "after midnight\r\nlater\r\n");
    EXPECT_TRUE(log.UnsavedLines().empty());
}

TEST_F(LoggerTest, NothingIsWrittenWithoutCreateLogFile) {
    Logger log = MakeLogger(folder_.path() + "/");
    log.createLogFile = false;
    // The save inside returns at once, so both the error and its line stay pending until the
    // switch is on again.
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
        // Set after the write, which would itself renew the file time. March 2023 matches the
        // clock's month and stays; February 2023 is earlier and goes.
        utime((folder_ / "07.log").c_str(), &times);
        Logger log = MakeLogger(folder_.path() + "/");
        log.LoadTodayLog();
        log.AddResultLog("new line");
        log.SaveLogs();
        EXPECT_EQ(ReadFileBytes(folder_ / "07.log"),
                  sameMonth ? "earlier line\r\nnew line\r\n" : "new line\r\n");
    }
}

TEST_F(LoggerTest, FilesThatRefuseWritesAreReportedOnceUntilASaveSucceeds) {
    // Folders in the files' places refuse the appends, even to root.
    std::filesystem::create_directory(folder_ / "error.log");
    std::filesystem::create_directory(folder_ / "07.log");
    Logger log = MakeLogger(folder_.path() + "/");
    // Each call fails on both files, four failures in all. The error list is saved first, so the
    // single message names error.log.
    log.AddErrorLog("X");
    log.AddErrorLog("Y");
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0], "Error, reason is Cannot write file " + (folder_ / "error.log") +
                                   " (Is a directory)");
    std::filesystem::remove(folder_ / "error.log");
    std::filesystem::remove(folder_ / "07.log");
    log.SaveLogs();  // nothing was lost meanwhile
    EXPECT_EQ(ReadFileBytes(folder_ / "error.log"), "X\r\nY\r\n");
    EXPECT_EQ(ReadFileBytes(folder_ / "07.log"), "14:05:09   X\r\n14:05:09   Y\r\n");
    std::filesystem::remove(folder_ / "07.log");
    std::filesystem::create_directory(folder_ / "07.log");
    log.AddResultLog("Z");
    log.SaveLogs();
    EXPECT_EQ(ui_.messages.size(), 2u);  // reported again after a success
    std::filesystem::remove(folder_ / "07.log");
}

}  // namespace
}  // namespace colvanta
