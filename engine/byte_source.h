#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace colvanta {

// The bytes this process has read from source files so far, by every thread: what a
// progress display measures a long conversion by (each pass reads the file once).
std::uint64_t SourceBytesRead();

// The bytes of a source, readable from the start again for a second pass.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Up to `size` bytes; 0 at the end. Throws Failure when the source cannot be read.
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;
    virtual void Rewind() = 0;
};

class MemorySource : public ByteSource {
  public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t Read(char* buffer, std::size_t size) override;
    void Rewind() override { position_ = 0; }

  private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

// A source file, opened once for both passes and for every part read in parallel.
class SourceFile {
  public:
    // Throws Failure("Cannot open file %s") when `path` is missing, unreadable or not a
    // regular file (a folder, or a pipe that would block the conversion).
    explicit SourceFile(const std::string& path);
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    std::int64_t size() const { return opened_.st_size; }
    // The file's permission bits (rwx for owner, group and others).
    unsigned permissions() const { return opened_.st_mode & 0777; }
    // Bytes at `offset`, as many as there are up to `size`. Throws Failure.
    std::size_t ReadAt(std::int64_t offset, char* buffer, std::size_t size) const;
    // Whether the file's size or modification time moved since it was opened, which
    // would make the two passes disagree.
    bool ChangedSinceOpen() const;

  private:
    std::string path_;
    int fd_ = -1;
    struct stat opened_ {};
};

// The bytes [begin, end) of a source file; parts of one file are read independently.
class FileRange : public ByteSource {
  public:
    FileRange(const SourceFile& file, std::int64_t begin, std::int64_t end)
        : file_(file), begin_(begin), end_(end), position_(begin) {}
    std::size_t Read(char* buffer, std::size_t size) override;
    void Rewind() override { position_ = begin_; }

  private:
    const SourceFile& file_;
    std::int64_t begin_;
    std::int64_t end_;
    std::int64_t position_;
};

// Lines at least this long are read by one thread only, so that the memory a
// conversion takes follows its longest line, not that times the threads.
inline constexpr std::int64_t kLongLineBytes = 1 << 20;

// Cuts a file into at most `parts` ranges of about equal size, each beginning at the
// start of a line (after LF, CR LF or a lone CR), so that their lines are the file's.
// A file with a line longer than kLongLineBytes where it would be cut stays one range.
// Throws NotATextReport for a line longer than a report's.
// The ranges cover the file from `from`, a line start, to its end.
std::vector<std::pair<std::int64_t, std::int64_t>> SplitAtLineStarts(const SourceFile& file,
                                                                     unsigned parts,
                                                                     std::int64_t from = 0);

// Cuts the first of `ranges` (as SplitAtLineStarts made them) at the first line start
// after `bytes`, where it is longer and no long line stands there.
void CutFirstRange(const SourceFile& file,
                   std::vector<std::pair<std::int64_t, std::int64_t>>& ranges, std::int64_t bytes);

// The offset of the first line that starts in [begin, end) and for which `wanted` holds
// (it sees at most the line's first 64 KiB); `end` when there is none. `begin` must be
// a line start.
std::int64_t FindLineStart(const SourceFile& file, std::int64_t begin, std::int64_t end,
                           const std::function<bool(std::string_view)>& wanted);

}  // namespace colvanta
