#include "watch/watch_runtime.h"

#include "watch/change_rules.h"

#include "batch/destination_rule.h"
#include "batch/manual_batch.h"
#include "batch/source_readiness.h"
#include "batch/wildcard_mask.h"
#include "common/path_helpers.h"
#include "common/translate.h"
#include "engine/format_table.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <exception>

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

// The regular files of a watch's folder that pass its filter, without following links.
// False when `folder` itself cannot be opened.
bool CollectFiles(const std::string& folder, bool subTree, const std::string& filters,
                  std::vector<FileState>& files) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    std::vector<std::string> folders;
    while (const dirent* item = readdir(dir)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (subTree) folders.push_back(path + "/");
        } else if (S_ISREG(st.st_mode) && PassesFileFilter(name, filters)) {
            FileState state;
            if (ReadFileState(path, state)) files.push_back(state);
        }
    }
    closedir(dir);
    for (const std::string& sub : folders) CollectFiles(sub, subTree, filters, files);
    return true;
}

// The files of a watch's folder that pass its filter; false when the folder cannot be
// opened.
bool CollectWatchedFiles(const WatchEntry& entry, std::vector<FileState>& files) {
    return CollectFiles(WithTrailingSlash(entry.SourcePath),
                        entry.SubFolderText == WatchList::YesText(),
                        WatchList::FileFilterOf(entry.FilterColumn), files);
}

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
    if (memory_) return *memory_;
    memory_ = std::make_unique<ConversionMemory>(env_.memoryFile);
    if (!memory_->problem().empty()) {
        env_.log.AddErrorLog(FormatTranslated(
            "Error, cannot keep what the watches converted in %s: %s; it is kept until the end "
            "of this run only",
            env_.memoryFile, memory_->problem()));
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
    auto monitor = std::make_unique<TFileSystemWatcher>(handOver_);
    monitor->BatchInterval = env_.batchInterval;
    monitor->PollInterval = env_.pollInterval;
    monitor->AlwaysPoll = env_.pollEveryFolder;
    monitor->SetWatchedDir(entry.SourcePath);
    // Writes too: a file that changes after its conversion is converted again.
    monitor->SetNotifyFilters(nfFileNameChange | nfWriteChange);
    const std::uint64_t id = entry.Id;
    monitor->SetOnChange(
        [this, id](TFileSystemWatcher&, TFileOperation operation, const std::string& newName,
                   const std::string&) { FileSystemWatcherChange(id, operation, newName); });
    monitor->OnProblem = [this](const std::string& message) { env_.log.AddErrorLog(message); };
    monitor->OnRescanNeeded = [this, id] {
        WatchEntry* watched = list_.FindById(id);
        if (!watched) return;
        if (watched->Status == CannotWatchText()) SetStatus(*watched, WatchingText());
        CatchUp(*watched);
    };
    monitor->OnCannotWatch = [this, id](const std::string&) {
        if (WatchEntry* watched = list_.FindById(id)) SetStatus(*watched, CannotWatchText());
    };
    monitor->SetFileFilters(WatchList::FileFilterOf(entry.FilterColumn));
    monitor->SetWatchSubTree(entry.SubFolderText == WatchList::YesText());
    monitor->Tag = static_cast<long>(id);
    TFileSystemWatcher& started = *monitor;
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
        std::erase_if(WatchQueue, [id](const TWatchResultNode& node) { return node.entry == id; });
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
        std::vector<FileState> files;
        if (CollectWatchedFiles(entry, files)) {
            Memory().RememberAsFound(key, files);
            return;
        }
    } catch (const std::exception& e) {
        env_.log.AddErrorLog(FormatTranslated("Error, reason is %s", std::string(e.what())));
    }
    // A folder that is not there yet (a share not mounted): its first look goes by the
    // files' times instead.
    startedNs_[entry.Id] = CoarseNowNs();
}

void WatchRuntime::CatchUp(WatchEntry& entry) {
    const std::string key = WatchKey(entry);
    std::vector<FileState> files;
    CollectWatchedFiles(entry, files);
    try {
        if (!Memory().Knows(key)) {
            // A new watch whose folder came after its start: what the folder brought is not
            // its own, but a file stamped from the start on arrived for it (one written in
            // the start's own tick, just before it, too: better converted once than lost).
            const auto started = startedNs_.find(entry.Id);
            std::vector<FileState> found;
            for (const FileState& file : files) {
                if (started != startedNs_.end() && file.modifiedNs >= started->second) {
                    WatchQueue.push_back(
                        {file.path, entry.Id, false, file, std::chrono::steady_clock::now()});
                } else {
                    found.push_back(file);
                }
            }
            Memory().RememberAsFound(key, found);
            return;
        }
        std::vector<std::string> present;
        for (const FileState& file : files) {
            present.push_back(file.path);
            if (Memory().IsDue(key, file, false)) {
                WatchQueue.push_back(
                    {file.path, entry.Id, false, file, std::chrono::steady_clock::now()});
            }
        }
        std::sort(present.begin(), present.end());
        Memory().ForgetAllBut(key, present);
    } catch (const std::exception& e) {
        env_.log.AddErrorLog(FormatTranslated("Error, reason is %s", std::string(e.what())));
    }
}

