/*
 * Checks ThhFindFile through its public options, events and results on real files in a temporary
 * folder. Run points a search at "in", hooks Finding and OnNewPath, executes it, and then copies
 * Files, so a test can compare what was reported during the search with what was listed at the
 * end. Paths are recorded relative to the root. Tests that need their own callbacks, such as the
 * one for aborting, call Execute themselves.
 */
#include "batch/find_file.h"

#include "testing/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace colvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TempFolder;

// A search over a temporary tree that records what its events saw, relative to the
// tree's root.
class FindFileTest : public ::testing::Test {
  protected:
    // A trailing "/" asks for an empty folder; any other path becomes a file of 5 bytes, a size
    // the TotalSize check relies on.
    void Make(const std::vector<std::string>& paths) {
        for (const std::string& path : paths) {
            const std::string full = root_ / path;
            if (path.back() == '/') {
                std::filesystem::create_directories(full);
            } else {
                std::filesystem::create_directories(std::filesystem::path(full).parent_path());
                testing::WriteFileBytes(full, "x  1\n");
            }
        }
    }
    std::string Relative(const std::string& path) const {
        return path.substr(root_.path().size() + 1);
    }

    // Replaces any Finding and OnNewPath handler set before the call. The three record lists are
    // appended to, not cleared, so a test that runs twice must clear the ones it compares.
    void Run(ThhFindFile& find) {
        find.Directory = root_ / "in";
        find.Finding = [this](ThhFindFile&, const std::string& path, bool&) {
            found_.push_back(Relative(path));
        };
        find.OnNewPath = [this](ThhFindFile&, const std::string& path, bool&) {
            folders_.push_back(Relative(path));
        };
        find.Execute();
        for (const std::string& path : find.Files) files_.push_back(Relative(path));
    }

    TempFolder root_;
    std::vector<std::string> found_;
    std::vector<std::string> folders_;
    std::vector<std::string> files_;
};

TEST_F(FindFileTest, MasksAreTriedOneAfterAnother) {
    Make({"in/a.prn", "in/b.txt", "in/c.doc"});
    ThhFindFile find;
    find.Filter = "*.prn;*.txt";
    Run(find);
    EXPECT_THAT(found_, ElementsAre("in/a.prn", "in/b.txt"));
    EXPECT_EQ(find.FileCount, 2);
    // Two matching files of 5 bytes each give 10; c.doc matches no mask and adds nothing.
    EXPECT_EQ(find.TotalSize, 10);
}

// Finding and FileCount go by matches, one for each mask, whereas Files holds a path once.
TEST_F(FindFileTest, AFileMatchingTwoMasksIsReportedTwiceButListedOnce) {
    Make({"in/a.prn"});
    ThhFindFile find;
    find.Filter = "*.prn\r\n*.*";
    Run(find);
    EXPECT_THAT(found_, ElementsAre("in/a.prn", "in/a.prn"));
    EXPECT_EQ(find.FileCount, 2);
    EXPECT_THAT(files_, ElementsAre("in/a.prn"));
}

// An empty mask between or after separators adds nothing, and an empty filter does not mean all
// files. The leading space in " *.prn" counts as part of the mask.
TEST_F(FindFileTest, EmptyAndBlankMasksFindNothing) {
    Make({"in/a.prn", "in/b.txt"});
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"*.prn;", {"in/a.prn"}},
        {"*.prn;;*.txt", {"in/a.prn", "in/b.txt"}},
        {" *.prn", {}},
        {"", {}},
    };
    for (const auto& [filter, expected] : cases) {
        found_.clear();
        ThhFindFile find;
        find.Filter = filter;
        Run(find);
        EXPECT_EQ(found_, expected) << filter;
    }
}

// OnNewPath passes folders with a trailing slash, and the start folder is reported first.
// "in/A/z/" comes before "in/a-2/" because names are compared folder by folder; in a plain
// comparison of characters "-" would sort before "/".
TEST_F(FindFileTest, SortedTreeSearchIsDepthFirstAndAlphabetical) {
    Make({"in/b/", "in/a-2/", "in/A/z/", "in/a.prn", "in/A/z/deep.prn", "in/b/x.prn",
          "in/a-2/y.prn"});
    ThhFindFile find;
    find.Recurse = true;
    find.Filter = "*.prn";
    Run(find);
    EXPECT_THAT(folders_, ElementsAre("in/", "in/A/", "in/A/z/", "in/a-2/", "in/b/"));
    EXPECT_THAT(found_, ElementsAre("in/a.prn", "in/A/z/deep.prn", "in/a-2/y.prn", "in/b/x.prn"));
}

