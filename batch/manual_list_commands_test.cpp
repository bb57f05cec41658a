#include "batch/manual_list_commands.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::ElementsAre;

ManualList ListOf(const std::vector<std::pair<std::string, std::string>>& pathsAndSizes) {
    ManualList list;
    for (const auto& [path, size] : pathsAndSizes) {
        ManualListEntry entry;
        entry.SourcePath = path;
        entry.SizeText = size;
        entry.TypeName = path.back() == '/' ? "Folder" : "PRN File";
        list.entries.push_back(entry);
    }
    return list;
}

std::vector<std::string> Paths(const ManualList& list) {
    std::vector<std::string> paths;
    for (const ManualListEntry& e : list.entries) paths.push_back(e.SourcePath);
    return paths;
}

TEST(ManualListCommands, SortsAsTextTurningDirectionAtEveryClick) {
    ManualList list = ListOf({{"/in/b.prn", "100"}, {"/in/", ""}, {"/in/A.prn", "20"}});
    // sizes sort as text: 100 before 20, folders (empty) first
    EXPECT_THAT(SortByColumn(list, 4), ElementsAre(1, 0, 2));  // where each row came from
    EXPECT_THAT(Paths(list), ElementsAre("/in/", "/in/b.prn", "/in/A.prn"));
    SortByColumn(list, 0);  // the next click goes the other way, whatever the column
    EXPECT_THAT(Paths(list), ElementsAre("/in/b.prn", "/in/A.prn", "/in/"));
    SortByColumn(list, 3);
    EXPECT_THAT(Paths(list), ElementsAre("/in/", "/in/b.prn", "/in/A.prn"));  // ascending by type
    EXPECT_TRUE(list.sortDescending);
    EXPECT_EQ(list.sortColumn, 3);
}

TEST(ManualListCommands, CheckAndDeleteTheGivenRows) {
    ManualList list = ListOf({{"/a", "1"}, {"/b", "2"}, {"/c", "3"}});
    const std::vector<std::size_t> rows{1, 2};
    CheckRows(list, rows, false);
    EXPECT_TRUE(list.entries[0].Checked);
    EXPECT_FALSE(list.entries[1].Checked);
    DeleteRows(list, rows);
    EXPECT_THAT(Paths(list), ElementsAre("/a"));
    CheckRows(list, {0, 5}, true);  // a row the list no longer has is passed over
    EXPECT_EQ(ListCountsText(list), "Total 1 files, 1 selected");
}

}  // namespace
}  // namespace colvanta
