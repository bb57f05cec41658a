/*
 * Runs a WatchRuntime against real temporary folders and checks the output files, the recorded log
 * and the entries' status. In most tests a file is written under "in", the change reaches the test
 * thread through handOver_, and Drain passes it on to the runtime's WatchQueue and converts it
 * there. Some tests skip the folder watching and push into WatchQueue, or call ConvertWatchedFile,
 * themselves. The list, log and hand-over belong to the fixture and outlive a runtime, so
 * destroying one runtime and building another plays a restart of the program. Since work advances
 * only while the test drains, each wait is bounded by a deadline, and a further quiet period shows
 * that nothing is converted twice.
 */
#include "watch/watch_runtime.h"

#include "testing/recording_log.h"
#include "testing/recording_ui.h"
#include "testing/temp_folder.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fstream>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::HasSubstr;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

// Two spaces separate the columns, so "Item  Qty" becomes "Item,Qty" in a CSV output and "Item",
// tab, "Qty" in a tab-delimited one. The line ends stay CR LF.
const char* const kReport = "Item  Qty\r\nApple  12\r\n";

using testing::RecordingLog;

// Watches over temporary folders; the test thread is the main thread and drains the
// queue as the idle handler does.
class WatchRuntimeTest : public ::testing::Test {
  protected:
    // Builds a runtime with no entries yet; a test adds its own, mostly through Watch(). The short
    // batch interval keeps the tests quick, and the waits below are sized as multiples of these
    // 100 ms.
    WatchRuntimeTest() {
        formats_ = BuildFormatTable();
        std::filesystem::create_directories(root_ / "in");
        std::filesystem::create_directories(root_ / "out");
        WatchEnvironment env{ui_, log_, regional_, formats_};
        env.batchInterval = std::chrono::milliseconds(100);
        env.settleTime = std::chrono::milliseconds(0);  // the settle test sets its own
        // Collects "file: reason" for each failure the runtime reports through this callback.
        // Runtimes that a test builds from a fresh environment, or through Restart, don't set it,
        // so failed_ stays empty for them.
        env.conversionFailed = [this](const std::string& file, const std::string& reason) {
            failed_.push_back(file + ": " + reason);
        };
        runtime_ = std::make_unique<WatchRuntime>(list_, handOver_, env);
    }
    // The runtime goes first, while the hand-over it was given is still open. This also ends it
    // before failed_ is destroyed: failed_ is declared after runtime_, so member destruction alone
    // would take it away while the callback could still write to it.
    ~WatchRuntimeTest() override {
        runtime_.reset();
        handOver_.Close();
    }
    // A runtime whose environment `tweak` changes from the fixture's.
    void Restart(const std::function<void(WatchEnvironment&)>& tweak) {
        // Destroyed before the new one is built. A plain assignment would construct the second
        // runtime while the first still worked on the same list_ and handOver_.
        runtime_.reset();
        WatchEnvironment env{ui_, log_, regional_, formats_};
        env.batchInterval = std::chrono::milliseconds(100);
        env.settleTime = std::chrono::milliseconds(0);
        tweak(env);
        runtime_ = std::make_unique<WatchRuntime>(list_, handOver_, env);
    }
    WatchEntry& Watch(const std::string& words = "", const std::string& sub = "No") {
        WatchEntry& entry = list_.AddWatchEntry(true, root_ / "in", root_ / "out", "*.prn", words,
                                                sub, "6=CSV(Comma delimited)(*.csv)");
        EXPECT_TRUE(runtime_->StartWatchEntry(entry));
        // 250 ms covers two whole batch intervals of 100 ms. A test whose interval is longer has
        // to arm its watch with a wait of its own.
        Drain(std::chrono::milliseconds(250));  // the folder is open after the first interval
        return entry;
    }
    // Plays the program's main loop for `duration`. Each round waits up to 10 ms for handed-over
    // work, runs it, then handles queued changes until HandleQueuedChange returns true, as it does
    // on an empty queue. Pending work is run between two changes too, so a long queue doesn't hold
    // it up. The clock is read only between rounds, so a slow conversion can make the call last
    // longer than asked.
    void Drain(std::chrono::milliseconds duration) {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) {
            handOver_.WaitForWork(std::chrono::milliseconds(10));
            handOver_.RunPending();
            while (!runtime_->HandleQueuedChange()) handOver_.RunPending();
        }
    }
    // Drains until `count` conversions were logged (or thirty seconds passed), then a
    // little longer to see that nothing more comes.
    void DrainUntil(std::size_t count) {
        // The count covers the whole test, not this call: after one conversion, waiting for a
        // second takes DrainUntil(2). Errors count as well as lines, and so do notices among the
        // lines; warnings do not. Reaching the deadline is not reported here, so the caller's own
        // expectations must catch it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (log_.lines.size() + log_.errors.size() < count &&
               std::chrono::steady_clock::now() < end) {
            Drain(std::chrono::milliseconds(20));
        }
        // Four batch intervals of 100 ms, in which a second conversion of the same file would show
        // up in the log.
        Drain(std::chrono::milliseconds(400));
    }

    // Drains until `path` exists (or ten seconds passed).
    void WaitFor(const std::string& path) {
        // Used where retries make the number of log entries unpredictable, so that DrainUntil has
        // no fixed count to wait for.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < end)
            Drain(std::chrono::milliseconds(50));
    }

    // `root_ / name` gives text that can be joined with +, which the expected messages rely on; it
    // is not a std::filesystem::path.
    TempFolder root_;
    FormatTable formats_;
    RegionalSettings regional_;
    testing::RecordingUi ui_;
    RecordingLog log_;
    WatchList list_;
    QueuedHandOver handOver_;
    // Declared after the list, log and hand-over it is built over, so it would be destroyed before
    // them even without the reset in the destructor.
    std::unique_ptr<WatchRuntime> runtime_;
    std::vector<std::string> failed_;  // what the desktop would be told
};

