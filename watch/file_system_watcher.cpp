/*
 * Keeps a watcher's settings on the main thread and runs a worker only while the watcher is active
 * and has a change handler. Each setter that alters a value stores it, then hands the running
 * worker a complete new set of settings, on which it reopens the folder. Without a worker the
 * values just wait for the next start.
 */
#include "watch/file_system_watcher.h"

#include "watch/folder_change_worker.h"

#include "common/path_helpers.h"

#include <sys/inotify.h>

namespace colvanta {

// File and folder name changes share one set of events, so 3 (both) gives the same mask as 1; 0
// gives an empty mask.
std::uint32_t NotifyMask(std::uint8_t filters) {
    std::uint32_t mask = 0;
    if (filters & (kFileNameChange | kFolderNameChange)) {
        mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    }
    if (filters & (kAttributeChange | kCreationDateChange | kSecurityChange)) mask |= IN_ATTRIB;
    if (filters & (kSizeChange | kWriteChange)) mask |= IN_MODIFY;
    if (filters & kAccessChange) mask |= IN_ACCESS;
    return mask;
}

FolderWatcher::FolderWatcher(MainThreadHandOver& handOver) : handOver_(handOver) {}

FolderWatcher::~FolderWatcher() {
    StopMonitor();
}

void FolderWatcher::SetActive(bool value) {
    if (value == active_) return;
    active_ = value;
    ApplySettings();
    if (value) {
        StartMonitor();
    } else {
        StopMonitor();
    }
}

void FolderWatcher::SetWatchedDir(const std::string& value) {
    // Linux tells /data/In from /data/in: folders are the same only byte for byte.
    if (value == watchedDir_) return;
    watchedDir_ = value;
    ApplySettings();
}

void FolderWatcher::SetFileFilters(const std::string& value) {
    // Going from "*.prn" to "*.PRN" keeps the old spelling and spares a reopening.
    if (LowerCaseAscii(value) == LowerCaseAscii(fileFilters_)) return;
    fileFilters_ = value;
    ApplySettings();
}

void FolderWatcher::SetWatchSubTree(bool value) {
    if (value == watchSubTree_) return;
    watchSubTree_ = value;
    ApplySettings();
}

void FolderWatcher::SetNotifyFilters(std::uint8_t value) {
    if (value == notifyFilters_) return;
    notifyFilters_ = value;
    ApplySettings();
}

void FolderWatcher::SetOnChange(FileChangeHandler handler) {
    onChange_ = std::move(handler);
    if (onChange_ && active_) {
        // The worker holds its own copy of the handler, so a new one needs a new worker.
        StopMonitor();
        StartMonitor();
    } else {
        StopMonitor();
    }
    ApplySettings();
}

void FolderWatcher::ApplySettings() {
    if (!thread_) return;
    ChangeThreadSettings settings;
    // The worker appends relative names directly: "/data/in/" + "a.prn".
    settings.folder = WithTrailingSlash(watchedDir_);
    settings.filters = fileFilters_;
    settings.mask = NotifyMask(notifyFilters_);
    settings.subTree = watchSubTree_;
    settings.active = active_;
    settings.interval = BatchInterval;
    settings.pollInterval = PollInterval;
    settings.alwaysPoll = AlwaysPoll;
    ConfigureChangeThread(*thread_, std::move(settings));
}

void FolderWatcher::StartMonitor() {
    if (!onChange_) return;
    thread_ = MakeFolderChangeWorker(
        *this, onChange_,
        [this](const std::string& m) {
            if (OnProblem) OnProblem(m);
        },
        [this](bool lostChanges) {
            if (OnRescanNeeded) OnRescanNeeded(lostChanges);
        },
        handOver_);
    // Must precede the start: the thread reads its interval and folder from these settings.
    ApplySettings();
    StartChangeThread(*thread_);
}

void FolderWatcher::StopMonitor() {
    if (!thread_) return;
    EndChangeThread(thread_);
    thread_.reset();
    // A worker stopped from within its own report cannot be joined yet; a later stop collects it
    // here once finished.
    JoinEndedChangeThreads(false);
}

}  // namespace colvanta
