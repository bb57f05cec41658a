#include "engine/line_reader.h"

#include "common/failure.h"
#include "common/translate.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace colvanta {
namespace {
constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
}  // namespace

std::size_t MemorySource::Read(char* buffer, std::size_t size) {
    const std::size_t n = std::min(size, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

FileSource::FileSource(const std::string& path) : path_(path) {
    // O_NONBLOCK so that opening a FIFO cannot wait for a writer.
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0 || fstat(fd_, &opened_) != 0 || !S_ISREG(opened_.st_mode)) {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        throw Failure(FormatTranslated("Cannot open file %s", path));
    }
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

FileSource::~FileSource() {
    if (fd_ >= 0) close(fd_);
}

std::size_t FileSource::Read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) {
            throw Failure(FormatTranslated("Cannot read file %s (%s)", path_, std::strerror(errno)));
        }
    }
}

void FileSource::Rewind() {
    if (lseek(fd_, 0, SEEK_SET) != 0) {
        throw Failure(FormatTranslated("Cannot read file %s (%s)", path_, std::strerror(errno)));
    }
}

bool FileSource::ChangedSinceOpen() const {
    struct stat now {};
    if (fstat(fd_, &now) != 0) return true;
    return now.st_size != opened_.st_size || now.st_mtim.tv_sec != opened_.st_mtim.tv_sec ||
           now.st_mtim.tv_nsec != opened_.st_mtim.tv_nsec;
}

LineReader::LineReader(ByteSource& source, std::size_t chunkSize)
    : source_(source), buffer_(std::max<std::size_t>(chunkSize, 2)) {}

void LineReader::Rewind() {
    source_.Rewind();
    begin_ = end_ = 0;
    nextLf_ = nextCr_ = nextNul_ = kUnknown;
    atEnd_ = stopped_ = false;
}

std::size_t LineReader::Find(char c, std::size_t& cached) {
    if (cached == kUnknown || cached < begin_) {
        const void* hit = std::memchr(buffer_.data() + begin_, c, end_ - begin_);
        cached = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - buffer_.data())
                     : end_;
    }
    return cached;
}

bool LineReader::Refill() {
    if (atEnd_) return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);  // a line longer than a chunk
    const std::size_t n = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
    if (n == 0) atEnd_ = true;
    end_ += n;
    // Cached positions shifted with the bytes; search again.
    nextLf_ = nextCr_ = nextNul_ = kUnknown;
    return true;
}

bool LineReader::Next(std::string_view& line) {
    if (stopped_) return false;
    for (;;) {
        const std::size_t lf = Find('\n', nextLf_);
        const std::size_t cr = Find('\r', nextCr_);
        const std::size_t nul = Find('\0', nextNul_);
        const std::size_t stop = std::min({lf, cr, nul});
        if (stop < end_) {
            const char* data = buffer_.data();
            if (data[stop] == '\0') {
                stopped_ = true;
                if (stop == begin_) return false;
                line = std::string_view(data + begin_, stop - begin_);
                begin_ = stop;
                return true;
            }
            std::size_t breakLength = 1;
            if (data[stop] == '\r') {
                // A CR at the end of the bytes read may be the first half of CR LF.
                if (stop + 1 == end_ && !atEnd_) {
                    Refill();
                    continue;
                }
                if (stop + 1 < end_ && data[stop + 1] == '\n') breakLength = 2;
            }
            line = std::string_view(data + begin_, stop - begin_);
            begin_ = stop + breakLength;
            return true;
        }
        if (!Refill()) {
            if (begin_ == end_) return false;
            line = std::string_view(buffer_.data() + begin_, end_ - begin_);
            begin_ = end_;
            return true;
        }
    }
}

}  // namespace colvanta
