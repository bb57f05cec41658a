#include "batch/source_readiness.h"

#include "common/file_in_use.h"
#include "common/owned_temporary.h"
#include "common/path_helpers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace colvanta {
namespace {

// Whether the file is there but can never be read by this process (its permissions), in
// which case waiting for its writer would only delay the error.
bool CannotBeOpened(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        return false;
    }
    return errno != ENOENT && errno != ENOTDIR;
}

}  // namespace

bool IsTemporaryName(const std::string& path) {
    return ExtractFileName(path).rfind('~', 0) == 0 || IsOwnedTemporaryName(path);
}

void WaitWhileInUse(const std::string& path, std::chrono::milliseconds timeout,
                    std::stop_token stop) {
    if (CannotBeOpened(path)) return;
    const auto start = std::chrono::steady_clock::now();
    while (!stop.stop_requested() && IsFileInUse(path)) {
        if (std::chrono::steady_clock::now() - start >= timeout) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace colvanta
