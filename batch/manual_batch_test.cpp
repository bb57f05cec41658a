/*
 * Runs ManualBatch on real files in a temporary folder and checks the log, the status texts, the
 * files on disk and the outcomes kept per row and per run. Many tests fill list_ through Add and
 * build the batch with MakeBatch; those that need a stop token or a user interface of their own
 * build the BatchEnvironment themselves. The last tests cover SummarizeRun, OutcomeText and
 * NothingToConvertText, which need neither files nor a batch.
 */
#include "batch/manual_batch.h"

#include "common/failure.h"
#include "testing/recording_log.h"
#include "testing/recording_ui.h"
#include "testing/temp_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::TempFolder;
using testing::WriteFileBytes;

using testing::RecordingLog;

using ScriptedUi = testing::RecordingUi;

// Gives each test a fresh folder tree, an empty list, and a log and user interface that record
// what they are told. Batches hold references to these members, so they must not outlive the
// fixture.
class ManualBatchTest : public ::testing::Test {
  protected:
    ManualBatchTest() {
        std::filesystem::create_directories(root_ / "in/sub");
        std::filesystem::create_directories(root_ / "out");
    }
    // runConversion, when given, receives the conversion as a callable, so a test can act just
    // after it. The fixed clock gives log lines the prefix 09:04:05, and the 200 ms timeout keeps
    // a wait for a writer short. deleteSource_ is read through a lambda, so it may also be set
    // after the batch is made.
    ManualBatch MakeBatch(
        std::function<std::string(const BatchEnvironment::Conversion&)> runConversion = {}) {
        BatchEnvironment env{ui_, log_, regional_, [] { return FormatChoice{"6", ".csv"}; }};
        env.runConversion = std::move(runConversion);
        env.deleteSourceAfterConversion = [this] { return deleteSource_; };
        env.clock = [] { return LocalTime{2024, 3, 7, 9, 4, 5, 0, 4}; };
        env.inUseTimeoutMs = 200;
        return ManualBatch(list_, env);
    }
    void Add(const std::string& path, const std::string& rule, const std::string& filter = "",
             const std::string& words = "", bool sub = false) {
        ASSERT_TRUE(AddListEntry(list_, true, path, rule, filter, words, sub, ui_, regional_));
    }

    TempFolder root_;
    ManualList list_;
    RecordingLog log_;
    ScriptedUi ui_;
    RegionalSettings regional_;
    bool deleteSource_ = false;
};

// Five files, of which two pass: old.prn holds an exclude word, ~tmp.prn has a temporary name and
// c.doc does not match the mask.
TEST_F(ManualBatchTest, FolderEntryConvertsWhatTheSearchAccepts) {
    for (const char* name : {"in/a.prn", "in/sub/b.prn", "in/old.prn", "in/~tmp.prn", "in/c.doc"}) {
        WriteFileBytes(root_ / name, "x  1\r\n");
    }
    Add(root_ / "in", (root_ / "out") + "", "*.prn", "old", true);
    ManualBatch batch = MakeBatch();
    ASSERT_TRUE(batch.RunManualBatch());
    EXPECT_TRUE(log_.errors.empty());
    ASSERT_EQ(log_.lines.size(), 2u);
    EXPECT_EQ(log_.lines[0], "09:04:05        successfully convert " + (root_ / "in/a.prn") +
                                 " to " + (root_ / "out/a.csv"));
    // The path below the searched folder is kept under the destination: in/sub/b.prn becomes
    // out/sub/b.csv.
    EXPECT_THAT(log_.lines[1], HasSubstr((root_ / "out/sub/b.csv")));
    EXPECT_EQ(testing::ReadFileBytes(root_ / "out/sub/b.csv"), "x,1\r\n");
    EXPECT_EQ(batch.FolderFileCounter, 2);
    EXPECT_THAT(ui_.statuses, ::testing::Contains("Converting Folder \"" + (root_ / "in") +
                                                  "\" (No.2 File: " + (root_ / "in/sub/b.prn") +
                                                  " to " + (root_ / "out/sub/b.csv") + ")"));
}

