/*
 * Tests the in-use check with real child processes, since the answer depends on what the kernel
 * knows of open descriptors. One helper holds a file open in a child for the length of a scope;
 * another test runs the check itself in a child while a second child keeps opening the file.
 * Children are ended with SIGKILL or _exit and then waited for.
 */
#include "common/file_in_use.h"

#include "testing/temp_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace colvanta {
namespace {

using testing::TempFolder;
using testing::WriteFileBytes;

// A child process that holds `path` open with `flags` until it is killed.
class HoldingProcess {
  public:
    // Returns once the child has reported through the pipe, so a test that follows can't run
    // before the file is open.
    HoldingProcess(const std::string& path, int flags) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(path.c_str(), flags);
            (void)!write(ready[1], fd >= 0 ? "y" : "n", 1);
            // Keeps the descriptor open until the destructor kills the child.
            pause();
            _exit(0);
        }
        char answer = 0;
        EXPECT_EQ(read(ready[0], &answer, 1), 1);
        EXPECT_EQ(answer, 'y');
        close(ready[0]);
        close(ready[1]);
    }
    ~HoldingProcess() {
        // Waiting after the kill makes sure the descriptor is closed before the next check in the
        // test.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

  private:
    pid_t pid_ = -1;
};

TEST(IsFileInUse, MissingFileIsNotInUse) {
    TempFolder folder;
    EXPECT_FALSE(IsFileInUse(folder / "missing.prn"));
}

TEST(IsFileInUse, TrueOnlyWhileAnotherProcessWrites) {
    TempFolder folder;
    const std::string path = folder / "report.prn";
    WriteFileBytes(path, "a  b\r\n");
    EXPECT_FALSE(IsFileInUse(path));
    {
        // A reader doesn't conflict with a read lease, so the file still counts as free.
        HoldingProcess reader(path, O_RDONLY);
        EXPECT_FALSE(IsFileInUse(path));
    }
    {
        HoldingProcess writer(path, O_WRONLY | O_APPEND);
        EXPECT_TRUE(IsFileInUse(path));
        EXPECT_TRUE(IsOpenForWritingByAnyProcess(path));
    }
    EXPECT_FALSE(IsFileInUse(path));
    EXPECT_FALSE(IsOpenForWritingByAnyProcess(path));
}

TEST(IsFileInUse, AWriterOpeningTheFileDuringTheTestNeverEndsTheProgram) {
    // A writer that opens the file while the test holds its lease breaks the lease with a
    // signal; the test runs in a child so that a death shows as its exit status.
    TempFolder folder;
    const std::string path = folder / "report.prn";
    WriteFileBytes(path, "a  b\r\n");
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // The tight loop makes it likely that some open falls between taking and dropping the
        // lease.
        for (;;) {
            const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (fd >= 0) close(fd);
        }
    }
    const pid_t tester = fork();
    ASSERT_GE(tester, 0);
    if (tester == 0) {
        for (int i = 0; i < 20000; ++i) IsFileInUse(path);
        // _exit leaves the child without running the test program's exit handlers a second time.
        _exit(0);
    }
    int status = 0;
    waitpid(tester, &status, 0);
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "");
}

TEST(IsFileInUse, FifoAnswersWithoutBlocking) {
    TempFolder folder;
    const std::string path = folder / "pipe.prn";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // A lease needs a regular file, so a FIFO takes the /proc path, which finds no writer here.
    EXPECT_FALSE(IsFileInUse(path));
}

}  // namespace
}  // namespace colvanta