// Calls ConvertWatchedFile directly, with no watch started, and checks both the result and what
// the callback is told. An empty report gives RefusedForTheReport, an unknown format gives Failed.
// The difference matters elsewhere: a refusal for the file's content is final, while other
// failures can be tried again.
TEST_F(WatchRuntimeTest, OnlyFilesThatFailAreToldWithTheirReason) {
    WriteFileBytes(root_ / "in/a.prn", kReport);
    WriteFileBytes(root_ / "in/empty.prn", "");
    WatchEntry& good = list_.AddWatchEntry(true, root_ / "in", root_ / "out", "*.prn", "", "No",
                                           "6=CSV(Comma delimited)(*.csv)");
    WatchEntry& unknown =
        list_.AddWatchEntry(true, root_ / "in", root_ / "out", "*.prn", "", "No", "9=Nothing(*.x)");
    EXPECT_EQ(runtime_->ConvertWatchedFile(root_ / "in/a.prn", good), ConversionResult::Converted);
    EXPECT_TRUE(failed_.empty());
    EXPECT_EQ(runtime_->ConvertWatchedFile(root_ / "in/empty.prn", good),
              ConversionResult::RefusedForTheReport);
    EXPECT_EQ(runtime_->ConvertWatchedFile(root_ / "in/a.prn", unknown), ConversionResult::Failed);
    EXPECT_THAT(failed_,
                ::testing::ElementsAre(
                    (root_ / "in/empty.prn") + ": " + (root_ / "in/empty.prn") +
                        " is empty: it holds no text to convert",
                    (root_ / "in/a.prn") + ": Error, File Format 9=Nothing(*.x) do not exist!"));
}

// The plain path from a new file to its output. The status reads "watching" before and after, so a
// conversion has to restore it when it ends.
TEST_F(WatchRuntimeTest, AReportCopiedInIsConvertedOnce) {
    WatchEntry& entry = Watch();
    EXPECT_EQ(entry.Status, "watching");
    WriteFileBytes(root_ / "in/a.prn", kReport);
    DrainUntil(1);
    ASSERT_EQ(log_.lines.size(), 1u);
    EXPECT_THAT(log_.lines[0], HasSubstr("successfully convert " + (root_ / "in/a.prn")));
    EXPECT_EQ(ReadFileBytes(root_ / "out/a.csv"), "Item,Qty\r\nApple,12\r\n");
    EXPECT_EQ(entry.Status, "watching");
}

TEST_F(WatchRuntimeTest, ASlowWriterIsWaitedFor) {
    Watch();
    const std::string path = root_ / "in/slow.prn";
    // Another process writes half, keeps the file open for three seconds, then the rest.
    std::thread writer([path] {
        // A separate process holds the file, as a real report writer would. The shell opens it as
        // descriptor 3 and keeps it open through the sleep, so the file exists half-written for
        // three seconds. The doubled backslashes leave "\r\n" for the shell's printf to turn into
        // CR LF. The `!` before the call uses its result, since a cast to void alone doesn't
        // silence every compiler's unused-result warning.
        const std::string command = "sh -c 'exec 3>\"" + path +
                                    "\"; printf \"Item  Qty\\r\\n\" >&3; sleep 3; "
                                    "printf \"Apple  12\\r\\n\" >&3'";
        (void)!std::system(command.c_str());
    });
    DrainUntil(1);
    writer.join();
    // Drains once more after the writer has ended. Had the half file been converted early, the
    // complete one would now add a second line or leave the wrong output, and the checks below
    // would fail.
    DrainUntil(1);
    ASSERT_EQ(log_.lines.size(), 1u) << (log_.errors.empty() ? "" : log_.errors[0]);
    EXPECT_EQ(ReadFileBytes(root_ / "out/slow.csv"), "Item,Qty\r\nApple,12\r\n");
}

// Four cases in one batch, of which only one may convert. a.tmp was there before the start but
// gets its matching name afterwards, so the rename counts as an arrival. old.prn is deleted,
// ~a.prn is passed over for its leading "~", and skip_me.prn contains the excluded word.
TEST_F(WatchRuntimeTest, RenamesCountDeletesAndChangesDoNot) {
    WriteFileBytes(root_ / "in/old.prn", kReport);
    WriteFileBytes(root_ / "in/a.tmp", kReport);
    Watch("skip");
    std::filesystem::rename(root_ / "in/a.tmp", root_ / "in/a.prn");
    std::filesystem::remove(root_ / "in/old.prn");
    WriteFileBytes(root_ / "in/~a.prn", kReport);
    WriteFileBytes(root_ / "in/skip_me.prn", kReport);
    DrainUntil(1);
    ASSERT_EQ(log_.lines.size(), 1u);
    EXPECT_THAT(log_.lines[0], HasSubstr((root_ / "in/a.prn") + " to"));
    std::vector<std::string> outputs;
    for (const auto& e : std::filesystem::directory_iterator(root_ / "out"))
        outputs.push_back(e.path().filename());
    EXPECT_THAT(outputs, ::testing::ElementsAre("a.csv"));
}

// Many arrivals at once: the equal counts of log lines and output files show that no report is
// lost and none is done twice. All of it has to fit in DrainUntil's thirty seconds.
TEST_F(WatchRuntimeTest, AThousandReportsAreEachConvertedOnce) {
    Watch();
    for (int i = 0; i < 1000; ++i)
        WriteFileBytes(root_ / ("in/r" + std::to_string(i) + ".prn"), kReport);
    DrainUntil(1000);
    EXPECT_EQ(log_.lines.size(), 1000u);
    EXPECT_TRUE(log_.errors.empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_ / "out"), {}), 1000);
}

