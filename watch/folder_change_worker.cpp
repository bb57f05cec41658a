#include "watch/folder_change_worker.h"

#include "common/path_helpers.h"
#include "common/translate.h"
#include "watch/change_rules.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

namespace colvanta {
namespace {

// What one wait collected, for the main thread.
struct Batch {
    std::vector<RawChange> changes;
    bool overflow = false;
    bool rescan = false;       // the folder was (again) opened, or changes were lost
    bool cannotWatch = false;  // the folder, or a folder below it, is not watched
    std::string problem;
    std::vector<std::string> skippedLinks;  // full paths

    bool empty() const {
        return changes.empty() && !overflow && !rescan && !cannotWatch && problem.empty() &&
               skippedLinks.empty();
    }
};

// The kind of what `path` names, without following a symbolic link.
enum class EntryKind { Missing, File, Folder, Link };

// Whether a folder lies on a file system whose changes made by other machines send no
// inotify events: NFS, SMB/CIFS, FUSE (sshfs and the like), AFS, Ceph, 9P.
bool IsNetworkFolder(const std::string& folder) {
    struct statfs fs {};
    if (statfs(folder.c_str(), &fs) != 0) return false;
    constexpr unsigned long kNetworkMagics[] = {0x6969,     0x517B,     0xFF534D42, 0xFE534D42,
                                                0x65735546, 0x5346414F, 0x00C36400, 0x01021997};
    const auto magic = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFUL;
    return std::find(std::begin(kNetworkMagics), std::end(kNetworkMagics), magic) !=
           std::end(kNetworkMagics);
}

// Why a folder cannot be watched; the system's limits are named, so that an
// administrator knows which one to raise.
std::string CannotWatchText(const std::string& folder, int error) {
    if (error == ENOSPC) {
        return FormatTranslated(
            "Error, cannot watch %s: the system's limit of watched folders is reached (raise "
            "fs.inotify.max_user_watches)",
            folder);
    }
    if (error == EMFILE) {
        return FormatTranslated(
            "Error, cannot watch %s: the system's limit of watching programs is reached (raise "
            "fs.inotify.max_user_instances)",
            folder);
    }
    return FormatTranslated("Error, cannot watch %s: %s", folder,
                            std::string(std::strerror(error)));
}

EntryKind KindOf(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return EntryKind::Missing;
    if (S_ISLNK(st.st_mode)) return EntryKind::Link;
    return S_ISDIR(st.st_mode) ? EntryKind::Folder : EntryKind::File;
}

}  // namespace

// The worker of one active watcher. It is shared between the watcher and its thread and
// ends itself: the watcher only asks it to end, so the main thread never waits for a
// worker that may be waiting for the main thread.
class FolderChangeWorker : public std::enable_shared_from_this<FolderChangeWorker> {
  public:
    using Settings = ChangeThreadSettings;

    FolderChangeWorker(FolderWatcher& watcher, FileChangeHandler handler,
                       std::function<void(const std::string&)> onProblem,
                       std::function<void(bool)> onRescan, MainThreadHandOver& handOver)
        : watcher_(&watcher),
          handler_(std::move(handler)),
          onProblem_(std::move(onProblem)),
          onRescan_(std::move(onRescan)),
          handOver_(handOver),
          wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    ~FolderChangeWorker() {
        if (thread_.joinable()) thread_.join();
        CloseDirectory();
        if (wakeFd_ >= 0) close(wakeFd_);
    }

    // Main thread: new settings; the worker reopens the folder with them.
    void Configure(Settings settings) {
        {
            const std::lock_guard lock(mutex_);
            settings_ = std::move(settings);
            reopen_ = true;
        }
        active_ = settings_.active;
        Wake();
    }

    void Start() {
        thread_ = std::thread([this] {
            Execute();
            finished_ = true;
        });
    }

    // Main thread: nothing is delivered from now on; the worker ends at its next wake-up,
    // and a hand-over it waits on is withdrawn.
    void End() {
        active_ = false;
        watcher_ = nullptr;
        handler_ = nullptr;
        onProblem_ = nullptr;
        onRescan_ = nullptr;
        ending_ = true;
        Wake();
        handOver_.WakeWaiters();
    }

    // Main thread, after End: waits for the thread, unless it waits for this very
    // delivery (a watch stopped by its own report); false then.
    bool Join() {
        if (delivering_) return false;
        if (thread_.joinable()) thread_.join();
        return true;
    }
    bool Finished() const { return finished_; }

