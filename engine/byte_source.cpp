/*
 * Reads source bytes from memory or a file, and cuts a file into ranges that begin at line starts.
 * A SourceFile holds one descriptor and reads at explicit offsets, so several FileRange objects
 * can share it, each with its own position; it must outlive them. SplitAtLineStarts and
 * CutFirstRange use the same search for line breaks, so they agree on where a line begins. A
 * process-wide counter sums the bytes read from files, including those read by the searches.
 */
#include "engine/byte_source.h"

#include "common/failure.h"
#include "common/translate.h"
#include "engine/line_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace colvanta {

std::size_t MemorySource::Read(char* buffer, std::size_t size) {
    const std::size_t n = std::min(size, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

SourceFile::SourceFile(const std::string& path) : path_(path) {
    // O_NONBLOCK so that opening a FIFO cannot wait for a writer.
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0 || fstat(fd_, &opened_) != 0 || !S_ISREG(opened_.st_mode)) {
        // The destructor does not run when a constructor throws, so the descriptor is closed here.
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        throw Failure(FormatTranslated("Cannot open file %s", path));
    }
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

SourceFile::~SourceFile() {
    if (fd_ >= 0) close(fd_);
}

namespace {
std::atomic<std::uint64_t> bytesRead{0};
}  // namespace

std::uint64_t SourceBytesRead() {
    return bytesRead.load(std::memory_order_relaxed);
}

// pread leaves the descriptor's own position alone, so threads do not disturb each other. A call
// broken off by a signal is tried again; a short read is handed on as it is, and 0 means the end
// of the file.
std::size_t SourceFile::ReadAt(std::int64_t offset, char* buffer, std::size_t size) const {
    for (;;) {
        const ssize_t n = pread(fd_, buffer, size, offset);
        if (n >= 0) {
            bytesRead.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) {
            throw Failure(
                FormatTranslated("Cannot read file %s (%s)", path_, std::strerror(errno)));
        }
    }
}

bool SourceFile::ChangedSinceOpen() const {
    struct stat now {};
    if (fstat(fd_, &now) != 0) return true;
    return now.st_size != opened_.st_size || now.st_mtim.tv_sec != opened_.st_mtim.tv_sec ||
           now.st_mtim.tv_nsec != opened_.st_mtim.tv_nsec;
}

std::size_t FileRange::Read(char* buffer, std::size_t size) {
    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(size), end_ - position_));
    if (wanted == 0) return 0;
    const std::size_t n = file_.ReadAt(position_, buffer, wanted);
    position_ += static_cast<std::int64_t>(n);
    return n;
}

namespace {

// The first position at or after `from` where a line starts; the file size if none.
// Throws NotATextReport when no line break comes within the longest line a report has.
std::int64_t NextLineStart(const SourceFile& file, std::int64_t from) {
    char block[1 << 16];
    // Starting a byte early lets `from` itself count: if the byte before it is LF, `from` is the
    // answer. So `from` must be at least 1.
    std::int64_t offset = from - 1;  // the byte that may end a line
    while (offset < file.size()) {
        if (offset - from > static_cast<std::int64_t>(kMaxLineBytes)) throw NotATextReport();
        const std::size_t n = file.ReadAt(offset, block, sizeof block);
        if (n == 0) break;
        for (std::size_t i = 0; i < n; ++i) {
            const std::int64_t at = offset + static_cast<std::int64_t>(i);
            if (block[i] == '\n') return at + 1;
            if (block[i] == '\r') {
                // CR LF is one line break, and its LF may lie beyond the block, so a CR in the
                // last place costs a read of one more byte.
                char next = 0;
                const bool hasNext =
                    i + 1 < n ? (next = block[i + 1], true) : file.ReadAt(at + 1, &next, 1) == 1;
                return hasNext && next == '\n' ? at + 2 : at + 1;
            }
        }
        offset += static_cast<std::int64_t>(n);
    }
    return file.size();
}

}  // namespace

std::vector<std::pair<std::int64_t, std::int64_t>> SplitAtLineStarts(const SourceFile& file,
                                                                     unsigned parts,
                                                                     std::int64_t from) {
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    std::int64_t begin = from;
    for (unsigned part = 1; part < parts && begin < file.size(); ++part) {
        // Dividing first rounds down, and the last range takes the rest. From 0, 1000 bytes in 4
        // parts aim at 250, 500 and 750; with fewer bytes than parts the step is 0 and the file
        // stays whole.
        const std::int64_t target = from + (file.size() - from) / parts * part;
        // A line may have run past this target: if the cut for 250 fell at 600, 500 gives no range
        // of its own.
        if (target <= begin) continue;
        const std::int64_t start = NextLineStart(file, target);
        // A long line: its part would hold it while other threads hold theirs.
        if (start - target > kLongLineBytes) return {{from, file.size()}};
        if (start >= file.size()) break;
        ranges.emplace_back(begin, start);
        begin = start;
    }
    ranges.emplace_back(begin, file.size());
    return ranges;
}

void CutFirstRange(const SourceFile& file,
                   std::vector<std::pair<std::int64_t, std::int64_t>>& ranges, std::int64_t bytes) {
    if (ranges.empty()) return;
    const auto [begin, end] = ranges.front();
    if (end - begin <= bytes) return;
    const std::int64_t start = NextLineStart(file, begin + bytes);
    if (start - (begin + bytes) > kLongLineBytes || start >= end) return;
    ranges.front().second = start;
    ranges.insert(ranges.begin() + 1, {start, end});
}

std::int64_t FindLineStart(const SourceFile& file, std::int64_t begin, std::int64_t end,
                           const std::function<bool(std::string_view)>& wanted) {
    constexpr std::size_t kShown = 1 << 16;
    std::string line;
    std::int64_t lineStart = begin;
    bool afterCr = false;
    char block[1 << 16];
    for (std::int64_t at = begin; lineStart < end;) {
        const std::size_t n = at < file.size() ? file.ReadAt(at, block, sizeof block) : 0;
        // At the end of the file a last line without a break is still tested, but an empty rest is
        // no line. Blank lines that have a break are tested.
        if (n == 0) return !line.empty() && wanted(line) ? lineStart : end;
        for (std::size_t i = 0; i < n; ++i) {
            const char c = block[i];
            const std::int64_t position = at + static_cast<std::int64_t>(i);
            // The LF of a CR LF belongs to the break, even when it opens a new block. This comes
            // before the check against `end`, since it moves lineStart.
            if (afterCr) {
                afterCr = false;
                if (c == '\n') {
                    lineStart = position + 1;
                    continue;
                }
            }
            if (lineStart >= end) return end;
            if (c == '\n' || c == '\r') {
                if (wanted(line)) return lineStart;
                line.clear();
                lineStart = position + 1;
                afterCr = c == '\r';
            } else if (line.size() < kShown) {
                line += c;
            }
        }
        at += static_cast<std::int64_t>(n);
    }
    return end;
}

}  // namespace colvanta
