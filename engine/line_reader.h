#pragma once

#include "common/byte_buffer.h"
#include "common/failure.h"
#include "engine/byte_source.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace colvanta {

// The longest line a report may have; a longer one means the file is not a report.
inline constexpr std::size_t kMaxLineBytes = std::size_t{64} << 20;

// Thrown where a source turns out not to be a text report; the caller names the file.
class NotATextReport : public ReportRefused {
  public:
    NotATextReport();
};

// Thrown for a source without a line of text; the caller names the file.
class EmptyReport : public ReportRefused {
  public:
    EmptyReport();
};

// Splits a source into lines at CR LF, a lone CR or a lone LF, in chunks so that only a
// chunk and the current line are held. Every NUL byte reads as a space, and a final line
// break adds no empty line. Throws NotATextReport for a line longer than kMaxLineBytes
// as soon as it is seen.
class LineReader {
  public:
    explicit LineReader(ByteSource& source, std::size_t chunkSize = 1 << 20);
    // Reads through `buffer`, which a caller reuses from part to part of a file.
    LineReader(ByteSource& source, ByteBuffer& buffer, std::size_t chunkSize);

    // The next line, valid until the next call and followed by kCellSlack readable
    // bytes; false at the end of the text.
    bool Next(std::string_view& line);
    // Back to the first line.
    void Rewind();

  private:
    bool Refill();
    std::size_t Find(char c, std::size_t& cached);

    ByteSource& source_;
    ByteBuffer ownBuffer_;
    ByteBuffer& buffer_;  // bytes [begin_, end_) are unread; capacity is the chunk size
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;  // the source has no more bytes
    // Where the next LF and CR lie, so that each byte is searched once per pass.
    std::size_t nextLf_ = static_cast<std::size_t>(-1);
    std::size_t nextCr_ = static_cast<std::size_t>(-1);
};

// The text of another source after its first `count` lines (ended as LineReader ends
// them), for a report whose top lines are left out.
class LinesSkippedSource : public ByteSource {
  public:
    LinesSkippedSource(ByteSource& inner, std::int64_t count) : inner_(inner), count_(count) {}
    std::size_t Read(char* buffer, std::size_t size) override;
    void Rewind() override;
    // The bytes the skipped lines take.
    std::int64_t SkippedBytes();

  private:
    void Skip();

    ByteSource& inner_;
    std::int64_t count_;
    bool skipped_ = false;
    std::int64_t skippedBytes_ = 0;
    std::vector<char> held_;  // read past the skipped lines, not given out yet
    std::size_t heldBegin_ = 0;
};

}  // namespace colvanta
