/*
 * These tests drive the commands against a real list, a real runtime and a list file in a
 * temporary folder, while messages and log lines are recorded. Results are checked in memory,
 * through an entry's status and tick, and on disk, by loading the file into a second list. The
 * fixture never runs the queued work, so the expectations rest on the commands alone and not on
 * reports from the watches.
 */
#include "watch/watch_commands.h"

#include "testing/recording_log.h"
#include "testing/recording_ui.h"
#include "testing/temp_folder.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const char kCsv[] = "6=CSV(Comma delimited)(*.csv)";

class WatchCommandsTest : public ::testing::Test {
  protected:
    WatchCommandsTest() {
        formats_ = BuildFormatTable();
        // The folders exist before any watch is added, because AddWatch starts watching them at
        // once.
        for (const char* folder : {"a", "b", "c", "d"})
            std::filesystem::create_directories(root_ / folder);
        runtime_ = std::make_unique<WatchRuntime>(list_, handOver_,
                                                  WatchEnvironment{ui_, log_, regional_, formats_});
        commands_ =
            std::make_unique<WatchCommands>(list_, *runtime_, root_ / "watcher.ini", ui_, log_);
    }
    ~WatchCommandsTest() override {
        // The runtime ends while the hand-over it refers to is still open; only then is the queue
        // closed.
        runtime_.reset();
        handOver_.Close();
    }
    void Add(const char* folder) {
        commands_->AddWatch({root_ / folder, "Same File Path", "*.prn", "", "No", kCsv});
    }
    // Reads the file into a fresh list, so that a change made only in memory cannot pass for a
    // saved one.
    std::vector<std::string> Saved() {
        WatchList saved;
        saved.LoadWatchList(root_ / "watcher.ini");
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < saved.size(); ++i) paths.push_back(saved[i].SourcePath);
        return paths;
    }

    testing::TempFolder root_;
    FormatTable formats_;
    RegionalSettings regional_;
    testing::RecordingUi ui_;
    testing::RecordingLog log_;
    WatchList list_;
    QueuedHandOver handOver_;
    std::unique_ptr<WatchRuntime> runtime_;
    std::unique_ptr<WatchCommands> commands_;
};

TEST_F(WatchCommandsTest, AddSavesThenStartsEveryStartableEntry) {
    Add("a");
    // Stopping alone would not be enough: the next Add starts every checked entry that is not
    // running, so "a" must be unticked too.
    list_[0].Checked = false;
    runtime_->StopWatchEntry(list_[0]);
    Add("b");
    ASSERT_EQ(list_.size(), 2u);
    EXPECT_EQ(list_[0].Status, "idle");  // unticked: not started again
    EXPECT_EQ(list_[1].Status, "watching");
    EXPECT_TRUE(list_[1].Checked);
    EXPECT_EQ(list_[1].FilterColumn, "*.prn");
    EXPECT_THAT(Saved(), ElementsAre(root_ / "a", root_ / "b"));
}

TEST_F(WatchCommandsTest, EditingIsForIdleEntriesOnly) {
    Add("a");
    ASSERT_EQ(commands_->EntryToEdit(0), nullptr);  // it runs
    EXPECT_THAT(ui_.messages,
                ElementsAre("Error, Before you edit this folder watcher, you must stop this "
                            "folder watcher"));
    runtime_->StopSelectedWatches({0});
    WatchEntry* entry = commands_->EntryToEdit(0);
    ASSERT_EQ(entry, &list_[0]);
    // Add left the tick on, so turning it off here shows that EditWatch keeps the entry's own tick
    // instead of setting it.
    entry->Checked = false;
    WatchValues values = WatchValuesOf(*entry);
    values.sourcePath = root_ / "b";
    values.excludeWords = "old";
    commands_->EditWatch(*entry, values);
    EXPECT_FALSE(list_[0].Checked);  // the tick stays as it was
    // The filter column joins both fields: the exclude word "old" stands between "<-" and "->",
    // followed by the file filter.
    EXPECT_EQ(list_[0].FilterColumn, "<-old->*.prn");
    EXPECT_EQ(list_[0].Status, "idle");  // not started
    EXPECT_THAT(Saved(), ElementsAre(root_ / "b"));

    ui_.messages.clear();
    EXPECT_EQ(commands_->EntryToEdit(-1), nullptr);
    EXPECT_THAT(ui_.messages, IsEmpty());
}

TEST_F(WatchCommandsTest, DeletingThreeSelectedStopsTheRunningOneFirst) {
    for (const char* folder : {"a", "b", "c", "d"}) Add(folder);
    // Leaves rows 1 and 2 running, of which only row 1 is then deleted. Were rows removed from the
    // front, "c" would move into the place of a selected row and be lost.
    runtime_->StopSelectedWatches({0, 3});
    commands_->DeleteRows({0, 1, 3});  // b runs
    ASSERT_EQ(list_.size(), 1u);
    EXPECT_EQ(list_[0].SourcePath, root_ / "c");
    EXPECT_EQ(list_[0].Status, "watching");
    EXPECT_THAT(Saved(), ElementsAre(root_ / "c"));
}

TEST_F(WatchCommandsTest, CheckingTheGivenRows) {
    for (const char* folder : {"a", "b", "c"}) Add(folder);
    commands_->CheckRows({1}, false);
    EXPECT_FALSE(list_[1].Checked);
    EXPECT_EQ(list_[1].Status, "watching");  // unticking does not stop it
    EXPECT_TRUE(list_[0].Checked);
    commands_->CheckRows({0, 1, 2}, true);
    for (std::size_t i = 0; i < list_.size(); ++i) EXPECT_TRUE(list_[i].Checked);
}

TEST_F(WatchCommandsTest, AListThatCannotBeSavedIsSaidEachTime) {
    // A folder where the list file should be: it can be neither read nor replaced.
    std::filesystem::create_directories(root_ / "watcher.ini");
    Add("a");
    commands_->CheckRows({0}, false);
    // One error comes from the save in AddWatch and one from the save in CheckRows; each is also
    // shown as a message.
    ASSERT_EQ(log_.errors.size(), 2u);
    EXPECT_THAT(log_.errors[0], ::testing::HasSubstr("the watch list cannot be saved in " +
                                                     (root_ / "watcher.ini")));
    EXPECT_EQ(ui_.messages.size(), 2u);
    EXPECT_EQ(list_.size(), 1u);  // kept for the run
}

}  // namespace
}  // namespace colvanta
