#include "shell/process_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace colvanta {

ProcessLock::Result ProcessLock::Acquire(const std::string& path,
                                         const std::function<bool()>& stop) {
    return Take(path, true, stop);
}

ProcessLock::Result ProcessLock::TryAcquire(const std::string& path) {
    return Take(path, false, {});
}

ProcessLock::Result ProcessLock::Take(const std::string& path, bool wait,
                                      const std::function<bool()>& stop) {
    Release();
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A folder that refuses new files may still hold the lock file.
    if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Result::Unavailable;
    while (flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        const int error = errno;
        if (error == EINTR && !(stop && stop())) continue;
        close(fd);
        if (error == EINTR) return Result::Stopped;
        return error == EWOULDBLOCK ? Result::HeldByAnother : Result::Unavailable;
    }
    fd_ = fd;
    return Result::Acquired;
}

void ProcessLock::Release() {
    if (fd_ < 0) return;
    flock(fd_, LOCK_UN);
    close(fd_);
    fd_ = -1;
}

}  // namespace colvanta
