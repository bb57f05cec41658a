/*
 * These tests fork real processes around a lock file in a temporary folder, because what they
 * check is exclusion between processes. StartHolder makes a child that takes the lock, reports it
 * through one pipe and then blocks on a second pipe until the parent writes a byte or kills it.
 * Meanwhile the parent tries the lock itself or starts another waiter. The outcome is read from
 * the returned results and, in the first test, from the order of words in a journal file that both
 * children append to.
 */
#include "shell/process_lock.h"

#include "testing/process_state.h"
#include "testing/temp_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace colvanta {
namespace {

void Append(const std::string& path, const std::string& text) {
    // O_APPEND places each write at the current end of the file, so words from different processes
    // stand in the order in which they were written.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    (void)!write(fd, text.data(), text.size());
    close(fd);
}

// A second process that takes the lock, says so through a pipe, and then either lets
// the parent release it (`finish`) or is killed holding it.
pid_t StartHolder(const std::string& lock, const std::string& journal, int& ready, int& go) {
    // `up` carries the child's word that Acquire has returned, `down` the parent's word to finish.
    int up[2];
    int down[2];
    EXPECT_EQ(pipe(up), 0);
    EXPECT_EQ(pipe(down), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        ProcessLock held;
        held.Acquire(lock);
        Append(journal, "first-start ");
        (void)!write(up[1], "x", 1);
        char c;
        (void)!read(down[0], &c, 1);  // until the parent says go
        Append(journal, "first-end ");
        // _exit runs no destructors and none of the test framework's own ending. The lock goes
        // when the kernel closes the descriptor, which is after "first-end " has reached the
        // journal.
        _exit(0);
    }
    // With the parent's copy of the write end closed, a child that dies early makes the read below
    // return 0 instead of blocking for good.
    close(up[1]);
    close(down[0]);
    char c;
    EXPECT_EQ(read(up[0], &c, 1), 1);
    ready = up[0];
    go = down[1];
    return pid;
}

TEST(ProcessLock, RunsFollowOneAnother) {
    testing::TempFolder folder;
    const std::string lock = folder / "Colvanta.lock";
    const std::string journal = folder / "journal";
    int ready = -1;
    int go = -1;
    const pid_t first = StartHolder(lock, journal, ready, go);
    // The second run waits in another process; let the first finish while it waits.
    const pid_t second = fork();
    if (second == 0) {
        ProcessLock waiting;
        waiting.Acquire(lock);
        Append(journal, "second ");
        _exit(0);
    }
    // The second run waits for the lock; order is what is checked.
    ASSERT_TRUE(testing::WaitUntil([&] { return testing::MainThreadIn(second, SYS_flock); }));
    (void)!write(go, "x", 1);
    waitpid(first, nullptr, 0);
    waitpid(second, nullptr, 0);
    EXPECT_EQ(testing::ReadFileBytes(journal), "first-start first-end second ");
    close(ready);
    close(go);
}

TEST(ProcessLock, AKilledHolderLeavesTheLockFree) {
    testing::TempFolder folder;
    const std::string lock = folder / "Colvanta.lock";
    int ready = -1;
    int go = -1;
    const pid_t holder = StartHolder(lock, folder / "journal", ready, go);
    kill(holder, SIGKILL);
    // Reaping the child makes sure that it is gone, and its descriptors with it, before the lock
    // is asked for again. No `stop` is given below, so a lock that was still held would hang the
    // test.
    waitpid(holder, nullptr, 0);
    ProcessLock next;
    EXPECT_EQ(next.Acquire(lock), ProcessLock::Result::Acquired);
    close(ready);
    close(go);
}

TEST(ProcessLock, TryingDoesNotWaitAndAStopEndsTheWait) {
    testing::TempFolder folder;
    const std::string lock = folder / "service.lock";
    int ready = -1;
    int go = -1;
    const pid_t holder = StartHolder(lock, folder / "journal", ready, go);
    ProcessLock second;
    EXPECT_EQ(second.TryAcquire(lock), ProcessLock::Result::HeldByAnother);
    // A signal interrupts the wait; the stop it set ends it.
    static volatile sig_atomic_t stop = 0;
    // The flags stay zero, so SA_RESTART is not set and SIGALRM makes a blocked flock return with
    // EINTR instead of resuming it.
    struct sigaction action {};
    action.sa_handler = [](int) { stop = 1; };
    sigaction(SIGALRM, &action, nullptr);
    alarm(1);
    EXPECT_EQ(second.Acquire(lock, [] { return stop != 0; }), ProcessLock::Result::Stopped);
    signal(SIGALRM, SIG_DFL);
    (void)!write(go, "x", 1);
    waitpid(holder, nullptr, 0);
    // The same object that was refused and then stopped can still take the lock once the holder
    // has ended.
    EXPECT_EQ(second.TryAcquire(lock), ProcessLock::Result::Acquired);
    close(ready);
    close(go);
}

TEST(ProcessLock, ALinkInPlaceOfTheLockFileIsNeverFollowed) {
    testing::TempFolder folder;
    const std::string lock = folder / "service.lock";
    // The first target lies in a folder that does not exist, so the link dangles; the second names
    // a file that is there.
    for (const char* target : {"missing/elsewhere.lock", "elsewhere.lock"}) {
        SCOPED_TRACE(target);
        // From the second round on, the lock path is occupied by what the round before left, and
        // create_symlink fails on an existing path.
        std::filesystem::remove(lock);
        Append(folder / "elsewhere.lock", "");
        std::filesystem::create_symlink(folder / target, lock);
        int ready = -1;
        int go = -1;
        const pid_t holder = StartHolder(lock, folder / "journal", ready, go);
        ProcessLock second;
        EXPECT_EQ(second.TryAcquire(lock), ProcessLock::Result::HeldByAnother);
        EXPECT_FALSE(std::filesystem::is_symlink(lock));
        (void)!write(go, "x", 1);
        waitpid(holder, nullptr, 0);
        close(ready);
        close(go);
    }
}

}  // namespace
}  // namespace colvanta
