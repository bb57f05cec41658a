#include "shell/application_core.h"

#include "common/failure.h"
#include "shell/autorun.h"
#include "testing/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::HasSubstr;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

// A core whose files live in a temporary folder, and whose autostart folder too.
class SettingsTest : public ::testing::Test {
  protected:
    SettingsTest() { setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1); }
    ~SettingsTest() override { unsetenv("XDG_CONFIG_HOME"); }

    std::unique_ptr<ApplicationCore> Start(const std::string& folder = "") {
        ProgramPaths paths;
        paths.executable = "/opt/my apps/colvanta";
        paths.settingsFolder = paths.logFolder = folder.empty() ? home_.path() + "/" : folder;
        auto core = std::make_unique<ApplicationCore>(paths, RegionalSettings{}, ui_,
                                                      std::vector<std::string>{});
        core->Startup();
        return core;
    }
    std::string Autostart() const { return AutorunEntryPath(home_ / "config"); }

    TempFolder home_;
    SilentUserInterface ui_;
};

TEST_F(SettingsTest, FirstStartWritesTheNineKeysAndLeavesAutostartAlone) {
    Start();
    EXPECT_EQ(ReadFileBytes(home_ / "set.ini"),
              "[Merovask\\Colvanta]\n"
              "Add to Right Popup Menu=1\n"
              "Auto Run At Startup=0\n"
              "Auto Start Watch When Run=1\n"
              "Minimized TrayIcon=0\n"
              "Auto Check Update Information=0\n"
              "Delete Source File After Conversion=0\n"
              "Create Log File=1\n"
              "Manual Destination File Format=-4143\n"
              "Text File Delimited Format=-1\n");
    EXPECT_FALSE(std::filesystem::exists(Autostart()));
}

TEST_F(SettingsTest, ChoicesComeBackAtTheNextStart) {
    {
        auto core = Start();
        core->SetManualFormat(2);
        core->SetDeleteSourceAfterConversion(true);
        core->SetTextDelimited(3);
    }
    auto core = Start();
    EXPECT_EQ(core->CurrentFormat().codeText, "6");
    EXPECT_TRUE(core->deleteSourceAfterConversion);
    EXPECT_EQ(core->options().textDelimitedIndex, 3);
}

TEST_F(SettingsTest, MalformedValuesFallBackToTheirDefaults) {
    WriteFileBytes(
        home_ / "set.ini",
        "[Merovask\\Colvanta]\nCreate Log File=yes\nDelete Source File After Conversion=2\n"
        "Minimized TrayIcon=0x10\nManual Destination File Format=51\nText File Delimited "
        "Format=9\n");
    auto core = Start();
    EXPECT_TRUE(core->log().createLogFile);  // "yes" is no integer: the default
    EXPECT_TRUE(core->deleteSourceAfterConversion);
    EXPECT_TRUE(core->minimizedTrayIcon);
    EXPECT_EQ(core->options().textDelimitedIndex, -1);
    EXPECT_EQ(core->CurrentFormat().codeText, "-4143");
    EXPECT_THAT(core->log().ErrorList(),
                ::testing::ElementsAre("Error, File Format 51 do not exist!"));
    EXPECT_THAT(ReadFileBytes(home_ / "set.ini"),
                HasSubstr("Manual Destination File Format=-4143\n"));
}

TEST_F(SettingsTest, AutostartEntryFollowsTheChoiceAtEveryStart) {
    WriteFileBytes(home_ / "set.ini", "[Merovask\\Colvanta]\nAuto Run At Startup=1\n");
    Start();
    EXPECT_THAT(ReadFileBytes(Autostart()), HasSubstr("Exec=\"/opt/my apps/colvanta\"\n"));
    WriteFileBytes(home_ / "set.ini", "[Merovask\\Colvanta]\nAuto Run At Startup=0\n");
    Start();
    EXPECT_FALSE(std::filesystem::exists(Autostart()));
}

TEST_F(SettingsTest, AFolderThatRefusesWritesIsReported) {
    auto core = Start("/proc/");
    try {
        core->SetCreateLogFile(false);
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "Unable to write to /proc/set.ini");
    }
    EXPECT_FALSE(core->log().createLogFile);  // the choice changed all the same
}

TEST_F(SettingsTest, ShutdownSavesTheWatchListAndDropsQueuedFiles) {
    std::filesystem::create_directories(home_ / "in");
    WriteFileBytes(home_ / "in/a.prn", "a  1\r\n");
    WriteFileBytes(home_ / "set.ini", "[Merovask\\Colvanta]\nAuto Start Watch When Run=0\n");
    auto core = Start();
    WatchEntry& entry = core->watchList().AddWatchEntry(
        true, home_ / "in", "Same File Path", "*.prn", "", "No", "6=CSV(Comma delimited)(*.csv)");
    core->watchRuntime().WatchQueue.push_back({home_ / "in/a.prn", entry.Id});
    EXPECT_EQ(core->Shutdown(), 0);
    EXPECT_FALSE(std::filesystem::exists(home_ / "in/a.csv"));
    EXPECT_THAT(ReadFileBytes(home_ / "watcher.ini"),
                HasSubstr("record count2=1\r\n1\r\n" + (home_ / "in")));
}

TEST(AutorunEntry, AnEntryThatCannotBeWrittenIsReported) {
    try {
        SetAutorunEntry(true, "/usr/bin/colvanta", "/proc/none");
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "Failed to set data for 'Colvanta'");
    }
}

TEST(DesktopExecValue, QuotesAndEscapesThePath) {
    EXPECT_EQ(DesktopExecValue("/opt/a b/colvanta"), "\"/opt/a b/colvanta\"");
    EXPECT_EQ(DesktopExecValue("/x/$\"%`\\"), "\"/x/\\\\$\\\\\"%%\\\\`\\\\\\\\\"");
}

}  // namespace
}  // namespace colvanta
