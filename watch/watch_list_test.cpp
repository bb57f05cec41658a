#include "watch/watch_list.h"

#include "testing/temp_folder.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

// An entry as six texts: checked, source, rule, filter column, sub-folder, format.
std::vector<std::string> Row(const WatchEntry& e) {
    return {e.Checked ? "1" : "0", e.SourcePath,    e.DestinationRule,
            e.FilterColumn,        e.SubFolderText, e.FormatName};
}

std::vector<std::vector<std::string>> Load(const std::string& text) {
    TempFolder folder;
    WriteFileBytes(folder / "watcher.ini", text);
    WatchList list;
    list.LoadWatchList(folder / "watcher.ini");
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < list.size(); ++i) rows.push_back(Row(list[i]));
    return rows;
}

TEST(WatchList, SavesTheDocumentedLinesAndReadsThemBack) {
    TempFolder folder;
    WatchList list;
    list.AddWatchEntry(true, "/in", "Same File Path", "*.prn;*.txt", "old;tmp", "No",
                       "-4143=Excel Files(*.xls)");
    list.AddWatchEntry(false, "/data/in 2", "/out[Specified File]*mmddyy", "*.prn", "", "Yes",
                       "6=CSV(Comma delimited)(*.csv)");
    list[0].Status = "watching";
    ASSERT_TRUE(list.SaveWatchList(folder / "watcher.ini"));
    EXPECT_EQ(
        ReadFileBytes(folder / "watcher.ini"),
        "record count2=2\r\n1\r\n/in\r\nSame File Path\r\n<-old;tmp->*.prn;*.txt\r\nNo\r\n"
        "-4143=Excel Files(*.xls)\r\n0\r\n/data/in 2\r\n/out[Specified File]*mmddyy\r\n*.prn\r\n"
        "Yes\r\n6=CSV(Comma delimited)(*.csv)\r\n");
    WatchList again;
    again.LoadWatchList(folder / "watcher.ini");
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(Row(again[0]), Row(list[0]));
    EXPECT_EQ(Row(again[1]), Row(list[1]));
    EXPECT_EQ(again[0].Status, "idle");
    EXPECT_TRUE(again[1].Selected);
    EXPECT_FALSE(again[0].Selected);
    EXPECT_EQ(again.focused(), 1);
}

TEST(WatchList, ReadsEveryLayoutAndIgnoresWhatIsMalformed) {
    using Rows = std::vector<std::vector<std::string>>;
    struct Case {
        const char* text;
        Rows rows;
    };
    const Case cases[] = {
        {"Record Count2=1\n1\n/in\nrule\n*.prn\nYes\nfmt\n",
         {{"1", "/in", "rule", "*.prn", "Yes", "fmt"}}},
        {"record count2=0\n1\n/in\nrule\n*.prn\nYes\nfmt\n", {}},
        {"record count2=x\n1\n/in\nrule\n*.prn\nYes\nfmt\n", {}},
        {"record count2=2147483648\n1\n/in\n", {}},  // not an int
        {"record count2=1\r1\r/in\rrule\r<-tmp\ryes\rfmt",
         {{"1", "/in", "rule", "<-tmp", "No", "fmt"}}},
        {"record count2=1\n0\n/in\nrule\na->b\nNo\nfmt\n",
         {{"0", "/in", "rule", "b", "No", "fmt"}}},
        // The oldest layout: no header, four lines per record.
        {"1\n/a\nrule a\n*.prn\n0\n/b\nrule b\n*.txt\n",
         {{"1", "/a", "rule a", "*.prn", "No", ""}, {"0", "/b", "rule b", "*.txt", "No", ""}}},
        // The older layout: five lines per record.
        {"record count=2\n1\n/a\nr\n*.prn\nYes\n1\n/b\nr\n*.prn\nNo\n",
         {{"1", "/a", "r", "*.prn", "Yes", ""}, {"1", "/b", "r", "*.prn", "No", ""}}},
        // A smaller count reads only that many records.
        {"record count2=1\n1\n/a\nr\nf\nNo\nx\n1\n/b\nr\nf\nNo\nx\n",
         {{"1", "/a", "r", "f", "No", "x"}}},
        // A count far beyond the lines adds no empty entries beyond what the lines hold.
        {"record count2=2147483647\n1\n/a\n",
         {{"1", "", "", "", "No", ""}, {"0", "", "", "", "No", ""}}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Load(c.text), c.rows) << c.text;
}

TEST(WatchList, ManyEntriesLoadAndAFailedSaveIsQuiet) {
    std::string text = "record count2=100000\r\n";
    for (int i = 0; i < 100000; ++i)
        text += "1\r\n/in/" + std::to_string(i) + "\r\nSame File Path\r\n*.prn\r\nNo\r\n6=CSV\r\n";
    const auto rows = Load(text);
    ASSERT_EQ(rows.size(), 100000u);
    EXPECT_EQ(rows.back()[1], "/in/99999");
    WatchList list;
    list.AddWatchEntry(true, "/in", "r", "*.prn", "", "No", "f");
    EXPECT_FALSE(list.SaveWatchList("/proc/watcher.ini"));
}

TEST(WatchList, ColumnsByPosition) {
    WatchList list;
    WatchEntry& entry = list.AddWatchEntry(true, "/in", "rule", "*.prn", "old", "Yes", "fmt");
    EXPECT_EQ(WatchList::Column(entry, 0), "rule");
    EXPECT_EQ(WatchList::Column(entry, 1), "<-old->*.prn");
    EXPECT_EQ(WatchList::Column(entry, 2), "Yes");
    EXPECT_EQ(WatchList::Column(entry, 3), "fmt");
    EXPECT_EQ(WatchList::Column(entry, 4), "idle");
    WatchList::SetWatchEntry(entry, false, "/other", "r2", "*.txt", "", "No", "f2");
    EXPECT_EQ(Row(entry), (std::vector<std::string>{"0", "/other", "r2", "*.txt", "No", "f2"}));
    EXPECT_TRUE(entry.Selected);
}

}  // namespace
}  // namespace colvanta
