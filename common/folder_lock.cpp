/*
 * Holds an exclusive flock on the folder of a file from construction until the descriptor is
 * closed.
 */
#include "common/folder_lock.h"

#include "common/path_helpers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace colvanta {

FolderLock::FolderLock(const std::string& file) {
    const std::string folder = ExtractFilePath(file);
    fd_ = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    // Waits for the current holder; a signal that interrupts the wait starts it again.
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) close(fd_);
}

}  // namespace colvanta
