#include "watch/watch_runtime.h"

#include "watch/change_rules.h"
#include "watch/file_claim.h"

#include "batch/destination_rule.h"
#include "batch/source_readiness.h"
#include "batch/wildcard_mask.h"
#include "common/file_in_use.h"
#include "common/path_helpers.h"
#include "common/translate.h"
#include "engine/format_table.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <exception>
#include <optional>

namespace colvanta {
namespace {

std::string CurrentDirectory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

// What names a watch in the memory: a watch edited into another is a new one.
std::string WatchKey(const WatchEntry& entry) {
    return entry.SourcePath + "\n" + entry.FilterColumn + "\n" + entry.SubFolderText + "\n" +
           entry.DestinationRule + "\n" + entry.FormatName;
}

// What a look through a watch's folder found.
struct FolderListing {
    std::vector<FileState> files;  // the regular files that pass the filter
    bool opened = false;           // the watched folder itself could be read
    bool stopped = false;          // the program is ending: the look was cut short
    std::string problem;           // the first folder or entry that could not be read
    // Folders whose paths are longer than the system opens: nothing in them can be read.
    std::vector<std::string> tooLong;
    bool Complete() const { return opened && !stopped && problem.empty(); }
};

std::string ReadProblem(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

// The regular files of a watch's folder that pass its filter, without following links,
// and whatever kept a part of it from being read.
FolderListing ListFolder(const std::string& root, bool subTree, const std::string& filters,
                         const std::function<bool()>& stop,
                         const std::function<DIR*(const char*)>& openFolder) {
    FolderListing listing;
    std::vector<std::string> pending{root};
    while (!pending.empty()) {
        if (stop()) {
            listing.stopped = true;
            break;
        }
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        DIR* dir = openFolder(folder.c_str());
        if (!dir) {
            if (errno == ENAMETOOLONG) {
                listing.tooLong.push_back(folder);
            } else if (folder != root && errno == ENOENT) {
                // Removed since its parent was read: nothing of it is left to see.
            } else if (folder != root && listing.problem.empty()) {
                listing.problem = ReadProblem(folder, errno);
            }
            continue;
        }
        if (folder == root) listing.opened = true;
        for (;;) {
            errno = 0;
            const dirent* item = readdir(dir);
            if (!item) {
                if (errno != 0 && listing.problem.empty())
                    listing.problem = ReadProblem(folder, errno);
                break;
            }
            const std::string name = item->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = folder + name;
            struct stat st {};
            if (lstat(path.c_str(), &st) != 0) {
                if (errno == ENAMETOOLONG) {
                    listing.tooLong.push_back(folder);
                    break;
                }
                if (errno != ENOENT && listing.problem.empty())
                    listing.problem = ReadProblem(path, errno);
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                if (subTree) pending.push_back(path + "/");
            } else if (S_ISREG(st.st_mode) && PassesFileFilter(name, filters)) {
                FileState state;
                if (ReadFileState(path, state)) listing.files.push_back(state);
            }
        }
        closedir(dir);
    }
    return listing;
}

FolderListing ListWatchedFolder(const WatchEntry& entry, const WatchEnvironment& env) {
    return ListFolder(
        WithTrailingSlash(entry.SourcePath), entry.SubFolderText == WatchList::YesText(),
        WatchList::FileFilterOf(entry.FilterColumn), env.stopRequested, env.openFolder);
}

// A pause that doubles from `first` with each of `count` failures in a row, up to `most`.
std::chrono::milliseconds GrowingPause(int count, std::chrono::milliseconds first,
                                       std::chrono::milliseconds most) {
    std::chrono::milliseconds pause = first;
    for (int i = 1; i < count && pause < most; ++i) pause *= 2;
    return std::min(pause, most);
}

// The least pause between two looks through a folder whose change events were dropped:
// files that were still arriving are in it by then.
constexpr std::chrono::milliseconds kLookAgain{1000};

// How long a file another program claimed waits before it is looked at again.
constexpr std::chrono::milliseconds kClaimedPause{1000};

// Now on the kernel's coarse real-time clock, the one it stamps files with.
std::int64_t CoarseNowNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

WatchRuntime::WatchRuntime(WatchList& list, MainThreadHandOver& handOver,
                           WatchEnvironment environment)
    : list_(list), handOver_(handOver), env_(std::move(environment)) {}

ConversionMemory& WatchRuntime::Memory() {
    // Opened when a watch first needs it: a command-line run that watches nothing never
    // touches the database.
    if (!memory_) {
        memory_ = std::make_unique<ConversionMemory>(
            env_.memoryFile, [this](const std::string& message) { env_.log.AddErrorLog(message); });
    }
    return *memory_;
}

WatchRuntime::~WatchRuntime() {
    StopAllWatches();
}

std::string WatchRuntime::WatchingText() {
    return N_("watching");
}

std::string WatchRuntime::ConvertingText() {
    return N_("converting");
}

std::string WatchRuntime::CannotWatchText() {
    return N_("cannot watch");
}

void WatchRuntime::SetStatus(WatchEntry& entry, const std::string& status) {
    entry.Status = status;
    env_.statusChanged(entry);
}

void WatchRuntime::StartCheckedWatches() {
    for (std::size_t i = 0; i < list_.size(); ++i) StartWatchEntry(list_[i]);
}

bool WatchRuntime::StartWatchEntry(WatchEntry& entry) {
    if (!entry.Checked || monitors_.count(entry.Id)) return false;
    auto monitor = std::make_unique<FolderWatcher>(handOver_);
    monitor->BatchInterval = env_.batchInterval;
    monitor->PollInterval = env_.pollInterval;
    monitor->AlwaysPoll = env_.pollEveryFolder;
    monitor->SetWatchedDir(entry.SourcePath);
    // Writes too: a file that changes after its conversion is converted again.
    monitor->SetNotifyFilters(kFileNameChange | kWriteChange);
    const std::uint64_t id = entry.Id;
    monitor->SetOnChange(
        [this, id](FolderWatcher&, FileOperation operation, const std::string& newName,
                   const std::string&) { FileSystemWatcherChange(id, operation, newName); });
    monitor->OnProblem = [this](const std::string& message) { env_.log.AddErrorLog(message); };
    monitor->OnRescanNeeded = [this, id](bool lostChanges) {
        WatchEntry* watched = list_.FindById(id);
        if (!watched) return;
        if (watched->Status == CannotWatchText()) SetStatus(*watched, WatchingText());
        if (lostChanges) {
            LookThroughAfterLoss(*watched);
        } else {
            CatchUp(*watched);
        }
    };
    monitor->OnCannotWatch = [this, id](const std::string&) {
        if (WatchEntry* watched = list_.FindById(id)) SetStatus(*watched, CannotWatchText());
    };
    monitor->SetFileFilters(WatchList::FileFilterOf(entry.FilterColumn));
    monitor->SetWatchSubTree(entry.SubFolderText == WatchList::YesText());
    FolderWatcher& started = *monitor;
    monitors_[id] = std::move(monitor);
    NoteWhatWasThere(entry);
    started.SetActive(true);
    SetStatus(entry, WatchingText());
    return true;
}

void WatchRuntime::StopWatchEntry(WatchEntry& entry) {
    if (auto monitor = monitors_.find(entry.Id); monitor != monitors_.end()) {
        monitor->second->SetActive(false);
        monitors_.erase(monitor);
        startedNs_.erase(entry.Id);
    }
    SetStatus(entry, WatchList::IdleText());
}

void WatchRuntime::StopSelectedWatches(const std::vector<std::size_t>& rows) {
    for (const std::size_t row : rows) {
        if (row >= list_.size()) continue;
        WatchEntry& entry = list_[row];
        if (entry.Checked && entry.Status != WatchList::IdleText()) StopWatchEntry(entry);
    }
}

void WatchRuntime::StopAllWatches() {
    for (std::size_t i = 0; i < list_.size(); ++i) {
        if (list_[i].Status != WatchList::IdleText()) StopWatchEntry(list_[i]);
    }
    for (auto& [id, monitor] : monitors_) monitor->SetActive(false);  // entries deleted meanwhile
    monitors_.clear();
    startedNs_.clear();
}

std::vector<std::uint64_t> WatchRuntime::ReplaceWatches(const std::vector<WatchRecord>& records) {
    std::vector<WatchRecord> left = records;
    for (std::size_t i = list_.size(); i-- > 0;) {
        WatchEntry& entry = list_[i];
        const WatchRecord record = entry.Stored.value_or(RecordOf(entry));
        const auto same = std::find(left.begin(), left.end(), record);
        if (same != left.end()) {
            left.erase(same);
            continue;
        }
        StopWatchEntry(entry);
        // Its queued files belong to a watch that is gone.
        const std::uint64_t id = entry.Id;
        std::erase_if(WatchQueue, [id](const QueuedChange& node) { return node.entry == id; });
        list_.Forget(i);
    }
    std::vector<std::uint64_t> added;
    for (const WatchRecord& record : left) added.push_back(list_.AddStoredRecord(record).Id);
    return added;
}

void WatchRuntime::NoteWhatWasThere(const WatchEntry& entry) {
    try {
        const std::string key = WatchKey(entry);
        if (Memory().Knows(key)) return;
        // Before the folder is watched: whatever is not in it now came for the watch,
        // however close to the start, and is converted by its first look or its event.
        const FolderListing listing = ListWatchedFolder(entry, env_);
        if (listing.opened) {
            std::vector<FileState> found;
            if (entry.FromFile && Memory().earlier() != ConversionMemory::Earlier::Kept) {
                QueueWhatHasNoOutput(entry, listing.files, found);
            } else {
                found = listing.files;
            }
            Memory().RememberAsFound(key, found);
            return;
        }
    } catch (const std::exception& e) {
        env_.log.AddErrorLog(FormatTranslated("Error, reason is %s", std::string(e.what())));
    }
    // A folder that is not there yet (a share not mounted): its first look goes by the
    // files' times instead.
    startedNs_[entry.Id] = CoarseNowNs();
}

std::string WatchRuntime::DestinationOf(const std::string& path, const WatchEntry& entry) {
    const TFormatNode* format = FormatByDisplayLine(env_.formats, entry.FormatName);
    if (!format || entry.DestinationRule.empty()) return {};
    const DestinationContext context{env_.regional, env_.clock(), CurrentDirectory(), env_.ui};
    return ResolveDestination(path, entry.DestinationRule, format->Extension, entry.SourcePath,
                              context);
}

void WatchRuntime::QueueWhatHasNoOutput(const WatchEntry& entry,
                                        const std::vector<FileState>& files,
                                        std::vector<FileState>& converted) {
    if (!toldLostMemory_ && Memory().earlier() == ConversionMemory::Earlier::Missing) {
        // A damaged or unreadable memory told why already.
        env_.log.AddWarningLog(FormatTranslated(
            "The memory of what the watches converted, %s, was missing: it was made again, and "
            "reports whose output is missing or older than the report are converted",
            Memory().path()));
    }
    toldLostMemory_ = true;
    for (const FileState& file : files) {
        std::string output;
        try {
            output = DestinationOf(file.path, entry);
        } catch (const std::exception&) {
            // Its conversion says why.
        }
        FileState written;
        struct stat st {};
        const bool current = !output.empty() && stat(output.c_str(), &st) == 0 &&
                             ReadFileState(output, written) &&
                             written.modifiedNs >= file.modifiedNs;
        if (current) {
            converted.push_back(file);
        } else {
            WatchQueue.push_back(
                {file.path, entry.Id, false, file, std::chrono::steady_clock::now()});
        }
    }
}

void WatchRuntime::ListingFailed(const WatchEntry& entry, const std::string& problem) {
    const auto now = std::chrono::steady_clock::now();
    const auto retry = listingRetries_.find(entry.Id);
    if (retry == listingRetries_.end()) {
        env_.log.AddErrorLog(FormatTranslated(
            "Error, cannot look through all of %s (%s): what its watch converted is kept, and "
            "the folder is looked through again later",
            entry.SourcePath, problem));
        listingRetries_[entry.Id] = {now + env_.retryPause, env_.retryPause};
        return;
    }
    constexpr std::chrono::milliseconds kLongestPause{300000};
    retry->second.pause = std::min(retry->second.pause * 2, kLongestPause);
    retry->second.due = now + retry->second.pause;
}

void WatchRuntime::ListingSucceeded(const WatchEntry& entry) {
    if (listingRetries_.erase(entry.Id) == 0) return;
    Notice(FormatTranslated("%s could be looked through again", entry.SourcePath));
}

void WatchRuntime::LookThroughAfterLoss(WatchEntry& entry) {
    const std::vector<std::string> queued = CatchUp(entry);
    const auto again =
        std::chrono::steady_clock::now() + std::max(env_.batchInterval * 2, kLookAgain);
    auto look = lossLooks_.find(entry.Id);
    if (look == lossLooks_.end()) {
        lossLooks_[entry.Id] = {again, {queued.begin(), queued.end()}};
        return;
    }
    // Files that were still arriving when the look before ran, their events dropped too.
    const bool news = std::any_of(queued.begin(), queued.end(), [&](const std::string& path) {
        return !look->second.queued.count(path);
    });
    if (news) {
        look->second = {again, {queued.begin(), queued.end()}};
        return;
    }
    lossLooks_.erase(look);
    Notice(FormatTranslated(
        "The system dropped change events for %s; the folder was looked through again",
        entry.SourcePath));
}

void WatchRuntime::Notice(const std::string& text) {
    env_.log.AddResultLog(FormatDateTime("hh:nn:ss", env_.clock(), env_.regional) + "        " +
                          text);
}

namespace {

// Takes the first look in `looks` (by watch) whose time came: its watch's entry is handed
// to `look`, or, when the watch is gone or stopped, the look is dropped. Whether one came.
template <typename Looks, typename Look>
bool TakeDueLook(Looks& looks, std::chrono::steady_clock::time_point now, WatchList& list,
                 const std::function<bool(std::uint64_t)>& running, Look look) {
    for (auto due = looks.begin(); due != looks.end(); ++due) {
        if (due->second.due > now) continue;
        WatchEntry* entry = list.FindById(due->first);
        if (!entry || !running(due->first)) {
            looks.erase(due);
        } else {
            look(*entry);
        }
        return true;
    }
    return false;
}

}  // namespace

bool WatchRuntime::RetryDueListing() {
    const auto now = std::chrono::steady_clock::now();
    const std::function<bool(std::uint64_t)> running = [this](std::uint64_t id) {
        return monitors_.count(id) > 0;
    };
    return TakeDueLook(lossLooks_, now, list_, running,
                       [this](WatchEntry& entry) { LookThroughAfterLoss(entry); }) ||
           TakeDueLook(listingRetries_, now, list_, running,
                       [this](WatchEntry& entry) { CatchUp(entry); });
}

std::vector<std::string> WatchRuntime::CatchUp(WatchEntry& entry) {
    std::vector<std::string> queued;
    const std::string key = WatchKey(entry);
    const FolderListing listing = ListWatchedFolder(entry, env_);
    if (listing.stopped) return queued;
    for (const std::string& folder : listing.tooLong) {
        if (toldSkipped_.insert(folder).second) {
            env_.log.AddErrorLog(FormatTranslated(
                "Skipped the folder %s: its path is longer than the system can open", folder));
        }
    }
    try {
        if (!Memory().Knows(key)) {
            // A new watch whose folder came after its start: what the folder brought is not
            // its own, but a file stamped from the start on arrived for it (one written in
            // the start's own tick, just before it, too: better converted once than lost).
            const auto started = startedNs_.find(entry.Id);
            std::vector<FileState> found;
            for (const FileState& file : listing.files) {
                if (started != startedNs_.end() && file.modifiedNs >= started->second) {
                    queued.push_back(file.path);
                    WatchQueue.push_back(
                        {file.path, entry.Id, false, file, std::chrono::steady_clock::now()});
                } else {
                    found.push_back(file);
                }
            }
            if (listing.opened) Memory().RememberAsFound(key, found);
            return queued;
        }
        std::vector<std::string> present;
        for (const FileState& file : listing.files) {
            present.push_back(file.path);
            if (Memory().IsDue(key, file, false)) {
                queued.push_back(file.path);
                WatchQueue.push_back(
                    {file.path, entry.Id, false, file, std::chrono::steady_clock::now()});
            }
        }
        if (!listing.Complete()) {
            // What it did not see may still be there: nothing is forgotten for it.
            if (listing.opened) ListingFailed(entry, listing.problem);
            return queued;
        }
        ListingSucceeded(entry);
        std::sort(present.begin(), present.end());
        Memory().ForgetAllBut(key, present);
    } catch (const std::exception& e) {
        env_.log.AddErrorLog(FormatTranslated("Error, reason is %s", std::string(e.what())));
    }
    return queued;
}

bool WatchRuntime::Settled(const QueuedChange& node, const FileState& now) {
    if (env_.settleTime.count() <= 0) return true;
    const auto time = std::chrono::steady_clock::now();
    QueuedChange waiting = node;
    if (now.size != node.seen.size || now.modifiedNs != node.seen.modifiedNs) {
        waiting.seen = now;  // changed since it was looked at: the settle time starts again
        waiting.seenAt = time;
    } else if (time - node.seenAt >= env_.settleTime) {
        return true;
    }
    settling_.emplace(waiting.seenAt + env_.settleTime, std::move(waiting));
    return false;
}

void WatchRuntime::FileSystemWatcherChange(std::uint64_t entry, FileOperation operation,
                                           const std::string& newFileName) {
    // Claims and temporaries come and go with every conversion: nothing to remember.
    if (IsTemporaryName(newFileName)) return;
    if (operation == FileOperation::Removed) {
        // Its memory goes with it, so that the memory stays the size of the folder.
        if (const WatchEntry* watched = list_.FindById(entry)) {
            try {
                Memory().Forget(WatchKey(*watched), newFileName);
            } catch (const std::exception&) {
            }
        }
        return;
    }
    // The report of an output a watch just wrote: checked now, while it is fresh.
    if (ownOutputs_.IsOwn(newFileName)) return;
    QueuedChange node{newFileName, entry, operation == FileOperation::Modified};
    ReadFileState(newFileName, node.seen);
    node.seenAt = std::chrono::steady_clock::now();
    WatchQueue.push_back(std::move(node));
}

bool WatchRuntime::HandleQueuedChange() {
    if (converting_) return true;  // called again from the events a conversion lets run
    QueuedChange node;
    if (!settling_.empty() && settling_.begin()->first <= std::chrono::steady_clock::now()) {
        node = std::move(settling_.begin()->second);
        settling_.erase(settling_.begin());
    } else if (!WatchQueue.empty()) {
        node = std::move(WatchQueue.front());
        WatchQueue.pop_front();
    } else {
        return !RetryDueListing();
    }
    try {
        HandleWatchEvent(node);
    } catch (const std::exception& e) {
        // A destination that cannot be made, an invalid exclude mask: this file only.
        env_.log.AddErrorLog(FormatTranslated("Error, Cann't convert %s! Error Reason is %s",
                                              node.path, std::string(e.what())));
        if (WatchEntry* entry = list_.FindById(node.entry); entry && monitors_.count(entry->Id)) {
            SetStatus(*entry, WatchingText());
        }
    }
    return false;
}

void WatchRuntime::WaitForWriter(QueuedChange node) {
    const auto now = std::chrono::steady_clock::now();
    if (node.busySince == std::chrono::steady_clock::time_point{}) node.busySince = now;
    if (!node.toldBusy && now - node.busySince >= std::chrono::milliseconds(env_.inUseTimeoutMs)) {
        env_.log.AddWarningLog(FormatTranslated(
            "Warning, %s is still being written by another program: it is converted once that "
            "program closes it",
            node.path));
        node.toldBusy = true;
    }
    node.waitsForWriter = true;
    waitingForWriter_.insert({node.entry, node.path});
    // Looked at often while a writer is expected to finish soon, then now and then.
    const std::chrono::milliseconds pause(node.toldBusy ? 5000 : 250);
    settling_.emplace(now + pause, std::move(node));
}

void WatchRuntime::HandleWatchEvent(const QueuedChange& node) {
    if (node.waitsForWriter) {
        waitingForWriter_.erase({node.entry, node.path});
    } else if (waitingForWriter_.count({node.entry, node.path})) {
        return;  // the node that waits for its writer handles it
    }
    WatchEntry* entry = list_.FindById(node.entry);
    if (!entry) return;  // its entry was deleted while the change waited
    if (IsTemporaryName(node.path)) return;
    if (ownOutputs_.IsOwn(node.path)) return;  // written by a watch, not brought in
    struct stat st {};
    if (lstat(node.path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Made a link after the monitor looked: still not followed.
        env_.log.AddErrorLog(
            FormatTranslated("Skipped %s: symbolic links are not followed", node.path));
        return;
    }
    const std::string words = WatchList::ExcludeWordsOf(entry->FilterColumn);
    if (!words.empty() && MatchesAnyWord(LowerCaseAscii(node.path), LowerCaseAscii(words))) return;
    // Converted already as it is now (a change reported twice, or by a catch-up too).
    FileState state;
    const bool regular = ReadFileState(node.path, state);
    if (!regular && node.changed) return;  // written to, then removed: nothing came
    const std::string key = WatchKey(*entry);
    if (regular && !Memory().IsDue(key, state, !node.changed)) return;
    // A file that failed waits for its own try again, however often it is reported.
    if (!node.retry && failures_.count({node.entry, node.path})) return;
    if (regular && !Settled(node, state)) return;
    // Never read half-written: the file waits, and the other files go on meanwhile.
    if (regular && IsFileInUse(node.path)) {
        WaitForWriter(node);
        return;
    }
    // Another program may convert it now (a second service, the window beside the
    // service, a machine sharing the folder): it is looked at again afterwards.
    std::optional<FileClaim> claim = FileClaim::Take(node.path);
    if (!claim) {
        settling_.emplace(std::chrono::steady_clock::now() + kClaimedPause, node);
        return;
    }
    // What converted it while this one waited remembered it, in this memory or on the
    // file itself.
    if (regular && (!ReadFileState(node.path, state) || !Memory().IsDue(key, state, !node.changed)))
        return;
    std::string destination;
    try {
        destination = DestinationOf(node.path, *entry);
    } catch (const std::exception&) {
        // The conversion says why.
    }
    if (regular && WasConvertedTo(node.path, destination)) {
        Memory().RememberConverted(key, state);
        return;
    }
    if (node.retry) {
        Notice(FormatTranslated("%s is tried again", node.path));
    }
    const ConversionResult result = ConvertWatchedFile(node.path, *entry, &destination);
    if (regular && result == ConversionResult::Converted)
        MarkConvertedTo(node.path, state.size, state.modifiedNs, destination);
    if (regular) Settle(node, key, state, result);
    env_.log.SaveLogs();
}

void WatchRuntime::Settle(const QueuedChange& node, const std::string& key, const FileState& state,
                          ConversionResult result) {
    const std::pair<std::uint64_t, std::string> file{node.entry, node.path};
    if (result != ConversionResult::Failed) {
        // Done with as it is, converted or refused for what it holds: only a change brings
        // it back, so that no file is converted, or its error logged, twice.
        failures_.erase(file);
        Memory().RememberConverted(key, state);
        return;
    }
    // Failed for a reason outside the report (a destination full or offline, layouts
    // that cannot be read): tried again later, and at every start.
    Memory().RememberFailed(key, state);
    const int count = ++failures_[file];
    const std::chrono::milliseconds pause =
        GrowingPause(count, env_.retryPause, std::chrono::milliseconds(3600000));
    QueuedChange again{node.path, node.entry, false};
    again.seen = state;
    again.seenAt = std::chrono::steady_clock::now();
    again.retry = true;
    settling_.emplace(again.seenAt + pause, std::move(again));
    Notice(FormatTranslated("%s is tried again in %d seconds", node.path,
                            static_cast<int>(pause.count() / 1000)));
}

ConversionResult WatchRuntime::ConvertWatchedFile(const std::string& path, WatchEntry& entry,
                                                  const std::string* resolved) {
    if (entry.DestinationRule.empty()) {
        env_.log.AddErrorLog(Translate("Error, destination file path is empty!"));
        env_.conversionFailed(path, Translate("Error, destination file path is empty!"));
        return ConversionResult::Failed;
    }
    const std::string formatText = entry.FormatName;
    const std::string layout = entry.LayoutName;
    const std::uint64_t id = entry.Id;
    SetStatus(entry, ConvertingText() + " " + path);
    ConversionResult result = ConversionResult::Failed;
    const TFormatNode* format = FormatByDisplayLine(env_.formats, formatText);
    if (!format) {
        // The file is skipped, and said so; the entry keeps watching.
        const std::string reason =
            FormatTranslated("Error, File Format %s do not exist!", formatText);
        env_.log.AddErrorLog(
            FormatTranslated("Error, Cann't convert %s! Error Reason is %s", path, reason));
        env_.conversionFailed(path, reason);
    } else {
        const std::string destination =
            resolved && !resolved->empty() ? *resolved : DestinationOf(path, entry);
        BatchEnvironment batch{env_.ui, env_.log, env_.regional, [] { return FormatChoice{}; }};
        batch.deleteSourceAfterConversion = env_.deleteSourceAfterConversion;
        batch.plainNumbers = env_.plainNumbers;
        batch.detection = env_.detection;
        batch.clock = env_.clock;
        batch.inUseTimeoutMs = env_.inUseTimeoutMs;
        batch.layoutsFolder = env_.layoutsFolder;
        batch.runConversion = env_.runConversion;
        converting_ = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{converting_};
        const ConversionOutcome outcome =
            ConvertAndReport(batch, {path, destination, format->CodeText, layout});
        result = outcome.result;
        if (result == ConversionResult::Converted) ownOutputs_.Remember(destination);
        if (!outcome.failure.empty()) env_.conversionFailed(path, outcome.failure);
    }
    // A watch stopped while its file converted shows that it is stopped.
    if (WatchEntry* still = list_.FindById(id))
        SetStatus(*still, monitors_.count(id) ? WatchingText() : WatchList::IdleText());
    return result;
}

}  // namespace colvanta
