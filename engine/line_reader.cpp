/*
 * Turns a byte source into lines while holding little more than a chunk or the current line. Next
 * looks for the nearest LF or CR among the unread bytes and hands out a view up to it. When there
 * is none, Refill moves the unread bytes to the front of the buffer and reads more behind them, so
 * a view or a cached break position does not outlast a refill. A second source drops a number of
 * leading lines from another one and passes on the rest, so a reader can sit on top of it
 * unchanged.
 */
#include "engine/line_reader.h"

#include "common/translate.h"
#include "engine/csv_quote.h"

#include <algorithm>
#include <cstring>

namespace colvanta {
namespace {

constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
// Room for the longest line and its CR LF: a full buffer of this size holds no line
// that a report may have.
constexpr std::size_t kMaxBufferBytes = kMaxLineBytes + 2;

// Replaces byte for byte in place, so the positions and counts kept for the buffer stay right.
void NulsToSpaces(char* bytes, std::size_t size) {
    char* const end = bytes + size;
    while (auto* nul = static_cast<char*>(std::memchr(bytes, '\0', end - bytes))) {
        *nul = ' ';
        bytes = nul + 1;
    }
}

}  // namespace

NotATextReport::NotATextReport()
    : ReportRefused(FormatTranslated("%s is not a text report", Translate("The source"))) {}

EmptyReport::EmptyReport()
    : ReportRefused(
          FormatTranslated("%s is empty: it holds no text to convert", Translate("The source"))) {}

LineReader::LineReader(ByteSource& source, std::size_t chunkSize)
    : source_(source),
      ownBuffer_(std::max<std::size_t>(chunkSize, 2) + kCellSlack),
      buffer_(ownBuffer_) {}

// Here ownBuffer_ takes no part: reading goes through the caller's buffer, which must outlive the
// reader.
LineReader::LineReader(ByteSource& source, ByteBuffer& buffer, std::size_t chunkSize)
    : source_(source), buffer_(buffer) {
    buffer_.Clear();
    buffer_.Reserve(std::max<std::size_t>(chunkSize, 2) + kCellSlack);
}

void LineReader::Rewind() {
    source_.Rewind();
    begin_ = end_ = 0;
    nextLf_ = nextCr_ = kUnknown;
    // Left true, this would make Refill return false at once and the second pass would find no
    // text.
    atEnd_ = false;
}

std::size_t LineReader::Find(char c, std::size_t& cached) {
    // kUnknown is the largest value, so it needs its own test; a position before begin_ lies in
    // text already handed out. A character that is absent gives end_, which Next takes as not
    // found.
    if (cached == kUnknown || cached < begin_) {
        const void* hit = std::memchr(buffer_.data() + begin_, c, end_ - begin_);
        cached =
            hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - buffer_.data()) : end_;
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
    // The last kCellSlack bytes are never filled, so that every line has them after it.
    if (end_ + kCellSlack == buffer_.capacity()) {  // a line longer than a chunk
        if (end_ >= kMaxBufferBytes) throw NotATextReport();
        buffer_.Resize(end_);
        buffer_.GrowCapacityUpTo(kMaxBufferBytes + kCellSlack);
    }
    const std::size_t n =
        source_.Read(buffer_.data() + end_, buffer_.capacity() - kCellSlack - end_);
    // The result is still true, so Next looks once more: a CR held back at the end of the bytes
    // then counts as a whole break.
    if (n == 0) atEnd_ = true;
    NulsToSpaces(buffer_.data() + end_, n);
    end_ += n;
    // Cached positions shifted with the bytes; search again.
    nextLf_ = nextCr_ = kUnknown;
    return true;
}

bool LineReader::Next(std::string_view& line) {
    for (;;) {
        const std::size_t lf = Find('\n', nextLf_);
        const std::size_t cr = Find('\r', nextCr_);
        const std::size_t stop = std::min(lf, cr);
        if (stop < end_) {
            const char* data = buffer_.data();
            std::size_t breakLength = 1;
            if (data[stop] == '\r') {
                // A CR at the end of the bytes read may be the first half of CR LF.
                if (stop + 1 == end_ && !atEnd_) {
                    // The refill may move the bytes, so data and stop are stale and the search
                    // starts over. With "a\r" read and "\n" still to come, the second pass sees
                    // both halves and sets breakLength to 2.
                    Refill();
                    continue;
                }
                if (stop + 1 < end_ && data[stop + 1] == '\n') breakLength = 2;
            }
            line = std::string_view(data + begin_, stop - begin_);
            begin_ = stop + breakLength;
            break;
        }
        if (!Refill()) {
            if (begin_ == end_) return false;
            line = std::string_view(buffer_.data() + begin_, end_ - begin_);
            begin_ = end_;
            break;
        }
    }
    if (line.size() > kMaxLineBytes) throw NotATextReport();
    return true;
}

void LinesSkippedSource::Skip() {
    skipped_ = true;
    std::int64_t left = count_;
    bool afterCr = false;
    std::vector<char> chunk(1 << 16);
    // With left at 0, afterCr keeps the loop going, as an LF that opens the next chunk still
    // belongs to the last skipped line. For count_ 1, "a\r\nb" gives 3 skipped bytes and holds
    // "b".
    while (left > 0 || afterCr) {
        const std::size_t n = inner_.Read(chunk.data(), chunk.size());
        // The source has no more lines than were to be skipped: nothing is held and skippedBytes_
        // is its whole size.
        if (n == 0) return;
        std::size_t i = 0;
        for (; i < n; ++i) {
            const char c = chunk[i];
            if (afterCr) {
                afterCr = false;
                if (c == '\n') continue;
            }
            if (left == 0) break;  // the first byte kept
            if (c == '\n' || c == '\r') {
                --left;
                afterCr = c == '\r';
            }
        }
        skippedBytes_ += static_cast<std::int64_t>(i);
        if (i < n) {
            held_.assign(chunk.begin() + static_cast<std::ptrdiff_t>(i),
                         chunk.begin() + static_cast<std::ptrdiff_t>(n));
            return;
        }
    }
}

std::size_t LinesSkippedSource::Read(char* buffer, std::size_t size) {
    if (!skipped_) Skip();
    if (heldBegin_ < held_.size()) {
        const std::size_t n = std::min(size, held_.size() - heldBegin_);
        std::memcpy(buffer, held_.data() + heldBegin_, n);
        heldBegin_ += n;
        return n;
    }
    return inner_.Read(buffer, size);
}

void LinesSkippedSource::Rewind() {
    inner_.Rewind();
    skipped_ = false;
    skippedBytes_ = 0;
    held_.clear();
    heldBegin_ = 0;
}

std::int64_t LinesSkippedSource::SkippedBytes() {
    // This may read from the inner source; what it reads too far waits in held_, so a later Read
    // loses nothing.
    if (!skipped_) Skip();
    return skippedBytes_;
}

}  // namespace colvanta