TEST_F(WatchRuntimeTest, StoppedAndDeletedEntries) {
    WatchEntry& entry = Watch();
    WriteFileBytes(root_ / "in/a.prn", kReport);
    // Collect the change without handling it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Runs only the handed-over work and never HandleQueuedChange, unlike Drain. The change
    // therefore stays in WatchQueue, and the watch can be stopped between the queuing and the
    // conversion.
    while (runtime_->WatchQueue.empty() && std::chrono::steady_clock::now() < end) {
        handOver_.WaitForWork(std::chrono::milliseconds(10));
        handOver_.RunPending();
    }
    ASSERT_EQ(runtime_->WatchQueue.size(), 1u);
    // Takes positions in the list, not entry ids; 0 is the only entry here.
    runtime_->StopSelectedWatches({0});
    EXPECT_EQ(entry.Status, "idle");
    runtime_->HandleQueuedChange();  // queued before the stop: still converted
    EXPECT_EQ(log_.lines.size(), 1u);
    EXPECT_EQ(entry.Status, "idle");                // and the entry still shows that it is stopped
    EXPECT_TRUE(runtime_->StartWatchEntry(entry));  // and it starts again

    // A queued change carries the entry's Id rather than a reference, so the entry can be removed
    // while its change still waits. The Id must be read here, because `entry` refers to nothing
    // valid after the Remove below.
    runtime_->WatchQueue.push_back({root_ / "in/a.prn", entry.Id});
    runtime_->StopWatchEntry(entry);
    list_.Remove(0);
    runtime_->HandleQueuedChange();  // its entry is gone: dropped
    EXPECT_EQ(log_.lines.size(), 1u);
    // An empty queue answers true. The loop in Drain ends on this, and would spin forever if it
    // answered false.
    EXPECT_TRUE(runtime_->HandleQueuedChange());
}

TEST_F(WatchRuntimeTest, AnEntryDeletedWhileItsFileConvertsIsNotTouchedAgain) {
    // The window serves its events while a file converts; there its entry can be deleted.
    testing::RecordingUi ui;
    WatchEnvironment env{ui, log_, regional_, formats_};
    // Stands in for the window serving its events around a conversion. It removes the entry once
    // its status starts with "converting" and only then runs the conversion, so the rest of
    // ConvertWatchedFile works with an entry that no longer exists. The size is checked first, so
    // list_[0] is never read from an empty list.
    env.runConversion = [this](const BatchEnvironment::Conversion& conversion) {
        if (list_.size() == 1 && list_[0].Status.rfind("converting", 0) == 0) list_.Remove(0);
        return conversion();
    };
    WatchRuntime runtime(list_, handOver_, env);
    WatchEntry& entry = list_.AddWatchEntry(true, root_ / "in", root_ / "out", "*.prn", "", "No",
                                            "6=CSV(Comma delimited)(*.csv)");
    WriteFileBytes(root_ / "in/a.prn", kReport);
    EXPECT_EQ(runtime.ConvertWatchedFile(root_ / "in/a.prn", entry), ConversionResult::Converted);
    EXPECT_EQ(list_.size(), 0u);
    EXPECT_EQ(log_.lines.size(), 1u);  // the file it had begun is still converted
    EXPECT_TRUE(std::filesystem::exists(root_ / "out/a.csv"));
}

// The file is there before the start, then is changed and removed with no Drain in between, so it
// is gone by the time this thread next handles changes. Neither a conversion nor a "Cannot open
// file" error may result.
TEST_F(WatchRuntimeTest, ChangesToExistingFilesConvertNothing) {
    WriteFileBytes(root_ / "in/a.prn", kReport);
    Watch();
    WriteFileBytes(root_ / "in/a.prn", std::string(kReport) + "Pear  3\r\n");
    std::filesystem::remove(root_ / "in/a.prn");
    Drain(std::chrono::milliseconds(500));
    EXPECT_TRUE(log_.lines.empty());
    EXPECT_TRUE(log_.errors.empty());
}

TEST_F(WatchRuntimeTest, SubFoldersAndAwkwardNamesAreConverted) {
    Watch("", "Yes");
    // The sub-folder is made after the watch has started and gets its file at once, so the runtime
    // has to find a.prn even if it was written before the new folder was being watched.
    std::filesystem::create_directories(root_ / "in/new");
    WriteFileBytes(root_ / "in/new/a.prn", kReport);
    // The byte E9 followed by "." is not valid UTF-8. The name has to pass through the watch, the
    // conversion and the output path as plain bytes, and the output carries the same byte.
    WriteFileBytes(root_ / "in/latin\xE9.prn", kReport);
    DrainUntil(2);
    EXPECT_EQ(log_.lines.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(root_ / "out/new/a.csv"));  // the watched tree is mirrored
    EXPECT_TRUE(std::filesystem::exists(root_ / "out/latin\xE9.csv"));
}

TEST_F(WatchRuntimeTest, AReportRemovedBeforeItsTurnIsLoggedOnce) {
    WatchEntry& entry = Watch();
    // Queues a path that never existed, which to the runtime looks like a file deleted while it
    // waited. This path logs an error, and the entry returns to "watching" afterwards.
    runtime_->WatchQueue.push_back({root_ / "in/gone.prn", entry.Id});
    runtime_->HandleQueuedChange();
    EXPECT_THAT(log_.errors,
                ::testing::ElementsAre(HasSubstr("Cannot open file " + (root_ / "in/gone.prn"))));
    EXPECT_EQ(entry.Status, "watching");
}