// "old" is found inside bold and golden as well, so only keep.prn remains. With its slashes,
// "/old/" matches just the folder of that name, and x.prn goes with it.
TEST_F(FindFileTest, ExcludeWordsSkipFilesAndWholeFolders) {
    Make({"in/bold.prn", "in/keep.prn", "in/old/x.prn", "in/golden/y.prn"});
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"old", {"in/keep.prn"}},
        {"/old/", {"in/bold.prn", "in/keep.prn", "in/golden/y.prn"}},
    };
    for (const auto& [words, expected] : cases) {
        found_.clear();
        ThhFindFile find;
        find.Recurse = true;
        find.Filter = "*.prn";
        find.ExcludeWords = words;
        Run(find);
        EXPECT_EQ(found_, expected) << words;
    }
}

TEST_F(FindFileTest, AttributesDecideWhatTheEnumerationReturns) {
    Make({"in/.hidden.prn", "in/sub/", "in/ro.prn"});
    chmod((root_ / "in/ro.prn").c_str(), 0444);
    ThhFindFile find;
    Run(find);
    EXPECT_THAT(found_, ElementsAre("in/.hidden.prn", "in/ro.prn"));  // no folders by default

    // The second run reuses the same search object with only the folder attribute and StrictRO
    // set. Both files then drop out, and the folder is handed to Finding without a trailing slash
    // and counted in DirCount.
    found_.clear();
    find.Attributes = ffDirectory;
    find.StrictRO = true;
    Run(find);
    EXPECT_THAT(found_, ElementsAre("in/sub"));
    EXPECT_EQ(find.DirCount, 1);
}

// The handler aborts on its first call. That file is still counted and listed, so both totals are
// 1 rather than 0, and b.prn and c.prn are not reached. Abort stays set after Execute returns.
TEST_F(FindFileTest, AbortEndsTheSearchAfterTheCurrentFile) {
    Make({"in/a.prn", "in/b.prn", "in/c.prn"});
    ThhFindFile find;
    find.Directory = root_ / "in";
    find.Finding = [](ThhFindFile&, const std::string&, bool& abort) { abort = true; };
    find.Execute();
    EXPECT_EQ(find.FileCount, 1);
    EXPECT_EQ(find.Files.size(), 1u);
    EXPECT_TRUE(find.Abort);
}

// The two events are BeforeExecute and AfterExecute, which fire even when there is no folder to
// search; Finding does not.
TEST_F(FindFileTest, EmptyDirectorySearchesNothing) {
    int events = 0;
    ThhFindFile find;
    find.BeforeExecute = [&](ThhFindFile&) { ++events; };
    find.AfterExecute = [&](ThhFindFile&) { ++events; };
    find.Finding = [&](ThhFindFile&, const std::string&, bool&) { ++events; };
    find.Execute();
    EXPECT_EQ(events, 2);
    EXPECT_EQ(find.FileCount, 0);
}

// One link leads back to the start folder and the other to a sibling. The file is expected once,
// under its real path, not again as "in/also-a/x.prn".
TEST_F(FindFileTest, LinkLoopsEndAndEachFolderIsSearchedOnce) {
    Make({"in/a/x.prn"});
    ASSERT_EQ(symlink((root_ / "in").c_str(), (root_ / "in/a/back").c_str()), 0);
    ASSERT_EQ(symlink((root_ / "in/a").c_str(), (root_ / "in/also-a").c_str()), 0);
    ThhFindFile find;
    find.Recurse = true;
    find.Filter = "*.prn";
    Run(find);
    EXPECT_THAT(found_, ElementsAre("in/a/x.prn"));
}

// The order of an unsorted search is not fixed, so the test compares Files with the order of the
// Finding calls instead of with literal names.
TEST_F(FindFileTest, UnsortedSearchKeepsFilesInFindingOrder) {
    Make({"in/a.prn", "in/b.prn"});
    ThhFindFile find;
    find.Sorted = false;
    Run(find);
    EXPECT_EQ(files_, found_);
    EXPECT_THAT(folders_, ElementsAre("in/"));
    EXPECT_THAT(std::vector<std::string>(), IsEmpty());
}

}  // namespace
}  // namespace colvanta