  private:
    void Wake() {
        const std::uint64_t one = 1;
        (void)!write(wakeFd_, &one, sizeof one);
    }

    void DrainWake() {
        std::uint64_t value = 0;
        (void)!read(wakeFd_, &value, sizeof value);
    }

    Settings Snapshot(bool& reopen) {
        const std::lock_guard lock(mutex_);
        reopen = reopen_;
        reopen_ = false;
        return settings_;
    }

    void CloseDirectory() {
        if (inotify_ >= 0) close(inotify_);
        inotify_ = -1;
        folders_.clear();
    }

    // Watches `relative` (and, with the sub-tree, every folder below it). With
    // `reportFiles`, files already there are reported as added: they arrived before
    // their folder was watched.
    void AddFolder(const Settings& settings, const std::string& relative, bool reportFiles,
                   Batch& batch) {
        if (ending_) return;  // a deep tree is not walked to its end for a watch that stops
        const std::string path = settings.folder + relative;
        const int wd =
            inotify_add_watch(inotify_, path.c_str(),
                              settings.mask | IN_ONLYDIR | IN_DELETE_SELF | IN_MOVE_SELF |
                                  (settings.subTree ? IN_CREATE | IN_MOVED_TO : 0));
        if (wd < 0) {
            if (errno == ENOSPC && !problemReported_) {
                batch.problem = CannotWatchText(path, errno);
                batch.cannotWatch = true;
                problemReported_ = true;
            }
            return;
        }
        folders_[wd] = relative;
        if (!settings.subTree && !reportFiles) return;
        DIR* dir = opendir(path.c_str());
        if (!dir) return;
        std::vector<std::pair<std::string, EntryKind>> entries;
        while (const dirent* item = readdir(dir)) {
            const std::string name = item->d_name;
            if (name == "." || name == "..") continue;
            entries.emplace_back(name, KindOf(path + name));
        }
        closedir(dir);
        for (const auto& [name, kind] : entries) {
            // Links are never followed: a link to a folder is no sub-folder (and no loop),
            // a link to a file no report of this folder.
            if (kind == EntryKind::Folder && settings.subTree) {
                AddFolder(settings, relative + name + "/", reportFiles, batch);
            } else if (kind == EntryKind::File && reportFiles) {
                batch.changes.push_back({RawKind::Added, relative + name});
            } else if (kind == EntryKind::Link && reportFiles) {
                batch.skippedLinks.push_back(path + name);
            }
        }
    }

    // A folder of the tree moved within it: its watches stay, under their new names.
    void RenameFolders(const std::string& from, const std::string& to) {
        for (auto& [wd, relative] : folders_) {
            if (relative.compare(0, from.size(), from) == 0)
                relative = to + relative.substr(from.size());
        }
    }

    // A folder moved out of the tree: it and everything below it are no longer watched.
    void ForgetFolders(const std::string& relative) {
        for (auto folder = folders_.begin(); folder != folders_.end();) {
            if (folder->second.compare(0, relative.size(), relative) == 0) {
                inotify_rm_watch(inotify_, folder->first);
                folder = folders_.erase(folder);
            } else {
                ++folder;
            }
        }
    }

    bool OpenDirectory(const Settings& settings, Batch& batch) {
        CloseDirectory();
        if (!IsFolder(settings.folder)) {
            const std::string path = ExtractFileDir(settings.folder);
            struct stat st {};
            if (stat(path.c_str(), &st) == 0 && !problemReported_) {
                batch.problem =
                    FormatTranslated("Error, cannot watch %s: it is not a folder", path);
                problemReported_ = true;
            }
            return false;
        }
        inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotify_ < 0) {
            if (!problemReported_) {
                batch.problem = CannotWatchText(settings.folder, errno);
                batch.cannotWatch = true;
                problemReported_ = true;
            }
            return false;
        }
        const int rootWd =
            inotify_add_watch(inotify_, settings.folder.c_str(),
                              settings.mask | IN_ONLYDIR | IN_DELETE_SELF | IN_MOVE_SELF |
                                  (settings.subTree ? IN_CREATE | IN_MOVED_TO : 0));
        if (rootWd < 0) {
            if (!problemReported_) {
                batch.problem = CannotWatchText(settings.folder, errno);
                batch.cannotWatch = true;
                problemReported_ = true;
            }
            CloseDirectory();
            return false;
        }
        problemReported_ = false;
        network_ = IsNetworkFolder(settings.folder);
        inotify_rm_watch(inotify_, rootWd);  // AddFolder adds it again with its sub-folders
        AddFolder(settings, "", false, batch);
        return true;
    }

