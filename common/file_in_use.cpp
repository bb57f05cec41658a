/*
 * Tells whether a file is being written by asking the kernel for a read lease first and searching
 * /proc when the lease gives no clear answer. The search goes from processes to their descriptors,
 * then reads the access mode of those that lead to the same file. It stops at the first writer
 * found.
 */
#include "common/file_in_use.h"
#include "common/whole_number.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

namespace colvanta {
namespace {

// The flags in fdinfo are octal: 0100001 masked with O_ACCMODE leaves 1, which is O_WRONLY. A
// descriptor that closed meanwhile, or flags that don't parse, count as not writing.
bool DescriptorOpenForWriting(const std::string& fdinfoPath) {
    std::ifstream info(fdinfoPath);
    std::string key;
    while (info >> key) {
        if (key == "flags:") {
            std::string octal;
            info >> octal;
            const long flags = ParseWholeNumber<long>(octal, 8).value_or(0);
            const long mode = flags & O_ACCMODE;
            return mode == O_WRONLY || mode == O_RDWR;
        }
    }
    return false;
}

bool ProcessHasWriter(const std::string& pidFolder, const struct stat& target) {
    const std::string fdFolder = pidFolder + "/fd";
    DIR* dir = opendir(fdFolder.c_str());
    // Fails for a process that has ended or that this user may not inspect; it then counts as no
    // writer.
    if (!dir) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        struct stat st {};
        const std::string link = fdFolder + "/" + entry->d_name;
        if (stat(link.c_str(), &st) != 0) continue;
        // Following the link reaches the open file itself, so device and inode match whatever name
        // it was opened by.
        if (st.st_dev != target.st_dev || st.st_ino != target.st_ino) continue;
        if (DescriptorOpenForWriting(pidFolder + "/fdinfo/" + entry->d_name)) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

}  // namespace

bool IsOpenForWritingByAnyProcess(const std::string& path) {
    struct stat target {};
    if (stat(path.c_str(), &target) != 0) return false;
    DIR* proc = opendir("/proc");
    if (!proc) return false;
    bool found = false;
    while (const dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        if (ProcessHasWriter(std::string("/proc/") + entry->d_name, target)) {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}

bool IsFileInUse(const std::string& path) {
    // A writer that opens the file while the lease is held breaks it with SIGIO, whose
    // default action would end the program: the signal is ignored unless someone
    // handles it already. The lease is dropped at once in any case.
    static std::once_flag quietLeaseBreaks;
    std::call_once(quietLeaseBreaks, [] {
        struct sigaction current {};
        if (sigaction(SIGIO, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            std::signal(SIGIO, SIG_IGN);
    });
    // O_NONBLOCK: a FIFO must not block the test.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A missing path, or one that runs through something that is no folder, is not in use; any
    // other failure, such as EACCES, counts as in use.
    if (fd < 0) return errno != ENOENT && errno != ENOTDIR;
    bool inUse = false;
    if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        fcntl(fd, F_SETLEASE, F_UNLCK);
    } else if (errno == EAGAIN) {
        inUse = true;
    } else {
        // The descriptor opened above is read-only, so the search doesn't take it for a writer.
        inUse = IsOpenForWritingByAnyProcess(path);
    }
    close(fd);
    return inUse;
}

}  // namespace colvanta
