/*
 * Opens or creates the lock file, blocks in flock until the exclusive lock is granted, and keeps
 * the descriptor in fd_ while it is held.
 */
#include "shell/command_line_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace colvanta {

bool CommandLineLock::Acquire(const std::string& path) {
    Release();
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // A signal that interrupts the wait starts it again.
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(fd);
            return false;
        }
    }
    fd_ = fd;
    return true;
}

void CommandLineLock::Release() {
    if (fd_ < 0) return;
    flock(fd_, LOCK_UN);
    close(fd_);
    fd_ = -1;
}

}  // namespace colvanta