// The first entry is a folder with nothing that fits its masks; the second a file that is gone by
// the time of the run, so it is searched as a folder and finds nothing. The log joins path and
// filter without a separator; the second entry has no filter, so its path stands alone.
TEST_F(ManualBatchTest, EntriesThatFindNothingAreErrors) {
    WriteFileBytes(root_ / "in/gone.prn", "x  1\r\n");
    Add(root_ / "in", "Same File Path", "*.txt;*.dat");
    Add(root_ / "in/gone.prn", "Same File Path");
    std::filesystem::remove(root_ / "in/gone.prn");
    ManualBatch batch = MakeBatch();
    batch.RunManualBatch();
    EXPECT_THAT(log_.errors, ElementsAre("Error, Cann't convert " + (root_ / "in") +
                                             "*.txt;*.dat! Error Reason is \"Cann't find files\"",
                                         "Error, Cann't convert " + (root_ / "in/gone.prn") +
                                             "! Error Reason is \"Cann't find files\""));
}

// Neither case leaves a log line: the unticked entry returns before anything is searched, and the
// tilde name is refused when it is added.
TEST_F(ManualBatchTest, UntickedEntriesAndTildeFilesAreSkippedSilently) {
    WriteFileBytes(root_ / "in/a.prn", "x  1\r\n");
    Add(root_ / "in/a.prn", "Same File Path");
    list_.entries[0].Checked = false;
    ManualBatch batch = MakeBatch();
    batch.RunManualBatch();
    EXPECT_TRUE(log_.lines.empty());
    EXPECT_FALSE(std::filesystem::exists(root_ / "in/a.csv"));
    EXPECT_FALSE(AddListEntry(list_, true, root_ / "in/~a.prn", "", "", "", false, ui_, regional_));
}

TEST_F(ManualBatchTest, SourcesAreDeletedOnlyAfterTheirOwnSuccess) {
    WriteFileBytes(root_ / "in/a.prn", "x  1\r\n");
    WriteFileBytes(root_ / "in/empty.prn", "");
    WriteFileBytes(root_ / "in/same.csv", "x  1\r\n");
    Add(root_ / "in/a.prn", "Same File Path");
    Add(root_ / "in/empty.prn", "Same File Path");
    Add(root_ / "in/same.csv", "Same File Path");  // its own destination: refused, kept
    deleteSource_ = true;
    ManualBatch batch = MakeBatch();
    batch.RunManualBatch();
    EXPECT_FALSE(std::filesystem::exists(root_ / "in/a.prn"));
    EXPECT_TRUE(std::filesystem::exists(root_ / "in/a.csv"));
    EXPECT_TRUE(std::filesystem::exists(root_ / "in/empty.prn"));
    EXPECT_EQ(testing::ReadFileBytes(root_ / "in/same.csv"), "x  1\r\n");
    EXPECT_THAT(log_.errors, ElementsAre(HasSubstr("is empty: it holds no text to convert"),
                                         HasSubstr("is the source file itself")));
}

