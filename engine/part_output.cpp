/*
 * Holds one part's output in memory up to a limit and puts the rest in a temporary file, then
 * gives it all back in the order written. PartOutput keeps the start in `memory_` and counts the
 * file's bytes in `spilled_`, which is both the next write offset and the length to read back.
 * OffsetFile passes explicit offsets, so it keeps no position.
 */
#include "engine/part_output.h"

#include "common/failure.h"
#include "common/translate.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace colvanta {
namespace {

// An unnamed file under TMPDIR (or /tmp), gone when closed.
int OpenSpillFile() {
    const char* base = std::getenv("TMPDIR");
    const std::string folder = base && *base == '/' ? base : "/tmp";
    // Fails where the file system has no unnamed files; the code below then makes a named one and
    // unlinks it while it is open.
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string name = folder + "/colvanta-part-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) unlink(name.c_str());
    if (fd < 0) throw Failure(FormatTranslated("Cannot create file %s", name));
    return fd;
}

}  // namespace

OffsetFile::OffsetFile() : fd_(OpenSpillFile()) {}

OffsetFile::~OffsetFile() {
    close(fd_);
}

// pwrite may write less than asked, so the loop goes on from where it stopped.
void OffsetFile::WriteAt(std::uint64_t offset, std::string_view bytes) const {
    while (!bytes.empty()) {
        const ssize_t n = pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Failure(std::strerror(errno));
        offset += static_cast<std::uint64_t>(n);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void OffsetFile::ForEachPiece(std::uint64_t size,
                              const std::function<void(std::string_view)>& read) const {
    std::vector<char> buffer(std::size_t{1} << 20);
    for (std::uint64_t at = 0; at < size;) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - at));
        const ssize_t n = pread(fd_, buffer.data(), wanted, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ends before `size`, which would otherwise loop forever.
        if (n <= 0) throw Failure(n < 0 ? std::strerror(errno) : "short read");
        read({buffer.data(), static_cast<std::size_t>(n)});
        at += static_cast<std::uint64_t>(n);
    }
}

void OffsetFile::Empty() const {
    (void)!ftruncate(fd_, 0);
}

PartOutput::PartOutput(std::size_t memoryLimit) : memoryLimit_(memoryLimit) {}

PartOutput::~PartOutput() = default;

void PartOutput::Write(std::string_view bytes) {
    // Once anything has spilled, later writes go to the file even if they would fit in memory, or
    // they would be read back too early. With a limit of 100 and 90 held, a write of 20 spills
    // whole, and so does a later one of 5.
    if (spilled_ == 0 && memory_.size() + bytes.size() <= memoryLimit_) {
        memory_.append(bytes);
        return;
    }
    if (!spill_) spill_.emplace();
    spill_->WriteAt(spilled_, bytes);
    spilled_ += bytes.size();
}

void PartOutput::ForEachPiece(const std::function<void(std::string_view)>& write) const {
    if (!memory_.empty()) write(memory_);
    if (spilled_ > 0) spill_->ForEachPiece(spilled_, write);
}

void PartOutput::Clear() {
    memory_.clear();
    if (memory_.capacity() > memoryLimit_) memory_.shrink_to_fit();
    // The file stays open for reuse.
    if (spill_) spill_->Empty();
    spilled_ = 0;
}

}  // namespace colvanta
