#include "common/replacement_file.h"

#include "common/failure.h"
#include "common/owned_temporary.h"
#include "common/path_helpers.h"
#include "common/translate.h"
#include "common/whole_number.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

namespace colvanta {
namespace {

constexpr std::size_t kFlushSize = 1 << 20;

// umask() cannot be read without setting it, which would race with other threads.
unsigned CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "Umask:") {
            std::string value;
            status >> value;
            return ParseWholeNumber<unsigned>(value, 8).value_or(022);
        }
    }
    return 022;
}

// fdatasync, through interruptions; a file system that cannot sync (EINVAL, as some
// special ones) has nothing more to write.
bool SyncData(int fd) {
    int result;
    do {
        result = fdatasync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0 || errno == EINVAL || errno == EROFS;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// fsync of the folder that holds `path`, so that a rename in it is on disk.
bool SyncFolderOf(const std::string& path) {
    const int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES;  // a folder we may write but not read: nothing to do
    int result;
    do {
        result = fsync(fd);
    } while (result != 0 && errno == EINTR);
    const int error = errno;
    close(fd);
    errno = error;
    return result == 0 || errno == EINVAL || errno == EROFS;
}

[[noreturn]] void FailCreate(const std::string& destination) {
    throw Failure(FormatTranslated("Cannot create file %s", destination));
}

std::atomic<bool> unnamedTemporaries{true};

// A file with no name in `folder`: a process killed while writing it leaves nothing.
// -1 where the file system cannot make one, or where it could not be named later.
int OpenUnnamedFile(const std::string& folder) {
    if (!unnamedTemporaries || access("/proc/self/fd", X_OK) != 0) return -1;
    return open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

}  // namespace

ReplacementFile::ReplacementFile(std::string destination, std::optional<unsigned> mode)
    : destination_(std::move(destination)) {
    struct stat existing {};
    if (stat(destination_.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) FailCreate(destination_);
        mode_ = existing.st_mode & 07777;  // a replaced file keeps its permissions
    } else {
        mode_ = 0666 & ~CurrentUmask();
    }
    if (mode) mode_ = *mode;
    const std::string folder = ExtractFilePath(destination_);
    RemoveStaleTemporaries(folder);
    fd_ = OpenUnnamedFile(folder);
    if (fd_ < 0) {
        temporary_ = OwnedTemporaryTemplate(destination_);
        fd_ = mkostemp(temporary_.data(), O_CLOEXEC);
        if (fd_ < 0) {
            temporary_.clear();
            FailCreate(destination_);
        }
    }
    buffer_.reserve(kFlushSize);
}

void ReplacementFile::UseUnnamedTemporaries(bool on) {
    unnamedTemporaries = on;
}

void ReplacementFile::NameTemporary() {
    // Linked under a name that says whose it is only now that it is complete: only a kill
    // between the link and the rename can leave it behind, and the next run removes it.
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = OwnedTemporaryTemplate(destination_);
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        thread_local std::mt19937 random{std::random_device{}()};
        for (std::size_t i = name.size() - 6; i < name.size(); ++i)
            name[i] = kLetters[random() % (sizeof kLetters - 1)];
        if (linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary_ = name;
            return;
        }
        if (errno != EEXIST) break;
    }
    FailCreate(destination_);
}

ReplacementFile::~ReplacementFile() {
    if (fd_ >= 0) close(fd_);
    if (!temporary_.empty()) unlink(temporary_.c_str());
}

void ReplacementFile::Write(std::string_view bytes) {
    if (buffer_.empty() && bytes.size() >= kFlushSize) {
        WriteAll(bytes);  // large writes skip the copy into the buffer
        return;
    }
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushSize) Flush();
}

void ReplacementFile::Flush() {
    WriteAll(buffer_);
    buffer_.clear();
}

void ReplacementFile::WriteAll(std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd_, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            FailWrite(errno);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

void ReplacementFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) continue;
            FailWrite(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += static_cast<std::uint64_t>(written);
    }
}

void ReplacementFile::FailWrite(int error) {
    throw Failure(
        FormatTranslated("Cannot write file %s (%s)", destination_, std::strerror(error)));
}

void ReplacementFile::Commit(FolderSync* later) {
    Flush();
    if (fchmod(fd_, mode_) != 0) FailWrite(errno);
    // On disk before it replaces anything: after a power cut the destination is the old
    // file or the complete new one, never an empty one (and a source deleted after the
    // conversion has its output).
    if (!later && !SyncData(fd_)) FailWrite(errno);
    if (temporary_.empty()) NameTemporary();
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) FailWrite(errno);
    if (std::rename(temporary_.c_str(), destination_.c_str()) != 0) FailCreate(destination_);
    temporary_.clear();
    // The rename is on disk only with its folder.
    if (later) {
        later->Add(FolderOf(destination_));
    } else if (!SyncFolderOf(destination_)) {
        FailWrite(errno);
    }
}

}  // namespace colvanta
