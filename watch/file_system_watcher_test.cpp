#include "watch/file_system_watcher.h"

#include "testing/process_state.h"
#include "testing/temp_folder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace colvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TempFolder;
using testing::WriteFileBytes;

struct Report {
    FileOperation operation;
    std::string newName;
    std::string oldName;
};

// A watcher over a temporary folder whose reports the test thread, as the main thread,
// collects by running the hand-over queue.
class WatcherTest : public ::testing::Test {
  protected:
    WatcherTest() : watcher_(handOver_) {
        watcher_.BatchInterval = std::chrono::milliseconds(50);
        watcher_.OnProblem = [this](const std::string& m) { problems_.push_back(m); };
    }
    ~WatcherTest() override {
        watcher_.SetActive(false);
        handOver_.Close();
    }

    // Activates the watcher, without waiting for its folders to be open.
    void Begin(const std::string& folder, const std::string& filters, bool subTree) {
        watcher_.SetWatchedDir(folder);
        watcher_.SetFileFilters(filters);
        watcher_.SetWatchSubTree(subTree);
        watcher_.SetOnChange(
            [this](FolderWatcher&, FileOperation op, const std::string& n, const std::string& o) {
                reports_.push_back({op, Relative(n), Relative(o)});
            });
        watcher_.SetActive(true);
    }
    void Start(const std::string& folder, const std::string& filters, bool subTree = true) {
        Begin(folder, filters, subTree);
        // Started once the folder, and each folder below it that is watched too, is open.
        std::vector<std::string> folders;
        if (std::filesystem::is_directory(folder)) {
            folders.push_back(folder);
            if (subTree) {
                for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
                    if (entry.is_directory() && !entry.is_symlink())
                        folders.push_back(entry.path());
                }
            }
        }
        ASSERT_TRUE(testing::WaitUntil([&] {
            return std::all_of(folders.begin(), folders.end(), [](const std::string& path) {
                return testing::WatchesFolder(getpid(), path);
            });
        }));
    }
    std::string Relative(const std::string& path) const {
        const std::string prefix = root_.path() + "/";
        return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
    }
    // Runs the main thread's side for a while.
    void Pump(std::chrono::milliseconds duration) {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) {
            handOver_.WaitForWork(std::chrono::milliseconds(10));
            handOver_.RunPending();
        }
    }
    // Runs it until `count` reports came, or gives up after ten seconds.
    void PumpUntil(std::size_t count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (reports_.size() < count && std::chrono::steady_clock::now() < end)
            Pump(std::chrono::milliseconds(20));
        Pump(std::chrono::milliseconds(200));  // and a little more, to see what should not come
    }
    std::vector<std::string> Names(FileOperation operation) const {
        std::vector<std::string> names;
        for (const Report& r : reports_) {
            if (r.operation == operation) names.push_back(r.newName);
        }
        return names;
    }

    TempFolder root_;
    QueuedHandOver handOver_;
    FolderWatcher watcher_;
    std::vector<Report> reports_;
    std::vector<std::string> problems_;
};

TEST_F(WatcherTest, NewFilesPassByTheFiltersMasks) {
    std::filesystem::create_directories(root_ / "in");
    Start(root_ / "in", "*.prn;*.txt");
    for (const char* name : {"a.PRN", "b.pr", "c.doc", "README", "d.txt.bak"})
        WriteFileBytes(root_ / ("in/" + std::string(name)), "x");
    PumpUntil(1);
    EXPECT_THAT(Names(FileOperation::Added), ElementsAre("in/a.PRN"));
}

TEST_F(WatcherTest, AFolderWhoseNameDiffersInCaseIsAnotherFolder) {
    std::filesystem::create_directories(root_ / "in");
    std::filesystem::create_directories(root_ / "In");
    Start(root_ / "in", "*.prn");
    watcher_.SetActive(false);
    watcher_.SetWatchedDir(root_ / "In");
    watcher_.SetActive(true);
    ASSERT_TRUE(testing::WaitUntil([&] { return testing::WatchesFolder(getpid(), root_ / "In"); }));
    WriteFileBytes(root_ / "in/lower.prn", "x");
    WriteFileBytes(root_ / "In/upper.prn", "x");
    PumpUntil(1);
    EXPECT_THAT(Names(FileOperation::Added), ElementsAre("In/upper.prn"));
}

