#pragma once

#include "watch/main_thread_hand_over.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace colvanta {

// What happened to a file. Traced as TFileOperation.
enum class FileOperation { Added = 0, Removed = 1, Modified = 2, Renamed = 3 };

// The report of one change: the watcher, the operation, the new and the old full name.
// Traced as TFileDealMethod.
using FileChangeHandler =
    std::function<void(class FolderWatcher& sender, FileOperation operation,
                       const std::string& newFileName, const std::string& oldFileName)>;

// Change kinds, as bits of NotifyFilters. Traced as TNotifyFilter, its kinds as nf….
enum ChangeKinds : std::uint8_t {
    kFileNameChange = 1 << 0,
    kFolderNameChange = 1 << 1,
    kAttributeChange = 1 << 2,
    kSizeChange = 1 << 3,
    kWriteChange = 1 << 4,
    kAccessChange = 1 << 5,
    kCreationDateChange = 1 << 6,
    kSecurityChange = 1 << 7,
};

// The inotify events that a set of change kinds asks for.
std::uint32_t NotifyMask(std::uint8_t filters);

class FolderChangeWorker;

// Watches one folder, optionally with its sub-folders, on a worker thread of its own
// (inotify). Each batch of changes is handed to the main thread, where renames are
// paired, repeats within the batch dropped, names tested against FileFilters by their
// extension, and OnChange called once per change. The worker sleeps the batch interval
// before each wait, so a watcher hands over at most one batch per interval. A folder that
// does not exist yet is looked for once per interval; sub-folders made later are watched
// too, and files already in them are reported as added. Traced as TFileSystemWatcher.
class FolderWatcher {
  public:
    explicit FolderWatcher(MainThreadHandOver& handOver);
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    bool IsActive() const { return active_; }  // traced as Actived
    void SetActive(bool value);
    const std::string& WatchedDir() const { return watchedDir_; }
    void SetWatchedDir(const std::string& value);  // an equal value is ignored
    const std::string& FileFilters() const { return fileFilters_; }
    void SetFileFilters(const std::string& value);  // likewise, in any ASCII case
    bool WatchSubTree() const { return watchSubTree_; }
    void SetWatchSubTree(bool value);
    std::uint8_t NotifyFilters() const { return notifyFilters_; }
    void SetNotifyFilters(std::uint8_t value);
    void SetOnChange(FileChangeHandler handler);

    // Called on the main thread when the folder cannot be watched; the text is ready
    // for the log.
    std::function<void(const std::string& message)> OnProblem;
    // Called on the main thread each time the folder is (again) watched and when
    // changes were lost (`lostChanges`: the kernel's queue overflowed): files may be
    // there that no change reported.
    std::function<void(bool lostChanges)> OnRescanNeeded;
    // Called on the main thread, after OnProblem, when the folder or a folder below it
    // cannot be watched (a system limit, permissions): the watch is not fully watching.
    std::function<void(const std::string& message)> OnCannotWatch;
    // The sleep before each wait; 1000 ms unless a test shortens it.
    std::chrono::milliseconds BatchInterval{1000};
    // How often a folder on a network file system (NFS, SMB/CIFS, sshfs), whose changes
    // from other machines send no events, is looked through (OnRescanNeeded); with
    // AlwaysPoll, any folder.
    std::chrono::milliseconds PollInterval{5000};
    bool AlwaysPoll = false;

  private:
    void ApplySettings();
    void StartMonitor();
    void StopMonitor();

    MainThreadHandOver& handOver_;
    bool active_ = false;
    std::string watchedDir_ = "/";
    std::string fileFilters_;
    bool watchSubTree_ = true;
    std::uint8_t notifyFilters_ = kFileNameChange | kFolderNameChange;
    FileChangeHandler onChange_;
    std::shared_ptr<FolderChangeWorker> thread_;
};

}  // namespace colvanta