// The output a.txt lands in the watched folder and matches "*.txt", so without a guard a.prn would
// lead to a.txt and that to another conversion. The watch must know its own outputs, yet still
// take up a .txt that came from elsewhere.
TEST_F(WatchRuntimeTest, AWatchLeavesItsOwnOutputsAlone) {
    // The dialog's defaults: every .prn and .txt, outputs beside their sources, here as
    // tab-delimited .txt.
    WatchEntry& entry = list_.AddWatchEntry(true, root_ / "in", "Same File Path", "*.prn;*.txt", "",
                                            "No", "-4158=Text(Tab delimited)(*.txt)");
    ASSERT_TRUE(runtime_->StartWatchEntry(entry));
    Drain(std::chrono::milliseconds(250));
    WriteFileBytes(root_ / "in/a.prn", kReport);
    DrainUntil(1);
    Drain(std::chrono::milliseconds(1500));  // several batch intervals more
    EXPECT_EQ(log_.lines.size(), 1u);
    EXPECT_TRUE(log_.errors.empty());
    EXPECT_EQ(ReadFileBytes(root_ / "in/a.txt"), "Item\tQty\r\nApple\t12\r\n");
    // A .txt someone else drops there is theirs: it is converted, onto itself refused.
    WriteFileBytes(root_ / "in/b.txt", kReport);
    // One line for a.prn and one error for b.txt make the two. The output of b.txt would be b.txt
    // itself, so it is refused and its bytes stay as they were.
    DrainUntil(2);
    EXPECT_THAT(log_.errors, ::testing::ElementsAre(HasSubstr("is the source file itself")));
    EXPECT_EQ(ReadFileBytes(root_ / "in/b.txt"), kReport);
}

// Three runs over one memory file. The memory has to tell apart what was there before the watch
// was made (before.prn), what was converted and is unchanged, and what came or changed while no
// runtime existed.
TEST_F(WatchRuntimeTest, WhatArrivedWhileNotRunningIsConvertedAtTheNextStart) {
    const std::string memory = root_ / "memory.db";
    auto runtimeWithMemory = [&] {
        WatchEnvironment env{ui_, log_, regional_, formats_};
        env.batchInterval = std::chrono::milliseconds(100);
        env.settleTime = std::chrono::milliseconds(300);
        env.memoryFile = memory;
        return std::make_unique<WatchRuntime>(list_, handOver_, env);
    };
    WriteFileBytes(root_ / "in/before.prn", kReport);  // there before the watch was made
    runtime_ = runtimeWithMemory();
    WatchEntry& entry = Watch();
    WriteFileBytes(root_ / "in/a.prn", kReport);
    DrainUntil(1);
    ASSERT_EQ(log_.lines.size(), 1u);
    runtime_.reset();  // the service stops, or the machine is off
    WriteFileBytes(root_ / "in/b.prn", kReport);
    WriteFileBytes(root_ / "in/a.prn", std::string(kReport) + "Pear  3\r\n");  // changed since
    runtime_ = runtimeWithMemory();
    ASSERT_TRUE(runtime_->StartWatchEntry(entry));
    // The line from the first run still counts: 1 for a.prn, plus b.prn and the changed a.prn,
    // makes 3.
    DrainUntil(3);
    EXPECT_EQ(log_.lines.size(), 3u);
    EXPECT_TRUE(std::filesystem::exists(root_ / "out/b.csv"));
    EXPECT_FALSE(std::filesystem::exists(root_ / "out/before.csv"));
    EXPECT_EQ(ReadFileBytes(root_ / "out/a.csv"), "Item,Qty\r\nApple,12\r\nPear,3\r\n");
    // Losing the memory is starting again: nothing is converted twice for it.
    runtime_.reset();
    std::filesystem::remove(memory);
    runtime_ = runtimeWithMemory();
    ASSERT_TRUE(runtime_->StartWatchEntry(entry));
    // Longer than the 300 ms settle time, so a file wrongly found due would have been converted by
    // now. The count stays 3 although before.prn still has no output.
    Drain(std::chrono::milliseconds(500));
    EXPECT_EQ(log_.lines.size(), 3u);
}

// The folder is removed, made again and filled with no Drain in between, so files can land before
// the new folder is watched. Waiting for change events alone could miss them; the five lines show
// that the folder's content is taken up as well.
TEST_F(WatchRuntimeTest, AFolderMadeAgainIsWatchedAgainWithWhatCameAtOnce) {
    Watch();
    std::filesystem::remove_all(root_ / "in");
    std::filesystem::create_directories(root_ / "in");
    for (int i = 0; i < 5; ++i)
        WriteFileBytes(root_ / ("in/r" + std::to_string(i) + ".prn"), kReport);
    DrainUntil(5);
    EXPECT_EQ(log_.lines.size(), 5u);
    EXPECT_TRUE(log_.errors.empty());
}