bool WatchRuntime::Settled(const TWatchResultNode& node, const FileState& now) {
    if (env_.settleTime.count() <= 0) return true;
    const auto time = std::chrono::steady_clock::now();
    TWatchResultNode waiting = node;
    if (now.size != node.seen.size || now.modifiedNs != node.seen.modifiedNs) {
        waiting.seen = now;  // changed since it was looked at: the settle time starts again
        waiting.seenAt = time;
    } else if (time - node.seenAt >= env_.settleTime) {
        return true;
    }
    settling_.emplace(waiting.seenAt + env_.settleTime, std::move(waiting));
    return false;
}

void WatchRuntime::FileSystemWatcherChange(std::uint64_t entry, TFileOperation operation,
                                           const std::string& newFileName) {
    if (operation == TFileOperation::Removed) {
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
    TWatchResultNode node{newFileName, entry, operation == TFileOperation::Modified};
    ReadFileState(newFileName, node.seen);
    node.seenAt = std::chrono::steady_clock::now();
    WatchQueue.push_back(std::move(node));
}

bool WatchRuntime::HandleQueuedChange() {
    env_.ui.ProcessPendingEvents();
    TWatchResultNode node;
    if (!settling_.empty() && settling_.begin()->first <= std::chrono::steady_clock::now()) {
        node = std::move(settling_.begin()->second);
        settling_.erase(settling_.begin());
    } else if (!WatchQueue.empty()) {
        node = std::move(WatchQueue.front());
        WatchQueue.pop_front();
    } else {
        return true;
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

void WatchRuntime::HandleWatchEvent(const TWatchResultNode& node) {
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
    if (regular && !Settled(node, state)) return;
    WaitWhileInUse(node.path, env_.ui, std::chrono::milliseconds(env_.inUseTimeoutMs),
                   env_.stopRequested);
    if (env_.stopRequested()) {
        WatchQueue.push_front(node);  // still due: the next start finds it again
        return;
    }
    if (regular && ReadFileState(node.path, state) && !Settled(node, state)) return;
    // Handling may have let the entry be deleted (the window runs meanwhile).
    entry = list_.FindById(node.entry);
    if (!entry) return;
    ConvertWatchedFile(node.path, *entry);
    // Done with as it is, converted or refused with its reason: only a change brings it
    // back, so that no file is converted, or its error logged, twice.
    if (regular) Memory().RememberConverted(key, state);
    env_.log.SaveLogs();
}

bool WatchRuntime::ConvertWatchedFile(const std::string& path, WatchEntry& entry) {
    const std::string rule = entry.DestinationRule;
    if (rule.empty()) {
        env_.log.AddErrorLog(Translate("Error, destination file path is empty!"));
        env_.conversionFailed(path, Translate("Error, destination file path is empty!"));
        return false;
    }
    const std::string root = entry.SourcePath;
    const std::string formatText = entry.FormatName;
    const std::string layout = entry.LayoutName;
    const std::uint64_t id = entry.Id;
    SetStatus(entry, ConvertingText() + " " + path);
    // From here the entry may be gone: the window may delete it while events run.
    env_.ui.ProcessPendingEvents();
    bool converted = false;
    const TFormatNode* format = FormatByDisplayLine(env_.formats, formatText);
    if (!format) {
        // The file is skipped, and said so; the entry keeps watching.
        const std::string reason =
            FormatTranslated("Error, File Format %s do not exist!", formatText);
        env_.log.AddErrorLog(
            FormatTranslated("Error, Cann't convert %s! Error Reason is %s", path, reason));
        env_.conversionFailed(path, reason);
    } else {
        const TFormatNode& node = *format;
        const DestinationContext context{env_.regional, env_.clock(), CurrentDirectory(), env_.ui};
        const std::string destination =
            ResolveDestination(path, rule, node.Extension, root, context);
        ManualList unused;
        BatchEnvironment batch{env_.ui, env_.log, env_.regional, [] { return FormatChoice{}; }};
        batch.deleteSourceAfterConversion = env_.deleteSourceAfterConversion;
        batch.plainNumbers = env_.plainNumbers;
        batch.detection = env_.detection;
        batch.clock = env_.clock;
        batch.inUseTimeoutMs = env_.inUseTimeoutMs;
        batch.layoutsFolder = env_.layoutsFolder;
        ManualBatch step(unused, batch);
        converted = step.ConvertAndReport(path, destination, node.CodeText, env_.options(), layout);
        if (converted) ownOutputs_.Remember(destination);
        for (const FileFailure& failure : step.failures)
            env_.conversionFailed(failure.file, failure.reason);
    }
    // A watch stopped while its file converted shows that it is stopped.
    if (WatchEntry* still = list_.FindById(id))
        SetStatus(*still, monitors_.count(id) ? WatchingText() : WatchList::IdleText());
    return converted;
}

}  // namespace colvanta
