#pragma once

#include "watch/file_system_watcher.h"
#include "watch/main_thread_hand_over.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace colvanta {

// What a watcher's worker is told: the folder (with a trailing "/"), the filter, the
// inotify events, the sub-tree, whether reports are delivered, and the batch interval.
struct ChangeThreadSettings {
    std::string folder;
    std::string filters;
    std::uint32_t mask = 0;
    bool subTree = true;
    bool active = false;
    std::chrono::milliseconds interval{1000};
    // Folders on network file systems are also looked through this often.
    std::chrono::milliseconds pollInterval{5000};
    bool alwaysPoll = false;  // every folder, as if it were on a network file system
};

// The worker of one active watcher (inotify): it waits for changes on its own thread
// and hands each batch to the main thread, where they become reports. Traced as
// TShellChangeThread (it belongs to the watcher, not to the shell/ layer).
class FolderChangeWorker;

// `onRescan` is called each time the folder is (again) watched and when the kernel lost
// changes (its argument true): files may then be there that no change reported.
std::shared_ptr<FolderChangeWorker> MakeFolderChangeWorker(
    FolderWatcher& watcher, FileChangeHandler handler,
    std::function<void(const std::string&)> onProblem, std::function<void(bool)> onRescan,
    MainThreadHandOver& handOver);
// Main thread: new settings; the worker reopens the folder with them.
void ConfigureChangeThread(FolderChangeWorker& thread, ChangeThreadSettings settings);
void StartChangeThread(FolderChangeWorker& thread);
// Main thread: nothing is delivered from now on; the worker ends at once (a look through
// a tree stops, a hand-over it waits on is withdrawn) and is joined. One ended by its own
// delivery is joined later, by JoinEndedChangeThreads.
void EndChangeThread(const std::shared_ptr<FolderChangeWorker>& thread);
// Main thread: joins the workers ended during their own delivery, those that finished
// (or, with `all`, every one: at shutdown, after every watcher was ended).
void JoinEndedChangeThreads(bool all);

}  // namespace colvanta
