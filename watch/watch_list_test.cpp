/*
 * Checks the watch list through real files in temporary folders: the exact bytes saved, the
 * layouts and damage that loading accepts, the copy kept of a damaged file, and the merge of two
 * lists saved to one path. Most cases build or load a list, save it and compare either the file's
 * bytes or the entries flattened to rows of text. Two WatchList objects on the same path stand for
 * two processes, since each has its own baseline.
 */
#include "watch/watch_list.h"

#include "testing/temp_folder.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::HasSubstr;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

// An entry as six texts: checked, source, rule, filter column, sub-folder, format.
std::vector<std::string> Row(const WatchEntry& e) {
    // The layout name and the status are not part of a row; tests that need them check them
    // separately.
    return {e.Checked ? "1" : "0", e.SourcePath,    e.DestinationRule,
            e.FilterColumn,        e.SubFolderText, e.FormatName};
}

using Rows = std::vector<std::vector<std::string>>;

Rows RowsOf(const WatchList& list) {
    Rows rows;
    for (std::size_t i = 0; i < list.size(); ++i) rows.push_back(Row(list[i]));
    return rows;
}

// Each call has its own folder, as loading a damaged file also writes a copy beside it. The load
// problem is dropped, so callers that need it parse the text again.
Rows Load(const std::string& text) {
    TempFolder folder;
    WriteFileBytes(folder / "watcher.ini", text);
    WatchList list;
    list.LoadWatchList(folder / "watcher.ini");
    return RowsOf(list);
}

TEST(WatchList, SavesTheDocumentedLinesAndReadsThemBack) {
    TempFolder folder;
    WatchList list;
    list.AddWatchEntry(true, "/in", "Same File Path", "*.prn;*.txt", "old;tmp", "No",
                       "-4143=Excel Files(*.xls)");
    // No exclude words here, so the saved filter column is the plain "*.prn" without markers.
    list.AddWatchEntry(false, "/data/in 2", "/out[Specified File]*mmddyy", "*.prn", "", "Yes",
                       "6=CSV(Comma delimited)(*.csv)");
    // The status must not reach the file: the expected bytes lack it, and the list read back says
    // "idle".
    list[0].Status = "watching";
    ASSERT_TRUE(list.SaveWatchList(folder / "watcher.ini"));
    EXPECT_EQ(
        ReadFileBytes(folder / "watcher.ini"),
        "record count2=2\r\n1\r\n/in\r\nSame File Path\r\n<-old;tmp->*.prn;*.txt\r\nNo\r\n"
        "-4143=Excel Files(*.xls)\r\n0\r\n/data/in 2\r\n/out[Specified File]*mmddyy\r\n*.prn\r\n"
        "Yes\r\n6=CSV(Comma delimited)(*.csv)\r\n");
    WatchList again;
    again.LoadWatchList(folder / "watcher.ini");
    // ASSERT ends the test here on a wrong size, before the entries are indexed.
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(Row(again[0]), Row(list[0]));
    EXPECT_EQ(Row(again[1]), Row(list[1]));
    EXPECT_EQ(again[0].Status, "idle");
}

TEST(WatchList, AReportLayoutIsSavedInItsOwnFileLayoutOnlyWhenAWatchNamesOne) {
    TempFolder folder;
    const std::string file = folder / "watcher.ini";
    WatchList list;
    list.AddWatchEntry(true, "/gl", "/out", "*.prn", "", "No", "6=CSV(Comma delimited)(*.csv)");
    list.AddWatchEntry(true, "/in", "/out", "*.prn", "", "No", "6=CSV(Comma delimited)(*.csv)");
    list[0].LayoutName = "ledger";
    ASSERT_TRUE(list.SaveWatchList(file));
    // The second watch names no layout, yet in this layout it still has a seventh line, the empty
    // one at the end.
    EXPECT_EQ(ReadFileBytes(file),
              "record count3=2\r\n1\r\n/gl\r\n/out\r\n*.prn\r\nNo\r\n"
              "6=CSV(Comma delimited)(*.csv)\r\nledger\r\n1\r\n/in\r\n/out\r\n*.prn\r\nNo\r\n"
              "6=CSV(Comma delimited)(*.csv)\r\n\r\n");
    WatchList again;
    EXPECT_EQ(again.LoadWatchList(file).message, "");
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].LayoutName, "ledger");
    EXPECT_EQ(again[1].LayoutName, "");
    EXPECT_EQ(Row(again[1]), Row(list[1]));
    // Without layouts the file is written as every earlier version reads it.
    again[0].LayoutName.clear();
    // Only the first entry differs from its stored record. It is replaced in place, and with no
    // layout name left the whole file goes back to six lines per watch.
    ASSERT_TRUE(again.SaveWatchList(file));
    // 17 characters are the 14 of "record count2=", the digit and CR LF.
    EXPECT_EQ(ReadFileBytes(file).substr(0, 17), "record count2=2\r\n");
    // Seven lines are due and six are there. The count of 1 agrees with the one record found, so
    // it is the incomplete watch that is reported.
    EXPECT_FALSE(ParseWatchFile("record count3=1\n1\n/a\nr\n*.prn\nNo\nfmt\n").problem.empty());
}

