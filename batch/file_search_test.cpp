/*
 * Checks FileSearch against real files in a temporary folder. Each test builds a tree with Make,
 * sets the search options and calls Run, which searches "in" and collects the found paths relative
 * to the root. The expected lists are compared in order, so they pin down the sequence of the
 * results as well as their content.
 */
#include "batch/file_search.h"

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
using testing::TempFolder;

// A search over a temporary tree that records what its events saw, relative to the
// tree's root.
class FileSearchTest : public ::testing::Test {
  protected:
    // A trailing "/" asks for an empty folder; any other path becomes a small file, with its
    // parent folders made first.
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
        // Drops the root and the slash after it, so the path must lie below the root.
        return path.substr(root_.path().size() + 1);
    }

    void Run(FileSearch& find) {
        find.Directory = root_ / "in";
        find.Finding = [this](const std::string& path) { found_.push_back(Relative(path)); };
        find.Execute();
    }

    TempFolder root_;
    std::vector<std::string> found_;
};

// Masks form the outer loop: with "*.prn" and then "*.*", the first gives a.prn and the second
// gives all three files, four calls in total. The space in " *.prn" stays part of the mask, so no
// name here matches it.
TEST_F(FileSearchTest, MasksAreTriedOneAfterAnother) {
    Make({"in/a.prn", "in/b.txt", "in/c.doc"});
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"*.prn;*.txt", {"in/a.prn", "in/b.txt"}},
        // A file matching two masks is found twice.
        {"*.prn\r\n*.*", {"in/a.prn", "in/a.prn", "in/b.txt", "in/c.doc"}},
        // Empty and blank masks find nothing.
        {"*.prn;", {"in/a.prn"}},
        {"*.prn;;*.txt", {"in/a.prn", "in/b.txt"}},
        {" *.prn", {}},
        {"", {}},
    };
    for (const auto& [filter, expected] : cases) {
        // found_ belongs to the fixture and would otherwise carry results from one case into the
        // next.
        found_.clear();
        FileSearch find;
        find.Filter = filter;
        Run(find);
        EXPECT_EQ(found_, expected) << filter;
        EXPECT_EQ(find.FileCount, static_cast<std::int64_t>(expected.size())) << filter;
    }
}

// A folder's own files come before its sub-folders, so a.prn leads. "A" precedes "a-2" because it
// is the shorter name once case is ignored, and its sub-tree is finished before "a-2" starts.
TEST_F(FileSearchTest, TreeSearchIsDepthFirstAndAlphabetical) {
    Make({"in/b/", "in/a-2/", "in/A/z/", "in/a.prn", "in/A/z/deep.prn", "in/b/x.prn",
          "in/a-2/y.prn"});
    FileSearch find;
    find.Recurse = true;
    find.Filter = "*.prn";
    Run(find);
    EXPECT_THAT(found_, ElementsAre("in/a.prn", "in/A/z/deep.prn", "in/a-2/y.prn", "in/b/x.prn"));
}

// The bare word "old" also hits bold.prn and the folder golden, while "/old/" hits only the folder
// of that exact name. The words are tested against full paths, so the temporary root must not
// contain them either.
TEST_F(FileSearchTest, ExcludeWordsSkipFilesAndWholeFolders) {
    Make({"in/bold.prn", "in/keep.prn", "in/old/x.prn", "in/golden/y.prn"});
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"old", {"in/keep.prn"}},
        {"/old/", {"in/bold.prn", "in/keep.prn", "in/golden/y.prn"}},
    };
    for (const auto& [words, expected] : cases) {
        found_.clear();
        FileSearch find;
        find.Recurse = true;
        find.Filter = "*.prn";
        find.ExcludeWords = words;
        Run(find);
        EXPECT_EQ(found_, expected) << words;
    }
}

TEST_F(FileSearchTest, HiddenAndReadOnlyFilesAreFoundFoldersNever) {
    Make({"in/.hidden.prn", "in/sub/", "in/ro.prn"});
    chmod((root_ / "in/ro.prn").c_str(), 0444);
    FileSearch find;
    Run(find);
    EXPECT_THAT(found_, ElementsAre("in/.hidden.prn", "in/ro.prn"));
}

TEST_F(FileSearchTest, EmptyDirectorySearchesNothing) {
    int events = 0;
    FileSearch find;
    find.Finding = [&](const std::string&) { ++events; };
    find.Execute();
    EXPECT_EQ(events, 0);
    EXPECT_EQ(find.FileCount, 0);
}

// The link "back" leads to the root, which is already seen. "a" sorts before "also-a", so the
// folder is searched under its real name and the link is then passed over.
TEST_F(FileSearchTest, LinkLoopsEndAndEachFolderIsSearchedOnce) {
    Make({"in/a/x.prn"});
    ASSERT_EQ(symlink((root_ / "in").c_str(), (root_ / "in/a/back").c_str()), 0);
    ASSERT_EQ(symlink((root_ / "in/a").c_str(), (root_ / "in/also-a").c_str()), 0);
    FileSearch find;
    find.Recurse = true;
    find.Filter = "*.prn";
    Run(find);
    EXPECT_THAT(found_, ElementsAre("in/a/x.prn"));
}

}  // namespace
}  // namespace colvanta