TEST_F(WatcherTest, FoldersAreNoFilesAndTheirMovesAreFollowed) {
    std::filesystem::create_directories(root_ / "in/sub");
    std::filesystem::create_directories(root_ / "away");
    WriteFileBytes(root_ / "in/sub/a.prn", "x");
    Start(root_ / "in", "*.*");
    // A new folder is no file; a renamed one's files are not new; one moved out of the
    // tree is no longer watched.
    std::filesystem::create_directories(root_ / "in/made.prn");
    std::filesystem::rename(root_ / "in/sub", root_ / "in/renamed");
    Pump(std::chrono::milliseconds(300));
    WriteFileBytes(root_ / "in/renamed/b.prn", "x");
    PumpUntil(1);
    EXPECT_THAT(Names(FileOperation::Added), ElementsAre("in/renamed/b.prn"));
    std::filesystem::rename(root_ / "in/renamed", root_ / "away/gone");
    Pump(std::chrono::milliseconds(300));
    WriteFileBytes(root_ / "away/gone/c.prn", "x");
    Pump(std::chrono::milliseconds(400));
    EXPECT_THAT(Names(FileOperation::Added), ElementsAre("in/renamed/b.prn"));
    EXPECT_TRUE(Names(FileOperation::Renamed).empty());
    EXPECT_TRUE(problems_.empty());
}

// Lowers the per-user limit of inotify watches to `limit` in a user namespace of this
// process alone; false where user namespaces are not allowed.
bool LowerWatchLimit(int limit) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER) != 0) return false;
    auto write = [](const char* path, const std::string& text) {
        std::ofstream file(path);
        file << text;
        return static_cast<bool>(file.flush());
    };
    write("/proc/self/setgroups", "deny");
    return write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") &&
           write("/proc/sys/user/max_inotify_watches", std::to_string(limit));
}