// The wrapper runs the real conversion and then changes the source, which puts the change between
// the read and the deletion. A rename puts another file at the same path, an append changes the
// same file; either way the output holds the old text, the result stays Converted, and the newer
// data must survive.
TEST_F(ManualBatchTest, ASourceReplacedOrWrittenWhileItConvertsIsNotDeleted) {
    // What happens to the source between the conversion's read and the deletion.
    struct Case {
        const char* name;
        std::function<void(const std::string& source)> meanwhile;
    };
    const Case cases[] = {{"nothing", [](const std::string&) {}},
                          {"a newer report renamed over it",
                           [](const std::string& source) {
                               WriteFileBytes(source + ".new", "y  2\r\n");
                               std::filesystem::rename(source + ".new", source);
                           }},
                          {"appended to", [](const std::string& source) {
                               std::ofstream(source, std::ios::app) << "z  3\r\n";
                           }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = root_ / "in/r.prn";
        WriteFileBytes(source, "x  1\r\n");
        // All cases share log_; without the reset the third would also see the second's warning.
        log_ = RecordingLog();
        deleteSource_ = true;
        ManualBatch batch = MakeBatch([&](const BatchEnvironment::Conversion& conversion) {
            std::string error = conversion();
            c.meanwhile(source);
            return error;
        });
        // Called outside RunManualBatch, so no row is involved and a writer would not be waited
        // for.
        EXPECT_EQ(batch.ConvertAndReport(source, root_ / "out/r.csv", "6"),
                  ConversionResult::Converted);
        EXPECT_EQ(testing::ReadFileBytes(root_ / "out/r.csv"), "x,1\r\n");
        const bool replaced = std::string(c.name) != "nothing";
        EXPECT_EQ(std::filesystem::exists(source), replaced);
        if (replaced) {
            EXPECT_THAT(log_.warnings, ElementsAre(HasSubstr("not deleted: it changed while")));
        }
        std::filesystem::remove(source);
    }
}

TEST_F(ManualBatchTest, EveryFileOfADeepTreeIsConvertedOrItsFolderReported) {
    // Deeper than the longest path the system opens: the folders past it cannot be read
    // by their paths, and say so.
    const std::string name(200, 'd');
    std::string folder = root_ / "in";
    int reports = 0;
    {
        // Thirty levels of 200 characters and a slash make over 6000 characters, more than the
        // 4096 Linux takes for a path, so files and folders are made relative to an open folder
        // descriptor.
        int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        for (int level = 0; level < 30; ++level) {
            const int file = openat(dir, "r.prn", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(file, 0);
            ASSERT_EQ(write(file, "x  1\r\n", 6), 6);
            close(file);
            ++reports;
            ASSERT_EQ(mkdirat(dir, name.c_str(), 0755), 0);
            // The next folder is opened before its parent is closed, because its name is resolved
            // relative to that parent.
            const int next = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY);
            close(dir);
            dir = next;
        }
        close(dir);
    }
    Add(root_ / "in", "Same File Path", "*.prn", "", true);
    ManualBatch batch = MakeBatch();
    batch.RunManualBatch();
    // Each level adds 201 characters, so roughly twenty of the 30 stay within the limit; the exact
    // number depends on the length of the temporary folder's path, hence the loose bounds.
    EXPECT_GT(batch.filesConverted, 10);
    EXPECT_LT(batch.filesConverted, reports);
    // Only the first folder past the limit is reported: what lies below it is never reached.
    ASSERT_EQ(batch.failures.size(), 1u);
    EXPECT_THAT(batch.failures[0].reason, HasSubstr("too long"));
    EXPECT_THAT(log_.errors, ElementsAre(HasSubstr("too long")));
}

// The first pass shows that the setup converts all three files, so the second pass's lack of
// conversions comes from the stop. Its files are still found and counted, which gives 0 of 3.
TEST_F(ManualBatchTest, AStopDecidedBeforeTheNextEntryConvertsNothingMore) {
    for (const char* name : {"in/a.prn", "in/b.prn", "in/c.prn"})
        WriteFileBytes(root_ / name, "x  1\r\n");
    for (const char* name : {"in/a.prn", "in/b.prn", "in/c.prn"})
        Add(root_ / name, "Same File Path");
    for (const bool stopped : {false, true}) {
        log_.lines.clear();
        log_.errors.clear();
        std::stop_source stop;
        if (stopped) stop.request_stop();  // Ctrl+C, or "Yes" in the window, before the run
        BatchEnvironment env{ui_, log_, regional_, [] { return FormatChoice{"6", ".csv"}; }};
        env.stop = stop.get_token();
        ManualBatch batch(list_, env);
        batch.RunManualBatch();
        EXPECT_EQ(log_.lines.size(), stopped ? 0u : 3u) << stopped;
        if (stopped) {
            EXPECT_THAT(log_.errors, ElementsAre("stopped after 0 of 3 files"));
        } else {
            EXPECT_TRUE(log_.errors.empty());
        }
    }
    EXPECT_TRUE(ui_.questions.empty());  // whoever stops the run has asked already
}

// Deleting is on and the source is open for writing, so the run converts the file and then waits
// for the writer. The stop ends that wait: the output exists, the source stays, and the file
// counts as done, which gives 1 of 1. RunManualBatch logs the stop, though no file was left,
// because it checks once more after the loop.
TEST_F(ManualBatchTest, AStopEndsTheWaitForAWriterAndKeepsTheSource) {
    const std::string source = root_ / "in/a.prn";
    WriteFileBytes(source, "x  1\r\n");
    Add(source, "Same File Path");
    const int writer = open(source.c_str(), O_WRONLY);  // still written to by another program
    ASSERT_GE(writer, 0);
    std::stop_source stop;
    BatchEnvironment env{ui_, log_, regional_, [] { return FormatChoice{"6", ".csv"}; }};
    env.deleteSourceAfterConversion = [] { return true; };
    env.inUseTimeoutMs = 3600000;  // only the stop ends the wait
    env.stop = stop.get_token();
    // RunManualBatch blocks this thread, so the stop has to come from another. The delay lets the
    // conversion reach its wait; a stop before the entry began would give 0 of 1.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop.request_stop();
    });
    ManualBatch batch(list_, env);
    batch.RunManualBatch();
    stopper.join();
    close(writer);
    EXPECT_TRUE(std::filesystem::exists(source));
    EXPECT_TRUE(std::filesystem::exists(root_ / "in/a.csv"));
    EXPECT_THAT(log_.errors, ElementsAre("stopped after 1 of 1 files"));
}

