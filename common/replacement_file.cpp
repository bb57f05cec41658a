#include "common/replacement_file.h"

#include "common/failure.h"
#include "common/path_helpers.h"
#include "common/translate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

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
            return static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 8));
        }
    }
    return 022;
}

[[noreturn]] void FailCreate(const std::string& destination) {
    throw Failure(FormatTranslated("Cannot create file %s", destination));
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
    temporary_ = ExtractFilePath(destination_) + "." + ExtractFileName(destination_) + ".XXXXXX";
    fd_ = mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        temporary_.clear();
        FailCreate(destination_);
    }
    buffer_.reserve(kFlushSize);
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

void ReplacementFile::Commit() {
    Flush();
    if (fchmod(fd_, mode_) != 0) FailWrite(errno);
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) FailWrite(errno);
    if (std::rename(temporary_.c_str(), destination_.c_str()) != 0) FailCreate(destination_);
    temporary_.clear();
}

}  // namespace colvanta