TEST_F(WatcherTest, PastTheSystemsLimitOfWatchesTheWatchSaysSo) {
    for (const char* folder : {"in/a", "in/b", "in/c", "in/d"})
        std::filesystem::create_directories(root_ / folder);
    // In a child, whose namespace may hold only two watches: the watch must say that it
    // cannot watch everything, naming the limit to raise.
    const pid_t child = fork();
    if (child == 0) {
        if (!LowerWatchLimit(2)) _exit(2);
        std::string cannotWatch;
        watcher_.OnCannotWatch = [&](const std::string& m) { cannotWatch = m; };
        Begin(root_ / "in", "*.prn", true);
        Pump(std::chrono::milliseconds(650));
        _exit(cannotWatch.find("fs.inotify.max_user_watches") != std::string::npos &&
                      !problems_.empty()
                  ? 0
                  : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no user namespaces here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(WatcherTest, APolledFolderIsLookedThroughEachInterval) {
    // Folders on network file systems send no events for other machines' files: they are
    // looked through each poll interval; here any folder is, as such a folder would be.
    std::filesystem::create_directories(root_ / "in");
    int looks = 0;
    watcher_.OnRescanNeeded = [&](bool) { ++looks; };
    watcher_.PollInterval = std::chrono::milliseconds(100);
    watcher_.AlwaysPoll = true;
    Start(root_ / "in", "*.prn");
    Pump(std::chrono::milliseconds(1000));
    EXPECT_GE(looks, 4);          // the first look when the folder is watched, then the polls
    watcher_.AlwaysPoll = false;  // a local folder: its events say everything
    watcher_.SetActive(false);
    looks = 0;
    Start(root_ / "in", "*.prn");
    Pump(std::chrono::milliseconds(600));
    EXPECT_EQ(looks, 1);
}

TEST_F(WatcherTest, SymbolicLinksAreSkippedAndSaidSo) {
    std::filesystem::create_directories(root_ / "in");
    std::filesystem::create_directories(root_ / "secret");
    WriteFileBytes(root_ / "secret/private.prn", "x");
    Start(root_ / "in", "*.prn");
    std::filesystem::create_symlink(root_ / "secret/private.prn", root_ / "in/link.prn");
    std::filesystem::create_directory_symlink(root_ / "secret", root_ / "in/folder");
    std::filesystem::create_directory_symlink(root_ / "in", root_ / "in/loop");
    WriteFileBytes(root_ / "in/real.prn", "x");
    PumpUntil(1);
    WriteFileBytes(root_ / "secret/later.prn", "x");
    Pump(std::chrono::milliseconds(300));
    EXPECT_THAT(Names(FileOperation::Added), ElementsAre("in/real.prn"));
    auto skipped = [this](const char* name) {
        return "Skipped " + (root_ / name) + ": symbolic links are not followed";
    };
    EXPECT_THAT(problems_,
                ElementsAre(skipped("in/link.prn"), skipped("in/folder"), skipped("in/loop")));
}

TEST_F(WatcherTest, ARenameIsOneReportWithBothNames) {
    std::filesystem::create_directories(root_ / "in");
    WriteFileBytes(root_ / "in/a.tmp", "x");
    Start(root_ / "in", "*.prn");
    std::filesystem::rename(root_ / "in/a.tmp", root_ / "in/a.prn");
    PumpUntil(1);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].operation, FileOperation::Renamed);
    EXPECT_EQ(reports_[0].newName, "in/a.prn");
    EXPECT_EQ(reports_[0].oldName, "in/a.tmp");
}

TEST_F(WatcherTest, SubFoldersMadeLaterAreWatchedWithWhatTheyHold) {
    std::filesystem::create_directories(root_ / "in");
    Start(root_ / "in", "*.prn");
    std::filesystem::create_directories(root_ / "in/new/deeper");
    WriteFileBytes(root_ / "in/new/a.prn", "x");
    WriteFileBytes(root_ / "in/new/deeper/b.prn", "x");
    PumpUntil(2);
    Pump(std::chrono::milliseconds(100));
    WriteFileBytes(root_ / "in/new/deeper/c.prn", "x");
    PumpUntil(3);
    std::vector<std::string> added = Names(FileOperation::Added);
    std::sort(added.begin(), added.end());
    added.erase(std::unique(added.begin(), added.end()), added.end());
    EXPECT_THAT(added, ElementsAre("in/new/a.prn", "in/new/deeper/b.prn", "in/new/deeper/c.prn"));
}

TEST_F(WatcherTest, AFolderMadeAfterTheStartIsWatchedOnceItExists) {
    Start(root_ / "later", "*.prn");
    std::filesystem::create_directories(root_ / "later");
    Pump(std::chrono::milliseconds(300));
    WriteFileBytes(root_ / "later/a.prn", "x");
    PumpUntil(1);
    EXPECT_THAT(Names(FileOperation::Added), ElementsAre("later/a.prn"));

    // Deleted while watched, then made again: watched again.
    std::filesystem::remove_all(root_ / "later");
    Pump(std::chrono::milliseconds(300));
    std::filesystem::create_directories(root_ / "later");
    Pump(std::chrono::milliseconds(300));
    WriteFileBytes(root_ / "later/b.prn", "x");
    PumpUntil(3);
    EXPECT_THAT(Names(FileOperation::Added), ::testing::Contains("later/b.prn"));
}

TEST_F(WatcherTest, NothingIsReportedOnceInactive) {
    std::filesystem::create_directories(root_ / "in");
    Start(root_ / "in", "");
    watcher_.SetActive(false);
    WriteFileBytes(root_ / "in/a.prn", "x");
    Pump(std::chrono::milliseconds(300));
    EXPECT_THAT(reports_, IsEmpty());
}

TEST_F(WatcherTest, AWatchedFileIsAProblemReportedOnce) {
    WriteFileBytes(root_ / "file.prn", "x");
    Start(root_ / "file.prn", "");
    Pump(std::chrono::milliseconds(300));
    EXPECT_THAT(problems_, ElementsAre("Error, cannot watch " + (root_ / "file.prn") +
                                       ": it is not a folder"));
}

TEST_F(WatcherTest, LostChangesAskForALookThrough) {
    std::filesystem::create_directories(root_ / "in");
    std::ifstream limit("/proc/sys/fs/inotify/max_queued_events");
    long queue = 16384;
    limit >> queue;
    if (queue > 100000) GTEST_SKIP() << "the kernel queue is too long to overflow here";
    std::vector<bool> looks;  // whether each look was asked for lost changes
    watcher_.OnRescanNeeded = [&](bool lostChanges) { looks.push_back(lostChanges); };
    watcher_.BatchInterval = std::chrono::milliseconds(3000);
    Start(root_ / "in", "");
    // The watcher reads the queue once per interval, then waits for the main thread, which
    // is busy making files: twice the queue and more overflows it however fast the files
    // come, as at most one queue's worth is read before it waits.
    for (long i = 0; i <= 2 * queue + 1; ++i) {
        std::FILE* f = std::fopen((root_ / ("in/f" + std::to_string(i))).c_str(), "w");
        std::fclose(f);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::count(looks.begin(), looks.end(), true) == 0 &&
           std::chrono::steady_clock::now() < end)
        Pump(std::chrono::milliseconds(50));
    EXPECT_THAT(looks, ElementsAre(false, true));  // the first look when watched, then the loss
    EXPECT_TRUE(problems_.empty());                // the look through the folder recovers: no error
}

// How many threads this process runs now.
std::size_t ThreadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

TEST_F(WatcherTest, AStoppedWatcherHasEndedItsThreadWhenTheStopReturns) {
    const std::size_t before = ThreadCount();
    // Stopped at once, while the worker walks a large tree to watch each folder.
    for (int i = 0; i < 100; ++i) {
        for (int j = 0; j < 20; ++j)
            std::filesystem::create_directories(
                root_ / ("in/" + std::to_string(i) + "/" + std::to_string(j) + "/a/b"));
    }
    Begin(root_ / "in", "", true);
    watcher_.SetActive(false);
    EXPECT_EQ(ThreadCount(), before);
    // Stopped while the worker waits for the main thread to take its changes, which it
    // never does.
    Start(root_ / "in", "", false);
    WriteFileBytes(root_ / "in/r.prn", "x");
    handOver_.WaitForWork(std::chrono::seconds(5));
    watcher_.SetActive(false);
    EXPECT_EQ(ThreadCount(), before);
    EXPECT_EQ(handOver_.RunPending(), 0u);  // its delivery was withdrawn
}

}  // namespace
}  // namespace colvanta