// The folder holds six files and the second entry names one of them again, so seven are found. The
// stop is requested as the second file finishes and is noticed before the third, 2.prn, which is
// only counted, as are the rest.
TEST_F(ManualBatchTest, AStopInAFolderCountsWhatWasLeft) {
    for (int i = 0; i < 6; ++i)
        WriteFileBytes(root_ / ("in/" + std::to_string(i) + ".prn"), "x  1\r\n");
    Add(root_ / "in", "Same File Path", "*.prn");
    Add(root_ / "in/0.prn", "Same File Path");  // an entry after the stop counts too
    std::stop_source stop;
    struct StoppingUi : ScriptedUi {
        std::function<void()> finished;
        void FileFinished() override { finished(); }
    } ui;
    int files = 0;
    ui.finished = [&] {
        if (++files == 2) stop.request_stop();  // Ctrl+C after two files
    };
    BatchEnvironment env{ui, log_, regional_, [] { return FormatChoice{"6", ".csv"}; }};
    env.stop = stop.get_token();
    ManualBatch batch(list_, env);
    batch.RunManualBatch();
    EXPECT_THAT(log_.errors, ElementsAre("stopped after 2 of 7 files"));
    EXPECT_TRUE(std::filesystem::exists(root_ / "in/1.csv"));
    EXPECT_FALSE(std::filesystem::exists(root_ / "in/2.csv"));
}

// The search has already handed over b.prn when it vanishes, so its conversion fails on opening;
// the failure is logged for that file and c.prn still gets its turn.
TEST_F(ManualBatchTest, ASourceDeletedDuringTheRunIsLoggedAndTheRunGoesOn) {
    for (const char* name : {"in/a.prn", "in/b.prn", "in/c.prn"})
        WriteFileBytes(root_ / name, "x  1\r\n");
    Add(root_ / "in", "Same File Path", "*.prn");
    // The status text comes just before each conversion: b disappears before its turn.
    class DeletingUi : public ScriptedUi {
      public:
        explicit DeletingUi(std::string victim) : victim_(std::move(victim)) {}
        void SetStatusText(std::string_view text) override {
            // The counter in the status text marks the folder's second file, which is b.prn in
            // alphabetical order.
            if (text.find("No.2 File") != std::string_view::npos) std::filesystem::remove(victim_);
        }
        std::string victim_;
    } deleting(root_ / "in/b.prn");
    BatchEnvironment env{deleting, log_, regional_, [] { return FormatChoice{"6", ".csv"}; }};
    ManualBatch batch(list_, env);
    batch.RunManualBatch();
    EXPECT_THAT(log_.errors, ElementsAre(HasSubstr("Cannot open file " + (root_ / "in/b.prn"))));
    EXPECT_TRUE(std::filesystem::exists(root_ / "in/a.csv"));
    EXPECT_TRUE(std::filesystem::exists(root_ / "in/c.csv"));
}