    // Reads what the kernel queued; false when the watched folder itself went away.
    // Folders are never reported as files: a new one is watched (with the files already
    // in it reported), a renamed one keeps its watches under the new name, and one moved
    // out of the tree is no longer watched.
    bool ReadEvents(const Settings& settings, Batch& batch) {
        alignas(inotify_event) char buffer[64 * 1024];
        std::map<std::uint32_t, std::string> foldersMovedFrom;  // cookie to relative name
        bool present = true;
        while (present) {
            const ssize_t n = read(inotify_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                p += sizeof(inotify_event) + event->len;
                if (event->mask & IN_Q_OVERFLOW) {
                    batch.overflow = true;
                    continue;
                }
                const auto folder = folders_.find(event->wd);
                if (folder == folders_.end()) continue;
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    if (folder->second.empty()) {
                        present = false;  // the watched folder is gone
                        break;
                    }
                    if (event->mask & IN_IGNORED) folders_.erase(folder);
                    continue;
                }
                const std::string name = folder->second + (event->len ? event->name : "");
                if (event->mask & IN_ISDIR) {
                    if (!settings.subTree) continue;
                    if (event->mask & IN_MOVED_FROM) {
                        foldersMovedFrom[event->cookie] = name + "/";
                    } else if (event->mask & IN_MOVED_TO) {
                        const auto from = foldersMovedFrom.find(event->cookie);
                        if (from != foldersMovedFrom.end()) {
                            RenameFolders(from->second, name + "/");
                            foldersMovedFrom.erase(from);
                        } else if (KindOf(settings.folder + name) == EntryKind::Folder) {
                            AddFolder(settings, name + "/", true, batch);  // moved in
                        }
                    } else if ((event->mask & IN_CREATE) &&
                               KindOf(settings.folder + name) == EntryKind::Folder) {
                        AddFolder(settings, name + "/", true, batch);
                    }
                    continue;
                }
                if ((event->mask & settings.mask) == 0) continue;  // asked for by the sub-tree only
                if ((event->mask & (IN_CREATE | IN_MOVED_TO)) &&
                    KindOf(settings.folder + name) == EntryKind::Link) {
                    batch.skippedLinks.push_back(settings.folder + name);
                    continue;
                }
                if (event->mask & IN_CREATE) {
                    batch.changes.push_back({RawKind::Added, name});
                } else if (event->mask & IN_DELETE) {
                    batch.changes.push_back({RawKind::Removed, name});
                } else if (event->mask & IN_MOVED_FROM) {
                    batch.changes.push_back({RawKind::MovedFrom, name, event->cookie});
                } else if (event->mask & IN_MOVED_TO) {
                    batch.changes.push_back({RawKind::MovedTo, name, event->cookie});
                } else {
                    batch.changes.push_back({RawKind::Modified, name});
                }
            }
        }
        for (const auto& [cookie, relative] : foldersMovedFrom) ForgetFolders(relative);
        return present;
    }

    void Execute() {
        bool open = false;
        while (!ending_) {
            std::chrono::milliseconds interval;
            {
                const std::lock_guard lock(mutex_);
                interval = settings_.interval;
            }
            // The batch interval: changes gather in the kernel's queue meanwhile.
            pollfd sleeper{wakeFd_, POLLIN, 0};
            if (poll(&sleeper, 1, static_cast<int>(interval.count())) > 0) DrainWake();
            if (ending_) break;
            bool reopen = false;
            const Settings settings = Snapshot(reopen);
            Batch batch;
            if (reopen) open = false;
            if (!open) {
                open = OpenDirectory(settings, batch);
                batch.rescan = open;  // what came while it was not watched
            }
            if (open) {
                if (batch.empty()) {
                    // Wait for the first change, or to be woken to end or reopen. Folders
                    // whose changes come from other machines are looked through each
                    // poll interval as well: those changes send no events.
                    const bool polled = settings.alwaysPoll || network_;
                    const int timeout =
                        polled ? static_cast<int>(settings.pollInterval.count()) : -1;
                    pollfd fds[2] = {{inotify_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
                    const int ready = poll(fds, 2, timeout);
                    if (ready < 0 && errno != EINTR) break;
                    if (fds[1].revents & POLLIN) DrainWake();
                    if (ready == 0 && polled) batch.rescan = true;
                }
                if (ending_) break;
                if (!ReadEvents(settings, batch)) {
                    CloseDirectory();  // looked for again, once per interval
                    open = false;
                }
            }
            if (batch.empty()) continue;
            auto self = shared_from_this();
            if (!handOver_.RunAndWait([self, &batch, &settings] { self->Deliver(settings, batch); },
                                      &ending_))
                break;
        }
        CloseDirectory();
    }

    // Main thread: reports the batch's problems and its changes by the watch's rules.
    void Deliver(const Settings& settings, const Batch& batch) {
        if (!active_ || !watcher_) return;
        delivering_ = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{delivering_};
        if (!batch.problem.empty() && onProblem_) onProblem_(batch.problem);
        if (batch.cannotWatch && watcher_->OnCannotWatch) {
            const auto cannotWatch = watcher_->OnCannotWatch;  // it may stop this watch
            cannotWatch(batch.problem);
            if (!active_ || !watcher_) return;
        }
        if ((batch.overflow || batch.rescan) && onRescan_) {
            const std::function<void(bool)> rescan = onRescan_;  // it may stop this watch
            rescan(batch.overflow);
            if (!active_) return;
        }
        for (const std::string& link : batch.skippedLinks) {
            if (onProblem_)
                onProblem_(FormatTranslated("Skipped %s: symbolic links are not followed", link));
        }
        const std::string filters = settings.filters == "*.*" ? std::string() : settings.filters;
        for (const FileChange& change : InterpretChanges(batch.changes, filters)) {
            if (!active_ || !handler_) return;
            const FileChangeHandler handler = handler_;  // the handler may stop this watch
            handler(*watcher_, change.operation, settings.folder + change.name,
                    settings.folder + change.oldName);
        }
    }

    // Main-thread state: cleared by End, so that nothing is delivered afterwards.
    FolderWatcher* watcher_;
    FileChangeHandler handler_;
    std::function<void(const std::string&)> onProblem_;
    std::function<void(bool)> onRescan_;
    std::atomic<bool> active_{false};
    bool delivering_ = false;

    MainThreadHandOver& handOver_;
    std::thread thread_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> ending_{false};
    int wakeFd_;
    std::mutex mutex_;
    Settings settings_;
    bool reopen_ = false;
    // Worker-thread state.
    int inotify_ = -1;
    std::map<int, std::string> folders_;  // watch descriptor to folder, relative, with "/"
    bool problemReported_ = false;
    bool network_ = false;  // the folder lies on a network file system
};

std::shared_ptr<FolderChangeWorker> MakeFolderChangeWorker(
    FolderWatcher& watcher, FileChangeHandler handler,
    std::function<void(const std::string&)> onProblem, std::function<void(bool)> onRescan,
    MainThreadHandOver& handOver) {
    return std::make_shared<FolderChangeWorker>(watcher, std::move(handler), std::move(onProblem),
                                                std::move(onRescan), handOver);
}

void ConfigureChangeThread(FolderChangeWorker& thread, ChangeThreadSettings settings) {
    thread.Configure(std::move(settings));
}

void StartChangeThread(FolderChangeWorker& thread) {
    thread.Start();
}

namespace {

// Workers ended during their own delivery: joined once it is over.
std::mutex retiredMutex;
std::vector<std::shared_ptr<FolderChangeWorker>> retired;

}  // namespace

void EndChangeThread(const std::shared_ptr<FolderChangeWorker>& thread) {
    thread->End();
    if (thread->Join()) return;
    const std::lock_guard lock(retiredMutex);
    retired.push_back(thread);
}

void JoinEndedChangeThreads(bool all) {
    std::vector<std::shared_ptr<FolderChangeWorker>> joining;
    {
        const std::lock_guard lock(retiredMutex);
        for (auto it = retired.begin(); it != retired.end();) {
            if (all || (*it)->Finished()) {
                joining.push_back(std::move(*it));
                it = retired.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& worker : joining) worker->Join();
}

}  // namespace colvanta