TEST(WatchList, ReadsEveryLayoutAndDamagedFilesAsFarAsTheyCanBe) {
    // `rows` is what the list holds after loading, not the raw lines; `problem` is a part of the
    // message expected from the parser.
    struct Case {
        std::string text;
        Rows rows;
        std::string problem;  // empty for a file as the program writes it
    };
    const std::string record = "1\n/in\nrule\n*.prn\nYes\nfmt\n";
    const std::vector<std::string> row = {"1", "/in", "rule", "*.prn", "Yes", "fmt"};
    // The two blank lines form a short group of empty lines and are dropped. Two lines under a
    // count of 2147483647 give one padded record, and the wrong count is reported rather than the
    // missing lines. "<-tmp" has no "->", so it stays whole as the filter, while "a->b" keeps only
    // "b". Sub-folder text other than "Yes", such as "yes" or the empty field of the oldest
    // layout, becomes "No". The count of 2 over ten lines gives five per record.
    const Case cases[] = {
        {"Record Count2=1\n" + record, {row}, ""},
        {"\xEF\xBB\xBFrecord count2=1\r\n" + record, {row}, ""},
        {"record count2=1\n" + record + "\n\n", {row}, ""},  // blank lines added by hand
        // Counts that are no numbers, or disagree: the records that are there count.
        {"record count2=1 \n" + record, {row}, "its count \"1 \" is not a number"},
        {"record count2=1x\n" + record, {row}, "its count \"1x\" is not a number"},
        {"record count2=-5\n" + record, {row}, "its count \"-5\" is not a number"},
        {"record count2=100000000000000000000\n" + record, {row}, "is not a number"},
        {"record count2=\n" + record, {row}, "is not a number"},
        {"record count2=0\n" + record, {row}, "it counts 0 watches but holds 1"},
        {"record count2=1\n" + record + record, {row, row}, "it counts 1 watches but holds 2"},
        {"record count2=2147483647\n1\n/a\n",
         {{"1", "/a", "", "", "No", ""}},
         "it counts 2147483647 watches but holds 1"},
        {"record count2=2\n" + record + "0\n/b\n",
         {row, {"0", "/b", "", "", "No", ""}},
         "its last watch is incomplete"},
        {"record count2=1\r1\r/in\rrule\r<-tmp\ryes\rfmt",
         {{"1", "/in", "rule", "<-tmp", "No", "fmt"}},
         ""},
        {"record count2=1\n0\n/in\nrule\na->b\nNo\nfmt\n",
         {{"0", "/in", "rule", "b", "No", "fmt"}},
         ""},
        // The oldest layout: no header, four lines per record.
        {"1\n/a\nrule a\n*.prn\n0\n/b\nrule b\n*.txt\n",
         {{"1", "/a", "rule a", "*.prn", "No", ""}, {"0", "/b", "rule b", "*.txt", "No", ""}},
         ""},
        // The older layout: five lines per record.
        {"record count=2\n1\n/a\nr\n*.prn\nYes\n1\n/b\nr\n*.prn\nNo\n",
         {{"1", "/a", "r", "*.prn", "Yes", ""}, {"1", "/b", "r", "*.prn", "No", ""}},
         ""},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        // The text is added to the message to show which case failed.
        EXPECT_EQ(Load(c.text), c.rows) << c.text;
        const std::string problem = ParseWatchFile(c.text).problem;
        // Every string contains the empty one, so HasSubstr would accept any problem here; an
        // expected empty problem needs an exact comparison.
        if (c.problem.empty()) {
            EXPECT_EQ(problem, "") << c.text;
        } else {
            EXPECT_THAT(problem, HasSubstr(c.problem)) << c.text;
        }
    }
}