TEST_F(ManualBatchTest, EachEntryKeepsItsOutcomeAndTheRunItsFailures) {
    for (const char* name : {"in/a.prn", "in/sub/b.prn", "in/sub/c.prn", "in/d.prn"})
        WriteFileBytes(root_ / name, "x  1\r\n");
    WriteFileBytes(root_ / "in/sub/empty.prn", "");
    WriteFileBytes(root_ / "in/empty.prn", "");
    Add(root_ / "in/a.prn", (root_ / "out") + "");
    Add(root_ / "in/empty.prn", "Same File Path");
    Add(root_ / "in/sub", "Same File Path", "*.prn");
    Add(root_ / "in/sub", "Same File Path", "*.dat");
    Add(root_ / "in/d.prn", "Same File Path");
    list_.entries[4].Checked = false;
    list_.entries[4].outcome.converted = 7;  // from an earlier run: forgotten
    ManualBatch batch = MakeBatch();
    batch.RunManualBatch();

    struct Row {
        int converted, failed;
        std::string reasons;
    };
    // One row per entry, in list order. The file shows twice in a reason because RecordOutcome
    // puts it before a message that names it too. A filter without matches counts as one failure
    // of the folder, although no file was tried.
    const Row rows[] = {
        {1, 0, ""},
        {0, 1,
         (root_ / "in/empty.prn") + ": " + (root_ / "in/empty.prn") +
             " is empty: it holds no text to convert"},
        {2, 1,
         (root_ / "in/sub/empty.prn") + ": " + (root_ / "in/sub/empty.prn") +
             " is empty: it holds no text to convert"},
        {0, 1, (root_ / "in/sub") + ": no file matches *.dat"},
        {0, 0, ""},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const EntryOutcome& outcome = list_.entries[i].outcome;
        EXPECT_EQ(outcome.converted, rows[i].converted) << i;
        EXPECT_EQ(outcome.failed, rows[i].failed) << i;
        EXPECT_EQ(outcome.reasons, rows[i].reasons) << i;
    }
    // One from the first row and two from the third; the three failures come from the second,
    // third and fourth.
    EXPECT_EQ(batch.filesConverted, 3);
    ASSERT_EQ(batch.failures.size(), 3u);
    EXPECT_EQ(batch.failures[0].file, root_ / "in/empty.prn");
    EXPECT_THAT(batch.failures[0].reason, HasSubstr("is empty: it holds no text to convert"));
    // in/sub/c.prn was the last file written; the failures after it leave the folder as it was.
    EXPECT_EQ(batch.outputFolder, (root_ / "in/sub") + "/");
    EXPECT_TRUE(batch.runErrors.empty());
}

// RunManualBatch catches nothing, so a Failure thrown while an entry is handled reaches its caller
// instead of becoming that row's outcome.
TEST_F(ManualBatchTest, ErrorsThatEscapeAStepEndTheRun) {
    WriteFileBytes(root_ / "in/a.prn", "x  1\r\n");
    Add(root_ / "in/a.prn", "[Specified File]*");
    ManualBatch batch = MakeBatch();
    EXPECT_THROW(batch.RunManualBatch(), Failure);
}

}  // namespace
}  // namespace colvanta

namespace colvanta {
namespace {

// Two failed files and one run error give three lines, but the heading counts only the files. The
// last check has no failed file at all: a stop alone makes the run incomplete.
TEST(RunSummary, CompleteOnlyWithoutErrorsElseOneLinePerFailureWithoutQuotes) {
    const RunSummary complete = SummarizeRun(3, {}, {});
    EXPECT_TRUE(complete.complete);
    EXPECT_EQ(complete.heading, "OK, Convert Complete!");
    EXPECT_TRUE(complete.lines.empty());

    const RunSummary failed =
        SummarizeRun(2, {{"/in/a.prn", "Division by zero"}, {"/in/old", "no file matches *.prn"}},
                     {"stopped after 4 of 9 files"});
    EXPECT_FALSE(failed.complete);
    EXPECT_EQ(failed.heading, "2 files converted, 2 failed.");
    EXPECT_THAT(failed.lines,
                ElementsAre("/in/a.prn: Division by zero", "/in/old: no file matches *.prn",
                            "stopped after 4 of 9 files"));
    EXPECT_FALSE(SummarizeRun(0, {}, {"stopped after 0 of 3 files"}).complete);
}

// A count of one on its own is shown as the bare word; with several files, or with both kinds, the
// numbers appear.
TEST(EntryOutcome, TheRowSaysConvertedFailedOrBoth) {
    const std::tuple<int, int, const char*> cases[] = {
        {0, 0, ""},       {1, 0, "converted"}, {4, 0, "4 converted"},
        {0, 1, "failed"}, {0, 3, "3 failed"},  {2, 1, "2 converted, 1 failed"},
    };
    for (const auto& [converted, failed, text] : cases)
        EXPECT_EQ(OutcomeText({converted, failed, ""}), text) << converted << " " << failed;
}

// An empty text means there is something to convert. One ticked entry is enough, as the last check
// shows with only the second of two ticked.
TEST(NothingToConvert, SaysWhyForAnEmptyListOrNoTickedEntry) {
    ManualList list;
    EXPECT_EQ(NothingToConvertText(list),
              "There is nothing to convert: add files or folders to the list first.");
    list.entries.resize(2);
    list.entries[0].Checked = list.entries[1].Checked = false;
    EXPECT_EQ(NothingToConvertText(list),
              "There is nothing to convert: tick the entries to convert first.");
    list.entries[1].Checked = true;
    EXPECT_EQ(NothingToConvertText(list), "");
}

}  // namespace
}  // namespace colvanta
