/*
 * Checks how the add commands fill the manual list, using real files, a recording user interface
 * and scripted dialogs. The fixture's adder writes into its own list, so a test runs a command and
 * then inspects the entries, the messages and how often each dialog was shown. Filters get special
 * attention, because added and dropped folders store them differently.
 */
#include "batch/manual_add.h"

#include "batch/manual_batch.h"
#include "testing/recording_ui.h"
#include "testing/temp_folder.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::ElementsAre;
using testing::WriteFileBytes;

// Each separator is replaced on its own, so a lone ";" becomes one line break with nothing on
// either side.
TEST(FilterWithLineBreaks, SemicolonsAndCommasBecomeLineBreaks) {
    const std::pair<const char*, const char*> cases[] = {
        {"*.prn;*.txt", "*.prn\r\n*.txt"},
        {"*.prn,*.txt", "*.prn\r\n*.txt"},
        {"a;b,c", "a\r\nb\r\nc"},
        {"*.prn", "*.prn"},
        {"", ""},
        {";", "\r\n"},
    };
    for (const auto& [typed, stored] : cases)
        EXPECT_EQ(FilterWithLineBreaks(typed), stored) << typed;
}

// Provides two folders and two files of 6 bytes. The adder holds references to the list, user
// interface and settings, so its effects show up directly in the fixture.
class ListAdderTest : public ::testing::Test {
  protected:
    ListAdderTest() {
        std::filesystem::create_directories(root_ / "one");
        std::filesystem::create_directories(root_ / "two");
        WriteFileBytes(root_ / "a.prn", "x  1\r\n");
        WriteFileBytes(root_ / "b.prn", "x  1\r\n");
    }
    // The dialogs count their calls and return fixed answers; cancelFolder makes the folder dialog
    // return nothing, as Cancel does.
    ListAdder::DropDialogs Dialogs(bool cancelFolder = false) {
        return {[this]() -> std::optional<std::string> {
                    ++destinationShown_;
                    return "/out";
                },
                [this, cancelFolder]() -> std::optional<FolderChoice> {
                    ++folderShown_;
                    if (cancelFolder) return std::nullopt;
                    // The source path "ignored" must not reach the list, because a drop uses the
                    // dropped path instead.
                    return FolderChoice{"ignored", "*.prn,*.txt", "old", true, "Same File Path"};
                }};
    }
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const ManualListEntry& entry : list_.entries) paths.push_back(entry.SourcePath);
        return paths;
    }

    testing::TempFolder root_;
    ManualList list_;
    testing::RecordingUi ui_;
    RegionalSettings regional_;
    ListAdder adder_{list_, ui_, regional_};
    int destinationShown_ = 0;
    int folderShown_ = 0;
};

// Folders and files alternate, so each answer has to survive a path of the other kind before it is
// used again.
TEST_F(ListAdderTest, DropAsksEachDialogOnceAndSharesTheAnswers) {
    ASSERT_TRUE(adder_.AddDroppedPaths(
        {root_ / "one", root_ / "a.prn", root_ / "two", root_ / "b.prn"}, Dialogs()));
    EXPECT_EQ(folderShown_, 1);
    EXPECT_EQ(destinationShown_, 1);
    EXPECT_THAT(Paths(),
                ElementsAre(root_ / "one", root_ / "a.prn", root_ / "two", root_ / "b.prn"));
    // Entries 0 and 2 are the dropped folders; 1 and 3 are the files.
    for (const int folder : {0, 2}) {
        const ManualListEntry& entry = list_.entries[folder];
        // A dropped folder keeps its filter as typed: the comma does not separate masks.
        EXPECT_EQ(entry.SubFolderText, "Convert(*.prn,*.txt)<-old->");
        EXPECT_EQ(entry.Rule, "Same File Path");
    }
    EXPECT_EQ(list_.entries[1].Rule, "/out");
    EXPECT_EQ(list_.entries[3].Rule, "/out");
    EXPECT_EQ(list_.entries[3].SubFolderText, "");
    EXPECT_TRUE(ui_.messages.empty());
}

// a.prn is added before the folder dialog is cancelled and stays; b.prn comes after the Cancel and
// is not tried.
TEST_F(ListAdderTest, CancelEndsTheDropAndKeepsWhatWasAdded) {
    EXPECT_FALSE(adder_.AddDroppedPaths({root_ / "a.prn", root_ / "one", root_ / "b.prn"},
                                        Dialogs(/*cancelFolder=*/true)));
    EXPECT_THAT(Paths(), ElementsAre(root_ / "a.prn"));
    EXPECT_EQ(folderShown_, 1);
}

// The missing path still triggers the folder dialog, since it is not known to be a file. Its
// refusal is a message only: the drop goes on to a.prn and returns true.
TEST_F(ListAdderTest, MissingPathAsksAsAFolderAndIsRefusedByName) {
    EXPECT_TRUE(adder_.AddDroppedPaths({root_ / "gone", root_ / "a.prn"}, Dialogs()));
    EXPECT_EQ(folderShown_, 1);
    EXPECT_THAT(Paths(), ElementsAre(root_ / "a.prn"));
    EXPECT_THAT(ui_.messages, ElementsAre("Error, \"" + (root_ / "gone") + "\" is not exists!"));
}

// The filter, exclude words and sub-folder choice are packed into one text, and the Entry
// functions must recover them. Without sub-folders the text begins with "No Convert", and empty
// exclude words leave no "<-...->" part.
TEST_F(ListAdderTest, AddFolderStoresMasksTheBatchReadsBack) {
    adder_.AddFolder({root_ / "one", "*.prn;*.txt", "old", true, "Same File Path"});
    adder_.AddFolder({root_ / "two", "*.prn", "", false, "/out"});
    ASSERT_EQ(list_.entries.size(), 2u);
    EXPECT_EQ(list_.entries[0].SubFolderText, "Convert(*.prn\r\n*.txt)<-old->");
    EXPECT_TRUE(EntryIncludesSubFolders(list_.entries[0]));
    EXPECT_EQ(EntryFilter(list_.entries[0]), "*.prn\r\n*.txt");
    EXPECT_EQ(EntryExcludeWords(list_.entries[0]), "old");
    EXPECT_EQ(list_.entries[1].SubFolderText, "No Convert(*.prn)");
    EXPECT_FALSE(EntryIncludesSubFolders(list_.entries[1]));
}

TEST_F(ListAdderTest, AddFilesKeepsOrderAndDuplicates) {
    adder_.AddFiles({root_ / "b.prn", root_ / "a.prn", root_ / "b.prn"}, "Same File Path");
    EXPECT_THAT(Paths(), ElementsAre(root_ / "b.prn", root_ / "a.prn", root_ / "b.prn"));
    for (const ManualListEntry& entry : list_.entries) {
        EXPECT_TRUE(entry.Checked);
        // The file content is four characters plus CR LF, which makes 6 bytes.
        EXPECT_EQ(entry.SizeText, "6");
    }
}

}  // namespace
}  // namespace colvanta