TEST(WatchList, ADamagedFileIsKeptAsideOnceAndNeverLost) {
    TempFolder folder;
    const std::string path = folder / "watcher.ini";
    // The space after the count is the only damage: "1 " is not a number, but the record below it
    // is whole.
    const std::string damaged = "record count2=1 \r\n1\r\n/in\r\nr\r\n*.prn\r\nNo\r\nf\r\n";
    WriteFileBytes(path, damaged);
    WatchList list;
    const WatchList::LoadProblem problem = list.LoadWatchList(path);
    EXPECT_TRUE(problem.news);
    EXPECT_THAT(problem.message, HasSubstr("the 1 watches it holds were read"));
    // The one entry equals its stored record, so the save that follows has nothing to do even
    // though the header is damaged.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list.SaveWatchList(path));  // nothing changed: nothing written
    EXPECT_EQ(ReadFileBytes(path), damaged);
    const std::vector<std::string> names = folder.Names();
    // The list and its copy. The lines below take the copy to be the second name.
    ASSERT_EQ(names.size(), 2u);
    // The date is that of the run, so only its form is checked.
    EXPECT_THAT(names[1],
                ::testing::MatchesRegex("watcher\\.ini\\.bad-[0-9]{4}-[0-9]{2}-[0-9]{2}"));
    EXPECT_EQ(ReadFileBytes(folder / names[1]), damaged);

    WatchList again;  // the next start finds the same file: logged, not shown, no new copy
    EXPECT_FALSE(again.LoadWatchList(path).news);
    // The added watch makes the list changed, so this time the damaged file really is replaced.
    again.AddWatchEntry(true, "/new", "r", "*.prn", "", "No", "f");
    ASSERT_TRUE(again.SaveWatchList(path));
    // The watch read from the damaged file is kept, the new one follows it, and the header now has
    // a proper count.
    EXPECT_EQ(ReadFileBytes(path),
              "record count2=2\r\n1\r\n/in\r\nr\r\n*.prn\r\nNo\r\nf\r\n"
              "1\r\n/new\r\nr\r\n*.prn\r\nNo\r\nf\r\n");
    // The save met the damaged bytes again, found the copy made by the first load and made no
    // second one.
    EXPECT_EQ(folder.Names().size(), 2u);
    EXPECT_EQ(ReadFileBytes(folder / names[1]), damaged);
}

TEST(WatchList, AFileThatCannotBeReadIsNeverOverwritten) {
    TempFolder folder;
    // A folder and a FIFO both exist but are no regular files, so they must be told apart from a
    // missing list, which a save may create.
    std::filesystem::create_directory(folder / "as-folder.ini");
    ASSERT_EQ(mkfifo((folder / "as-fifo.ini").c_str(), 0644), 0);  // must not hang
    for (const char* name : {"as-folder.ini", "as-fifo.ini"}) {
        WatchList list;
        const WatchList::LoadProblem problem = list.LoadWatchList(folder / name);
        EXPECT_TRUE(problem.news) << name;
        EXPECT_THAT(problem.message, HasSubstr("cannot be read")) << name;
        // Without a change SaveWatchList would return true before it looked at the file, and the
        // refusal would not be tested.
        list.AddWatchEntry(true, "/in", "r", "*.prn", "", "No", "f");
        EXPECT_FALSE(list.SaveWatchList(folder / name)) << name;
    }
    // Still the same kinds of file, so neither was replaced by a list.
    EXPECT_TRUE(std::filesystem::is_directory(folder / "as-folder.ini"));
    EXPECT_TRUE(std::filesystem::is_fifo(folder / "as-fifo.ini"));
}

