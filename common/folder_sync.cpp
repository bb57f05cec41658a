/*
 * Collects folders without repeats and flushes the file system behind each with syncfs, gathering
 * failures into one text.
 */
#include "common/folder_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace colvanta {

void FolderSync::Add(const std::string& folder) {
    folders_.insert(folder);
}

std::string FolderSync::SyncAll() {
    std::set<std::string> folders;
    // Emptying the member first means a failed folder is not tried again unless it is added again.
    folders.swap(folders_);
    std::string failed;
    for (const std::string& folder : folders) {
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int result = fd < 0 ? -1 : syncfs(fd);
        // Saved before close, which may change errno.
        const int error = errno;
        if (fd >= 0) close(fd);
        if (result != 0 && error != EINVAL && error != EROFS)
            failed += (failed.empty() ? "" : "; ") + folder + " (" + std::strerror(error) + ")";
    }
    return failed;
}

}  // namespace colvanta
