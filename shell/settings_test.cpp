/*
 * Starts real ApplicationCore objects over temporary folders and checks the settings that come
 * back, the text left in set.ini and watcher.ini, and the autostart entry. The fixture points both
 * the program's folders and XDG_CONFIG_HOME into one temporary folder, so a test can prepare
 * files, start a core, change something and start another core over the same files. State passes
 * between such cores through those files, which is why several tests destroy or shut down one core
 * before they look at the next. The last two tests call the autostart functions directly, without
 * a core.
 */
#include "shell/application_core.h"

#include "common/failure.h"
#include "shell/autorun.h"
#include "testing/recording_ui.h"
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
    // Must be set before a core starts, since startup writes or removes the autostart entry under
    // this folder; otherwise a test would touch the real one of whoever runs it.
    SettingsTest() { setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1); }
    ~SettingsTest() override { unsetenv("XDG_CONFIG_HOME"); }

    // Each call is one program start over whatever files the folder holds at that moment. A caller
    // that ignores the result destroys the core at once, leaving only its files to examine. A
    // folder given here needs its trailing "/".
    std::unique_ptr<ApplicationCore> Start(const std::string& folder = "") {
        ProgramPaths paths;
        // The space makes the autostart test prove that the path is quoted in its Exec line.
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

// The whole file is compared, so a new key, a changed default or another order of writing fails
// here. Plain Numbers is absent because it is not written until chosen.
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

// The inner block ends the first core, so the second can know the choices only from set.ini.
// SetManualFormat takes a position in the format list, not a code: position 2 is the format whose
// code is 6.
TEST_F(SettingsTest, ChoicesComeBackAtTheNextStart) {
    {
        auto core = Start();
        core->SetManualFormat(2);
        core->SetDeleteSourceAfterConversion(true);
        core->SetTextDelimited(3);
        core->SetPlainNumbers(true);
    }
    auto core = Start();
    EXPECT_EQ(core->CurrentFormat().codeText, "6");
    EXPECT_TRUE(core->deleteSourceAfterConversion());
    EXPECT_TRUE(core->plainNumbers());
    EXPECT_EQ(core->textDelimited(), 3);
}

TEST_F(SettingsTest, MalformedValuesFallBackToTheirDefaults) {
    WriteFileBytes(
        home_ / "set.ini",
        "[Merovask\\Colvanta]\nCreate Log File=yes\nDelete Source File After Conversion=2\n"
        "Minimized TrayIcon=0x10\nManual Destination File Format=52\nText File Delimited "
        "Format=9\n");
    auto core = Start();
    EXPECT_TRUE(core->log().createLogFile);  // "yes" is no integer: the default
    // Booleans are integers compared with 0, so 2 counts as true, and so does 0x10, which is 16.
    EXPECT_TRUE(core->deleteSourceAfterConversion());
    EXPECT_TRUE(core->minimizedTrayIcon());
    EXPECT_EQ(core->textDelimited(), -1);
    EXPECT_EQ(core->CurrentFormat().codeText, "-4143");
    EXPECT_THAT(core->log().ErrorList(),
                ::testing::ElementsAre("Error, File Format 52 do not exist!"));
    // The unknown code 52 is also replaced in the file, so the next start does not meet it again.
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

// Start stands outside the try block: startup has to survive the refused writes, and only the
// later setter may throw.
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
    // With watching off, the queued file below is the only work the core has, so a missing a.csv
    // shows that Shutdown dropped the queue.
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

TEST_F(SettingsTest, DamagedFilesAreReadAsFarAsTheyCanBe) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string file;
        bool deleteSource;
        bool createLogFile;
        std::string format;
    };
    // The s suffix keeps the NUL bytes: a plain literal converted to std::string would end at the
    // first one, and the case would test a shortened file.
    const Case cases[] = {
        {"NUL bytes inside",
         "[Merovask\\Colvanta]\nDelete Source File After Conversion=1\0\0\0\n"
         "Create Log File=0\nManual Destination File Format=6\n"s,
         true, false, "6"},
        {"a block of NULs after a crash",
         "[Merovask\\Colvanta]\r\nCreate Log File=0\r\n"s + std::string(4096, '\0'), false, false,
         "-4143"},
        {"a byte-order mark",
         "\xEF\xBB\xBF[Merovask\\Colvanta]\nCreate Log File=0\n"
         "Manual Destination File Format=-4158\n",
         false, false, "-4158"},
        {"lines of rubbish",
         "garbage\n[Merovask\\Colvanta]\n=\n\xFF\xFE\nCreate Log File=0\n"
         "Delete Source File After Conversion=1\n",
         true, false, "-4143"},
    };
    for (const Case& c : cases) {
        WriteFileBytes(home_ / "set.ini", c.file);
        auto core = Start();
        EXPECT_EQ(core->deleteSourceAfterConversion(), c.deleteSource) << c.what;
        EXPECT_EQ(core->log().createLogFile, c.createLogFile) << c.what;
        EXPECT_EQ(core->CurrentFormat().codeText, c.format) << c.what;
        core->SetMinimizedTrayIcon(true);  // a write keeps what was read
        const std::string written = ReadFileBytes(home_ / "set.ini");
        EXPECT_THAT(written, HasSubstr(std::string("Create Log File=") +
                                       (c.createLogFile ? "1" : "0") + "\n"))
            << c.what;
        EXPECT_THAT(written, HasSubstr("Minimized TrayIcon=1\n")) << c.what;
        // The write of one key also rids the file of its NULs, while the values read around them
        // stay.
        EXPECT_EQ(written.find('\0'), std::string::npos) << c.what;
    }
}

// Both cores read the file before either changes it, so each holds stale values of the other's
// keys. Were Shutdown to save everything, the service would put back Delete Source File After
// Conversion=0 and the window would then undo the delimiter 2.
TEST_F(SettingsTest, TwoCopiesEachWriteOnlyTheirOwnChoices) {
    auto window = Start();
    auto service = Start();
    window->SetDeleteSourceAfterConversion(true);
    window->SetLanguage("de");
    service->SetTextDelimited(2);
    service->Shutdown();  // must not bring back what it read at its start
    service.reset();
    window->Shutdown();
    auto next = Start();
    EXPECT_TRUE(next->deleteSourceAfterConversion());
    EXPECT_EQ(next->language(), "de");
    EXPECT_EQ(next->textDelimited(), 2);
    next->SetLanguage("en");
}

TEST_F(SettingsTest, AReadOnlyFolderIsReportedOnceAndTheWatchesStartAllTheSame) {
    // A folder in set.ini's place refuses every write, even to root.
    std::filesystem::create_directory(home_ / "set.ini");
    std::filesystem::create_directories(home_ / "in");
    WriteFileBytes(home_ / "watcher.ini", "record count2=1\r\n1\r\n" + (home_ / "in") +
                                              "\r\nSame File Path\r\n*.prn\r\nNo\r\n"
                                              "6=CSV(Comma delimited)(*.csv)\r\n");
    testing::RecordingUi ui;
    ProgramPaths paths;
    paths.settingsFolder = paths.logFolder = home_.path() + "/";
    ApplicationCore core(paths, RegionalSettings{}, ui, {"/min"});
    core.Startup();
    EXPECT_EQ(core.watchList()[0].Status, "watching");
    // Startup tries to write several missing keys and each attempt fails, yet one message is
    // expected. The assertion stops the test before an empty list is indexed.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Unable to write to " + (home_ / "set.ini"));
    core.Shutdown();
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
