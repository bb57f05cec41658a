#include "shell/process_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace colvanta {
namespace {

// Opens a lock file of the program's own, never through a symbolic link: a link in its
// place (dangling or not) is removed. A folder that refuses new files may still hold the
// lock file; where there is none, a lock file for the folder in a private folder of the
// user under the runtime or temporary folder takes its place, so that the lock holds.
int OpenLockFile(const std::string& path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno == ELOOP) {
            unlink(path.c_str());
            continue;
        }
        if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) return fd;
        break;
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    struct stat folderState {};
    if (stat(folder.c_str(), &folderState) != 0) return -1;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string privateFolder =
        (runtime && *runtime == '/' ? std::string(runtime) : std::string("/tmp")) +
        "/colvanta-locks-" + std::to_string(getuid());
    mkdir(privateFolder.c_str(), 0700);
    struct stat own {};
    // Only a folder of this user's, and no link to one, may hold it.
    if (lstat(privateFolder.c_str(), &own) != 0 || !S_ISDIR(own.st_mode) ||
        own.st_uid != getuid() || (own.st_mode & 077) != 0)
        return -1;
    const std::string stand = privateFolder + "/" + std::to_string(folderState.st_dev) + "-" +
                              std::to_string(folderState.st_ino) + "-" +
                              (slash == std::string::npos ? path : path.substr(slash + 1));
    return open(stand.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace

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
    const int fd = OpenLockFile(path);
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