TEST_F(WatchRuntimeTest, ABurstThatOverflowsTheKernelsQueueIsConvertedWhole) {
    std::ifstream limit("/proc/sys/fs/inotify/max_queued_events");
    // Kept if the file under /proc can't be opened, because a failed stream leaves the variable
    // untouched.
    long queue = 16384;
    limit >> queue;
    if (queue > 100000) GTEST_SKIP() << "the kernel queue is too long to overflow here";
    WatchEnvironment env{ui_, log_, regional_, formats_};
    env.batchInterval = std::chrono::milliseconds(3000);  // the queue fills meanwhile
    env.settleTime = std::chrono::milliseconds(0);
    runtime_ = std::make_unique<WatchRuntime>(list_, handOver_, env);
    WatchEntry& entry = list_.AddWatchEntry(true, root_ / "in", root_ / "out", "*.prn", "", "No",
                                            "6=CSV(Comma delimited)(*.csv)");
    ASSERT_TRUE(runtime_->StartWatchEntry(entry));
    // Must exceed the 3000 ms batch interval, otherwise the files could be written before the
    // folder is open.
    Drain(std::chrono::milliseconds(3500));  // armed
    // One hundred more files than the queue has room for, so 16484 with the fallback of 16384.
    // Each new file causes at least one event, and the long batch interval lets them pile up.
    const long count = queue + 100;
    for (long i = 0; i < count; ++i)
        WriteFileBytes(root_ / ("in/r" + std::to_string(i) + ".prn"), kReport);
    // Counts conversions only. The notice about dropped events is also among the lines, so their
    // plain number would be one or more too high, which is also why DrainUntil isn't used. Its
    // thirty seconds would be short for this many files as well.
    auto converted = [this] {
        return std::count_if(log_.lines.begin(), log_.lines.end(), [](const std::string& line) {
            return line.find("successfully convert") != std::string::npos;
        });
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (converted() < count && std::chrono::steady_clock::now() < end)
        Drain(std::chrono::milliseconds(50));
    Drain(std::chrono::milliseconds(2500));  // the looks through the folder end
    EXPECT_EQ(converted(), count);           // each once, none lost
    // Recovered: a notice, no error.
    EXPECT_TRUE(log_.errors.empty());
    EXPECT_THAT(log_.lines, ::testing::Contains(HasSubstr("dropped change events")));
    long outputs = 0;
    for (const auto& item : std::filesystem::directory_iterator(root_ / "out"))
        outputs += item.is_regular_file();
    EXPECT_EQ(outputs, count);
}

// Runs the same expectation twice, with the folder present at the start and with it appearing
// later. In both, old.prn was last written a day ago and must stay unconverted, while new.prn,
// written right after the start, must convert.
TEST_F(WatchRuntimeTest, ANewWatchConvertsWhatArrivesAfterItsStartButNotWhatWasThere) {
    // A file written at once after the start lands before the folder is first looked
    // through and shares the start's tick of the clock files are stamped with; a folder
    // that comes only after the start (a share mounted later) brings its old files along.
    const auto yesterday = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    for (const bool folderThere : {true, false}) {
        SCOPED_TRACE(folderThere ? "folder there at the start" : "folder made after the start");
        const std::string in = root_ / (folderThere ? "in" : "later");
        std::filesystem::remove_all(root_ / "out");
        std::filesystem::create_directories(root_ / "out");
        // Makes DrainUntil(1) and the size check count this pass alone.
        log_.lines.clear();
        if (folderThere) {
            WriteFileBytes(in + "/old.prn", kReport);
            std::filesystem::last_write_time(in + "/old.prn", yesterday);
        }
        WatchEntry& entry = list_.AddWatchEntry(true, in, root_ / "out", "*.prn", "", "No",
                                                "6=CSV(Comma delimited)(*.csv)");
        ASSERT_TRUE(runtime_->StartWatchEntry(entry));
        if (!folderThere) {
            std::filesystem::create_directories(root_ / "elsewhere");
            WriteFileBytes(root_ / "elsewhere/old.prn", kReport);
            std::filesystem::last_write_time(root_ / "elsewhere/old.prn", yesterday);
            // Renaming the folder brings old.prn in with its modification time unchanged. Writing
            // it in place would have given it a new time, which has to be set back afterwards, and
            // the runtime could see the file in between.
            std::filesystem::rename(root_ / "elsewhere", in);
        }
        WriteFileBytes(in + "/new.prn", kReport);
        DrainUntil(1);
        EXPECT_TRUE(std::filesystem::exists(root_ / "out/new.csv"));
        EXPECT_FALSE(std::filesystem::exists(root_ / "out/old.csv"));
        EXPECT_EQ(log_.lines.size(), 1u);
        // Ends this pass's watch before the next one deletes and remakes "out". The entry itself
        // stays in the list.
        runtime_->StopWatchEntry(entry);
    }
}

TEST_F(WatchRuntimeTest, ACatchUpQueuesOnlyWhatIsDue) {
    // What the monitor asks for after the kernel lost changes: the folder is looked
    // through, and only files not converted as they are now are queued.
    WatchEntry& entry = Watch();
    WriteFileBytes(root_ / "in/a.prn", kReport);
    DrainUntil(1);
    for (int i = 0; i < 3; ++i)
        WriteFileBytes(root_ / ("in/lost" + std::to_string(i) + ".prn"), kReport);
    // The three new files can reach the queue by the watch itself and by either look through the
    // folder. They still add only three lines to the one for a.prn, which is not due again.
    runtime_->CatchUp(entry);
    runtime_->CatchUp(entry);  // twice: each file still converts once
    DrainUntil(4);
    EXPECT_EQ(log_.lines.size(), 4u);
    EXPECT_TRUE(log_.errors.empty());
}

TEST_F(WatchRuntimeTest, AFileIsConvertedOnceItsWritersAreDone) {
    WatchEnvironment env{ui_, log_, regional_, formats_};
    env.batchInterval = std::chrono::milliseconds(100);
    // Must stay longer than the whole append loop: six rounds of 150 ms take about 900 ms, so the
    // file is never quiet for 1500 ms inside it. A shorter settle time or a longer pause would let
    // a conversion start between two lines.
    env.settleTime = std::chrono::milliseconds(1500);
    runtime_ = std::make_unique<WatchRuntime>(list_, handOver_, env);
    Watch();
    // A writer opens, appends a line and closes the file again and again, as a logger
    // does; nobody holds it open in between. It writes again long before the file has
    // been quiet for its settle time, and the runtime turns meanwhile.
    const std::string path = root_ / "in/appended.prn";
    for (int i = 0; i < 6; ++i) {
        std::ofstream(path, std::ios::app) << "line" << i << "  " << i << "\r\n";
        Drain(std::chrono::milliseconds(150));
        EXPECT_TRUE(log_.lines.empty()) << "converted while still written, after line " << i;
    }
    DrainUntil(1);
    // Longer than the settle time, so a second conversion of the unchanged file would have shown
    // itself.
    Drain(std::chrono::milliseconds(2000));
    ASSERT_EQ(log_.lines.size(), 1u);
    std::string expected;
    for (int i = 0; i < 6; ++i)
        expected += "line" + std::to_string(i) + "," + std::to_string(i) + "\r\n";
    EXPECT_EQ(ReadFileBytes(root_ / "out/appended.csv"), expected);
    // Changed after its conversion: converted again.
    std::ofstream(path, std::ios::app) << "line6  6\r\n";
    // The file is read again from its beginning: the new output holds all seven lines, not just
    // the one added.
    DrainUntil(2);
    EXPECT_EQ(log_.lines.size(), 2u);
    EXPECT_EQ(ReadFileBytes(root_ / "out/appended.csv"), expected + "line6,6\r\n");
}

// Each file goes through the queue by hand, with the watch never started. The format fault lies in
// the entry, but it is logged once per file and opens no message box, as a watch may run with
// nobody at the screen.
TEST_F(WatchRuntimeTest, AnUnknownFormatIsAnErrorForEachFile) {
    WatchEntry& entry = list_.AddWatchEntry(true, root_ / "in", root_ / "out", "*.prn", "", "No",
                                            "7=Unknown(*.xyz)");
    for (const char* name : {"a.prn", "b.prn"}) {
        WriteFileBytes(root_ / ("in/" + std::string(name)), kReport);
        runtime_->WatchQueue.push_back({root_ / ("in/" + std::string(name)), entry.Id});
        runtime_->HandleQueuedChange();
    }
    EXPECT_THAT(log_.errors,
                ::testing::ElementsAre(HasSubstr("a.prn! Error Reason is Error, File Format 7="),
                                       HasSubstr("b.prn! Error Reason is Error, File Format 7=")));
    EXPECT_TRUE(ui_.messages.empty());
}

// An entry without a destination gives an error in the log when its change is handled, and nothing
// is converted.
TEST_F(WatchRuntimeTest, AnEmptyRuleIsAnError) {
    WatchEntry& entry = list_.AddWatchEntry(true, root_ / "in", "", "*.prn", "", "No",
                                            "6=CSV(Comma delimited)(*.csv)");
    WriteFileBytes(root_ / "in/a.prn", kReport);
    runtime_->WatchQueue.push_back({root_ / "in/a.prn", entry.Id});
    runtime_->HandleQueuedChange();
    EXPECT_THAT(log_.errors, ::testing::ElementsAre("Error, destination file path is empty!"));
}

}  // namespace
}  // namespace colvanta

