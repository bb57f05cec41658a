#pragma once

#include "batch/file_conversion.h"
#include "common/conversion_log.h"
#include "common/date_time_format.h"
#include "common/regional_settings.h"
#include "common/user_interface.h"
#include "engine/column_detection.h"
#include "engine/format_table.h"
#include "watch/conversion_memory.h"
#include "watch/file_system_watcher.h"
#include "watch/main_thread_hand_over.h"
#include "watch/own_outputs.h"
#include "watch/watch_list.h"

#include <dirent.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace colvanta {

// A queued change: the file and the Id of the watch entry whose monitor reported it.
// Traced as TWatchResultNode.
struct QueuedChange {
    std::string path;
    std::uint64_t entry = 0;
    bool changed = false;  // written to, not added or renamed into the folder
    // The file as last looked at, and when: it is converted once it stayed so for the
    // settle time.
    FileState seen = {};
    std::chrono::steady_clock::time_point seenAt = {};
    // When another program was first seen writing it, and whether that was told (once it
    // wrote for longer than the longest wait).
    std::chrono::steady_clock::time_point busySince = {};
    bool toldBusy = false;
    bool waitsForWriter = false;  // the one node of its file that waits for the writer
    // A try again after a failure outside the report: due whatever the memory says.
    bool retry = false;
};

// What the runtime reads and whom it tells, besides the watch list.
struct WatchEnvironment {
    UserInterface& ui;
    ConversionLog& log;
    const RegionalSettings& regional;
    const FormatTable& formats;
    std::function<bool()> deleteSourceAfterConversion = [] { return false; };
    std::function<bool()> plainNumbers = [] { return false; };
    std::function<ColumnDetection()> detection = [] { return ColumnDetection::Auto; };
    std::function<LocalTime()> clock = LocalTime::Now;
    // Called when an entry's Status changes (the window's tray feedback).
    std::function<void(WatchEntry&)> statusChanged = [](WatchEntry&) {};
    // Called for each watched file that could not be converted, with the reason (the
    // window's desktop notification); not for files passed over.
    std::function<void(const std::string& file, const std::string& reason)> conversionFailed =
        [](const std::string&, const std::string&) {};
    // How long a writer may hold a file before that is told; the file waits for it
    // however long it takes.
    long inUseTimeoutMs = 300000;
    std::chrono::milliseconds batchInterval{1000};
    // Asked to end (SIGTERM, SIGINT): a look through a folder gives up at once.
    std::function<bool()> stopRequested = [] { return false; };
    // The folder of the report layouts; none when empty.
    std::string layoutsFolder = {};
    // The SQLite file of what the watches converted; empty: kept in memory only.
    std::string memoryFile = {};
    // How long a file's size and time must stay as they are before it is converted, so
    // that a writer that closes and opens it again is not read halfway.
    std::chrono::milliseconds settleTime{2000};
    // How often the folders of watches on network file systems are looked through.
    std::chrono::milliseconds pollInterval{5000};
    bool pollEveryFolder = false;  // as if every folder were on a network file system
    // The first pause before a file that failed for a reason outside the report is tried
    // again; it doubles with each failure, up to an hour.
    std::chrono::milliseconds retryPause{30000};
    // Runs one conversion (the window: on a thread of its own while the window takes its
    // events, as a manual run's files); unset: here.
    std::function<std::string(const BatchEnvironment::Conversion&)> runConversion = {};
    // How a folder is opened to be looked through (a test makes one fail as a network
    // share does).
    std::function<DIR*(const char*)> openFolder = opendir;
};

// Runs the watches of the list: one monitor per running entry, the changes they report
// queued in arrival order, and the queue drained one file per idle call, each file
// converted as a manual run converts it.
class WatchRuntime {
  public:
    WatchRuntime(WatchList& list, MainThreadHandOver& handOver, WatchEnvironment environment);
    ~WatchRuntime();

    static std::string WatchingText();
    static std::string ConvertingText();
    // The status of a watch whose folder cannot be watched (the log says why).
    static std::string CannotWatchText();

    // Starts every checked entry that is not running (the Start Watch button's handler,
    // traced as ToolButtonStartWatchClick).
    void StartCheckedWatches();
    bool StartWatchEntry(WatchEntry& entry);
    // Stops the checked entries at `rows` (those selected in the view) that are not idle.
    void StopSelectedWatches(const std::vector<std::size_t>& rows);
    void StopAllWatches();
    // Makes the list hold `records`, "watcher.ini" as read again: a watch whose record is
    // unchanged goes on as it is; one gone or changed is stopped and removed; the new
    // records are appended, idle (their watches start as any others). Returns the Ids of
    // the entries appended.
    std::vector<std::uint64_t> ReplaceWatches(const std::vector<WatchRecord>& records);
    // Releases an entry's monitor, if any, and sets it idle (before the entry is deleted).
    void StopWatchEntry(WatchEntry& entry);