TEST(WatchList, SavesMergeWhatTwoProcessesChanged) {
    TempFolder folder;
    const std::string path = folder / "watcher.ini";
    {
        WatchList first;
        for (const char* source : {"/a", "/b", "/c"})
            first.AddWatchEntry(true, source, "r", "*.prn", "", "No", "f");
        ASSERT_TRUE(first.SaveWatchList(path));
    }
    // Both load the same three records, so each starts from the same baseline and knows nothing of
    // the other's later changes.
    WatchList window, service;
    window.LoadWatchList(path);
    service.LoadWatchList(path);
    window.AddWatchEntry(true, "/new in window", "r", "*.prn", "", "No", "f");
    ASSERT_TRUE(window.SaveWatchList(path));
    // The service edits, unticks, removes and adds; what the window saved stays.
    WatchList::SetWatchEntry(service[0], true, "/a", "edited", "*.prn", "", "No", "f");
    service[1].Checked = false;
    // Index 2 is "/c", which the file still holds after the window's save.
    service.Remove(2);
    service.AddWatchEntry(true, "/new in service", "r", "*.prn", "", "No", "f");
    // The file now holds /a, /b, /c and the window's watch. The save takes out /c, overwrites /a
    // and /b where they stand and appends its own new watch after the window's.
    ASSERT_TRUE(service.SaveWatchList(path));
    const Rows expected = {{"1", "/a", "edited", "*.prn", "No", "f"},
                           {"0", "/b", "r", "*.prn", "No", "f"},
                           {"1", "/new in window", "r", "*.prn", "No", "f"},
                           {"1", "/new in service", "r", "*.prn", "No", "f"}};
    // Read afresh, because the service's own list does not take in the watch that the window
    // added.
    WatchList reread;
    reread.LoadWatchList(path);
    EXPECT_EQ(RowsOf(reread), expected);

    // A process that changed nothing since writes nothing: a hand edit made meanwhile
    // stays, even at its shutdown.
    WriteFileBytes(path, "record count2=0\r\n");
    // The successful save moved the baseline forward, so nothing is left to write and the file's
    // new content is not even read.
    EXPECT_FALSE(service.Changed());
    EXPECT_TRUE(service.SaveWatchList(path));
    EXPECT_EQ(ReadFileBytes(path), "record count2=0\r\n");
}

TEST(WatchList, ManyEntriesLoadAndAFailedSaveIsQuiet) {
    // The header's count matches the loop below, so the text is a well-formed list.
    std::string text = "record count2=100000\r\n";
    for (int i = 0; i < 100000; ++i)
        text += "1\r\n/in/" + std::to_string(i) + "\r\nSame File Path\r\n*.prn\r\nNo\r\n6=CSV\r\n";
    const auto rows = Load(text);
    ASSERT_EQ(rows.size(), 100000u);
    // Indexes start at 0, so the last of the 100000 watches is number 99999; no record was lost or
    // shifted on the way.
    EXPECT_EQ(rows.back()[1], "/in/99999");
    WatchList list;
    list.AddWatchEntry(true, "/in", "r", "*.prn", "", "No", "f");
    // On Linux no ordinary file can be created in /proc. No `why` is passed, so this also covers
    // the null default: the failure shows only as false.
    EXPECT_FALSE(list.SaveWatchList("/proc/watcher.ini"));
}

TEST(WatchList, ColumnsByPosition) {
    WatchList list;
    // The reference stays valid for the whole test, as the entry remains in the list.
    WatchEntry& entry = list.AddWatchEntry(true, "/in", "rule", "*.prn", "old", "Yes", "fmt");
    EXPECT_EQ(WatchList::Column(entry, 0), "rule");
    EXPECT_EQ(WatchList::Column(entry, 1), "<-old->*.prn");
    EXPECT_EQ(WatchList::Column(entry, 2), "Yes");
    EXPECT_EQ(WatchList::Column(entry, 3), "fmt");
    EXPECT_EQ(WatchList::Column(entry, 4), "idle");
    // All the saved fields but the layout change at once. With no exclude words the filter column
    // loses its markers and becomes "*.txt".
    WatchList::SetWatchEntry(entry, false, "/other", "r2", "*.txt", "", "No", "f2");
    EXPECT_EQ(Row(entry), (std::vector<std::string>{"0", "/other", "r2", "*.txt", "No", "f2"}));
}

}  // namespace
}  // namespace colvanta