namespace colvanta {
namespace {

// ReplaceWatches brings the list in line with the records of a list file. An entry whose record is
// unchanged must go on running, new records become idle entries whose ids are returned, and an
// entry without a record is stopped and removed.
TEST_F(WatchRuntimeTest, ReplacingTheWatchesKeepsWhatIsUnchangedRunning) {
    WatchEntry& kept = Watch();
    // Stored and the record passed in below come from the same RecordOf, so the entry and the file
    // agree and the entry counts as unchanged.
    kept.Stored = RecordOf(kept);
    // Copied, because the second ReplaceWatches removes the entry and `kept` can't be read after
    // it.
    const std::uint64_t keptId = kept.Id;
    std::filesystem::create_directories(root_ / "other");
    const WatchRecord unchanged = RecordOf(kept);
    WatchRecord added = unchanged;
    // Field 1 of a record is the source folder and field 0 the tick, "1" or "0".
    added[1] = root_ / "other";
    WatchRecord unticked = unchanged;
    unticked[0] = "0";
    unticked[1] = root_ / "third";
    const std::vector<std::uint64_t> appended =
        runtime_->ReplaceWatches({added, unchanged, unticked});
    ASSERT_EQ(list_.size(), 3u);
    ASSERT_EQ(appended.size(), 2u);
    // The unchanged watch is the same entry, still watching; the new ones wait idle.
    EXPECT_EQ(list_[0].Id, keptId);
    EXPECT_EQ(list_[0].Status, WatchRuntime::WatchingText());
    EXPECT_EQ(list_.FindById(appended[0])->SourcePath, root_ / "other");
    EXPECT_EQ(list_.FindById(appended[1])->Status, WatchList::IdleText());
    // Nothing of it is this process's change: the file already says it.
    EXPECT_FALSE(list_.Changed());
    // A watch the file no longer holds is stopped and gone.
    runtime_->ReplaceWatches({added});
    ASSERT_EQ(list_.size(), 1u);
    EXPECT_EQ(list_.FindById(keptId), nullptr);
    EXPECT_FALSE(list_.Changed());
}

TEST_F(WatchRuntimeTest, ALookThroughThatFailsForgetsNothingAndIsTriedAgain) {
    // A sub-folder that cannot be read for a while, as on a network share that hiccups.
    bool failing = false;
    Restart([&](WatchEnvironment& env) {
        env.retryPause = std::chrono::milliseconds(300);
        // Replaces opendir so that reading can fail on demand, only for paths containing "/sub/";
        // the watched folder itself stays readable. The return type is spelled out because nullptr
        // and DIR* would otherwise deduce to different types.
        env.openFolder = [&failing](const char* path) -> DIR* {
            if (failing && std::string(path).find("/sub/") != std::string::npos) {
                // Set as a failing opendir would set it, so a caller that reads errno finds a real
                // cause and not a leftover value.
                errno = EIO;
                return nullptr;
            }
            return opendir(path);
        };
    });
    std::filesystem::create_directories(root_ / "in/sub");
    WatchEntry& entry = Watch("", "Yes");
    WriteFileBytes(root_ / "in/sub/a.prn", kReport);
    DrainUntil(1);
    ASSERT_EQ(log_.lines.size(), 1u);
    failing = true;
    // Both calls fail on the same folder, yet one error is expected: a failure that continues is
    // told once.
    runtime_->CatchUp(entry);
    runtime_->CatchUp(entry);
    EXPECT_THAT(log_.errors, ::testing::ElementsAre(HasSubstr("cannot look through all of")));
    // Leaves room for two retries at the 300 ms pause.
    Drain(std::chrono::milliseconds(700));  // tried again, still failing: not told again
    EXPECT_EQ(log_.errors.size(), 1u);
    failing = false;
    DrainUntil(2);
    // One line and one error are logged already, so the DrainUntil(2) above only adds its closing
    // 400 ms. This second gives the retry time to succeed and, if a.prn had been forgotten, to
    // convert it again.
    Drain(std::chrono::milliseconds(1000));
    // Looked through again, and what it converted before is still known: not converted
    // a second time.
    EXPECT_THAT(log_.lines, ::testing::ElementsAre(HasSubstr("successfully convert"),
                                                   HasSubstr("could be looked through again")));
    EXPECT_EQ(log_.errors.size(), 1u);
}

// The writer holds its file for three seconds, while the runtime gives up on a file in use after
// 300 ms and comes back to it later. One blocked file must not hold up the rest of the queue.
TEST_F(WatchRuntimeTest, AFileHeldByItsWriterWaitsWhileOtherFilesConvert) {
    Restart([](WatchEnvironment& env) { env.inUseTimeoutMs = 300; });
    Watch();
    const std::string held = root_ / "in/held.prn";
    // Another program writes the report, then keeps it open for three seconds.
    std::thread writer([held] {
        const std::string command =
            "sh -c 'exec 3>\"" + held + "\"; printf \"Item  Qty\\r\\n\" >&3; sleep 3'";
        (void)!std::system(command.c_str());
    });
    // Gives the shell time to open and fill held.prn, so that it is already in use when other.prn
    // arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    WriteFileBytes(root_ / "in/other.prn", kReport);
    DrainUntil(1);
    // The other file did not wait for the writer; the held one is never read half-written.
    ASSERT_EQ(log_.lines.size(), 1u);
    EXPECT_THAT(log_.lines[0], HasSubstr("other.prn"));
    // The steps so far add up to about two seconds, inside the writer's three, so the file is
    // still held when its missing output is checked.
    Drain(std::chrono::milliseconds(1000));
    EXPECT_FALSE(std::filesystem::exists(root_ / "out/held.csv"));
    EXPECT_THAT(log_.warnings, ::testing::ElementsAre(HasSubstr("still being written")));
    writer.join();
    DrainUntil(2);
    EXPECT_EQ(log_.lines.size(), 2u);
    EXPECT_EQ(ReadFileBytes(root_ / "out/held.csv"), "Item,Qty\r\n");
    // The held file is found busy more than once in these seconds, but the warning must not be
    // repeated.
    EXPECT_EQ(log_.warnings.size(), 1u);
}

TEST_F(WatchRuntimeTest, FailuresOutsideTheReportAreTriedAgainAndAtTheNextStart) {
    const std::string memory = root_ / "memory.db";
    // Each call builds a new runtime over the same memory file, so the second one knows what the
    // first had converted and what had failed.
    auto start = [&] {
        Restart([&](WatchEnvironment& env) {
            env.retryPause = std::chrono::milliseconds(200);
            env.memoryFile = memory;
        });
    };
    start();
    // The destination folder cannot be made at first: a file is in its way.
    WriteFileBytes(root_ / "later", "");
    WatchEntry& entry = list_.AddWatchEntry(true, root_ / "in", root_ / "later", "*.prn", "", "No",
                                            "6=CSV(Comma delimited)(*.csv)");
    ASSERT_TRUE(runtime_->StartWatchEntry(entry));
    Drain(std::chrono::milliseconds(250));
    WriteFileBytes(root_ / "in/a.prn", kReport);
    // Several retry pauses of 200 ms. The number of attempts isn't fixed, so the checks below ask
    // whether a message occurs and not how often.
    Drain(std::chrono::milliseconds(1500));
    EXPECT_THAT(log_.errors, ::testing::Contains(HasSubstr("directory do not exist")));
    EXPECT_THAT(log_.lines, ::testing::Contains(HasSubstr("is tried again in")));
    std::filesystem::remove(root_ / "later");
    // Removing the blocking file is enough: the waiting retry makes the folder and writes the
    // output, with no new change to a.prn.
    WaitFor(root_ / "later/a.csv");
    EXPECT_EQ(ReadFileBytes(root_ / "later/a.csv"), "Item,Qty\r\nApple,12\r\n");
    // Refused for what it holds: final, told once.
    WriteFileBytes(root_ / "in/empty.prn", "");
    Drain(std::chrono::milliseconds(1500));
    EXPECT_EQ(std::count_if(log_.errors.begin(), log_.errors.end(),
                            [](const std::string& e) { return e.find("is empty") != e.npos; }),
              1);
    // Failed when the program stopped: tried again at the next start.
    WriteFileBytes(root_ / "in/b.prn", kReport);
    // Nothing drains between writing b.prn and blocking the folder again, so b.prn meets the
    // obstacle when its turn comes. This also deletes a.csv, which the last check relies on.
    std::filesystem::remove_all(root_ / "later");
    WriteFileBytes(root_ / "later", "");
    Drain(std::chrono::milliseconds(600));
    runtime_.reset();
    std::filesystem::remove(root_ / "later");
    start();
    ASSERT_TRUE(runtime_->StartWatchEntry(entry));
    WaitFor(root_ / "later/b.csv");
    EXPECT_TRUE(std::filesystem::exists(root_ / "later/b.csv"));
    // a.csv is gone, but the memory holds a.prn as converted, and a missing output alone is no
    // reason to convert it again.
    EXPECT_FALSE(std::filesystem::exists(root_ / "later/a.csv"));  // converted before: not again
}

TEST_F(WatchRuntimeTest, WithoutItsMemoryAWatchConvertsWhatHasNoOutputAsNewAsItself) {
    const std::string memory = root_ / "memory.db";
    enum class Loss { Deleted, Damaged, AFolderInItsPlace };
    struct Case {
        const char* name;
        Loss loss;
        const char* told;
    };
    const Case cases[] = {
        {"deleted", Loss::Deleted, "was missing"},
        {"damaged", Loss::Damaged, "was damaged"},
        {"cannot be opened", Loss::AFolderInItsPlace, "cannot open the memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(root_ / "in");
        std::filesystem::remove_all(root_ / "out");
        // remove_all and not remove, because the last case leaves a folder with content allowed in
        // this place.
        std::filesystem::remove_all(memory);
        std::filesystem::create_directories(root_ / "in");
        std::filesystem::create_directories(root_ / "out");
        log_ = RecordingLog();
        auto start = [&] { Restart([&](WatchEnvironment& env) { env.memoryFile = memory; }); };
        start();
        // A watch the list file held, which ran before.
        WatchEntry& entry = list_.AddStoredRecord(
            {"1", root_ / "in", root_ / "out", "*.prn", "No", "6=CSV(Comma delimited)(*.csv)", ""});
        ASSERT_TRUE(runtime_->StartWatchEntry(entry));
        Drain(std::chrono::milliseconds(250));
        WriteFileBytes(root_ / "in/a.prn", kReport);
        DrainUntil(1);
        ASSERT_EQ(log_.lines.size(), 1u);
        // The runtime must be gone before the memory is deleted or replaced, so that nothing holds
        // the file or writes it again.
        runtime_.reset();
        log_ = RecordingLog();
        WriteFileBytes(root_ / "in/b.prn", kReport);  // came while the service was down
        std::filesystem::remove(memory);
        // The side files go with the main one, or part of the old memory could remain. Removing a
        // name that doesn't exist is no error.
        for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(memory + suffix);
        if (c.loss == Loss::Damaged) WriteFileBytes(memory, std::string(8192, 'x'));
        if (c.loss == Loss::AFolderInItsPlace) std::filesystem::create_directories(memory);
        start();
        ASSERT_TRUE(runtime_->StartWatchEntry(entry));
        DrainUntil(1);
        EXPECT_THAT(log_.lines, ::testing::ElementsAre(HasSubstr("b.prn")));
        EXPECT_TRUE(std::filesystem::exists(root_ / "out/b.csv"));
        const std::vector<std::string> told = c.loss == Loss::Deleted ? log_.warnings : log_.errors;
        EXPECT_THAT(told, ::testing::ElementsAre(HasSubstr(c.told)));
        // What cannot be opened is never deleted.
        if (c.loss == Loss::AFolderInItsPlace) {
            EXPECT_TRUE(std::filesystem::is_directory(memory));
        }
        runtime_.reset();
        // Leaves the list empty for the next case, whose entry would otherwise stand beside this
        // one. The runtime that watched the entry is already gone.
        list_.Remove(0);
    }
}

// Two runtimes with separate lists, logs and queues share the folder and the memory file. Both see
// each new file, so the shared memory has to settle which of them converts it.
TEST_F(WatchRuntimeTest, TwoConvertersOfOneFolderConvertEachFileOnce) {
    // The window's watches beside the service's, over one settings folder.
    const std::string memory = root_ / "memory.db";
    Restart([&](WatchEnvironment& env) { env.memoryFile = memory; });
    RecordingLog otherLog;
    QueuedHandOver otherHandOver;
    WatchList otherList;
    WatchEnvironment env{ui_, otherLog, regional_, formats_};
    env.batchInterval = std::chrono::milliseconds(100);
    env.settleTime = std::chrono::milliseconds(0);
    env.memoryFile = memory;
    auto other = std::make_unique<WatchRuntime>(otherList, otherHandOver, env);
    for (WatchList* list : {&list_, &otherList}) {
        list->AddStoredRecord(
            {"1", root_ / "in", root_ / "out", "*.*", "No", "6=CSV(Comma delimited)(*.csv)", ""});
    }
    ASSERT_TRUE(runtime_->StartWatchEntry(list_[0]));
    ASSERT_TRUE(other->StartWatchEntry(otherList[0]));
    // Serves both runtimes in turn on this one thread. Drain does the waiting for the fixture's;
    // the other's work is only picked up if already there. The handling loop is the same as in
    // Drain.
    auto drainBoth = [&](std::chrono::milliseconds duration) {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) {
            Drain(std::chrono::milliseconds(5));
            otherHandOver.RunPending();
            while (!other->HandleQueuedChange()) otherHandOver.RunPending();
        }
    };
    drainBoth(std::chrono::milliseconds(300));
    constexpr int kFiles = 40;
    for (int i = 0; i < kFiles; ++i)
        WriteFileBytes(root_ / ("in/r" + std::to_string(i) + ".prn"), kReport);
    // Adds up both logs, because it is open which runtime takes which file; only the sum of 40 is
    // fixed.
    auto converted = [&] {
        std::size_t count = 0;
        for (const auto* lines : {&log_.lines, &otherLog.lines}) {
            count += static_cast<std::size_t>(
                std::count_if(lines->begin(), lines->end(), [](const std::string& line) {
                    return line.find("successfully convert") != std::string::npos;
                }));
        }
        return count;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (converted() < kFiles && std::chrono::steady_clock::now() < end)
        drainBoth(std::chrono::milliseconds(50));
    // Time in which the runtime that came second to a file could still convert it. A sum above 40
    // would show it.
    drainBoth(std::chrono::milliseconds(2500));
    EXPECT_EQ(converted(), static_cast<std::size_t>(kFiles));
    EXPECT_TRUE(log_.errors.empty());
    EXPECT_TRUE(otherLog.errors.empty());
    // The same order as in the fixture's destructor: the runtime first, then its hand-over.
    other.reset();
    otherHandOver.Close();
}

}  // namespace
}  // namespace colvanta