    void FileSystemWatcherChange(std::uint64_t entry, FileOperation operation,
                                 const std::string& newFileName);
    // Handles at most one queued change; true ("done") when no change is ready now. The
    // window calls it while idle (traced as ApplicationIdle), the service in its loop.
    bool HandleQueuedChange();
    // The settle time and the network poll interval from the settings; watches started
    // afterwards use them.
    void SetTimings(std::chrono::milliseconds settleTime, std::chrono::milliseconds pollInterval) {
        env_.settleTime = settleTime;
        env_.pollInterval = pollInterval;
    }
    // Whether a watched file converts now: the window's events run meanwhile, and the
    // idle handler must not come back in.
    bool Converting() const { return converting_; }
    void RunConversionsWith(
        std::function<std::string(const BatchEnvironment::Conversion&)> runner) {
        env_.runConversion = std::move(runner);
    }
    // Whether work waits for a time (files settling, writers, tries again, folders to
    // look through again): the idle handler is wanted again later.
    bool HasSettlingFiles() const {
        return !settling_.empty() || !listingRetries_.empty() || !lossLooks_.empty();
    }
    void HandleWatchEvent(const QueuedChange& node);
    // Converts one file of a watch, into `destination` when the caller resolved it already.
    ConversionResult ConvertWatchedFile(const std::string& path, WatchEntry& entry,
                                        const std::string* destination = nullptr);
    // Queues every file of a watch's folder that is due: not converted by it yet, or
    // changed since. At the first look of a watch whose folder came after its start,
    // what the folder brought is only noted. Returns the paths queued.
    std::vector<std::string> CatchUp(WatchEntry& entry);
    // The kernel dropped change events of a watch: its folder is looked through again and
    // again, until a look finds nothing the one before it did not.
    void LookThroughAfterLoss(WatchEntry& entry);

    std::deque<QueuedChange> WatchQueue;

  private:
    void SetStatus(WatchEntry& entry, const std::string& status);
    // A watch's first start: notes what its folder holds, as not its own to convert.
    void NoteWhatWasThere(const WatchEntry& entry);
    // Whether the file, as it is `now`, stayed as the node last saw it for the settle
    // time; otherwise the node waits in settling_ and false is returned.
    bool Settled(const QueuedChange& node, const FileState& now);
    // Another program writes the file: it waits in settling_ and is looked at again.
    void WaitForWriter(QueuedChange node);
    // What the conversion of a file left to do: remember it, or try it again later.
    void Settle(const QueuedChange& node, const std::string& key, const FileState& state,
                ConversionResult result);
    // A watch whose memory of earlier runs is lost: what in its folder has no output as
    // new as itself is due; the rest counts as converted.
    void QueueWhatHasNoOutput(const WatchEntry& entry, const std::vector<FileState>& files,
                              std::vector<FileState>& converted);
    // Where a file of the watch is written; empty when that cannot be told.
    std::string DestinationOf(const std::string& path, const WatchEntry& entry);
    // A look through a watch's folder that did not see everything: told once, and tried
    // again after a pause that grows.
    void ListingFailed(const WatchEntry& entry, const std::string& problem);
    void ListingSucceeded(const WatchEntry& entry);
    // Looks again through the folders whose pause is over; whether one was due.
    bool RetryDueListing();
    // A line of the day's log that reports no conversion, with the time.
    void Notice(const std::string& text);

    WatchList& list_;
    MainThreadHandOver& handOver_;
    WatchEnvironment env_;
    std::map<std::uint64_t, std::unique_ptr<FolderWatcher>> monitors_;
    // When each new watch whose folder could not be looked through at its start was
    // started (nanoseconds of the kernel's coarse real-time clock, which file times come
    // from): what its folder held before is not its own.
    std::map<std::uint64_t, std::int64_t> startedNs_;
    OwnOutputs ownOutputs_;
    ConversionMemory& Memory();
    std::unique_ptr<ConversionMemory> memory_;
    std::multimap<std::chrono::steady_clock::time_point, QueuedChange> settling_;  // by when due
    // Files of a watch that failed for a reason outside the report: how often in a row.
    std::map<std::pair<std::uint64_t, std::string>, int> failures_;
    struct ListingRetry {
        std::chrono::steady_clock::time_point due;
        std::chrono::milliseconds pause;
    };
    std::map<std::uint64_t, ListingRetry> listingRetries_;  // by watch
    struct LossLook {
        std::chrono::steady_clock::time_point due;
        std::set<std::string> queued;  // what the look before queued
    };
    std::map<std::uint64_t, LossLook> lossLooks_;  // by watch
    bool toldLostMemory_ = false;
    bool converting_ = false;
    // Files whose writer a node waits for (by watch and path): other reports of them
    // meanwhile are that node's to handle.
    std::set<std::pair<std::uint64_t, std::string>> waitingForWriter_;
    std::set<std::string> toldSkipped_;  // paths said to be skipped, each once
};

}  // namespace colvanta
