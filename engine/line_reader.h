#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace colvanta {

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

// A regular file, opened once for both passes.
class FileSource : public ByteSource {
public:
    // Throws Failure("Cannot open file %s") when `path` is missing, unreadable or not a
    // regular file (a folder, or a pipe that would block the conversion).
    explicit FileSource(const std::string& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::size_t Read(char* buffer, std::size_t size) override;
    void Rewind() override;
    // Whether the file's size or modification time moved since it was opened, which
    // would make the two passes disagree.
    bool ChangedSinceOpen() const;

private:
    std::string path_;
    int fd_ = -1;
    struct stat opened_ {};
};

// Splits a source into lines at CR LF, a lone CR or a lone LF, in chunks so that only a
// chunk and the current line are held. A NUL byte ends the text, and a final line break
// adds no empty line.
class LineReader {
public:
    explicit LineReader(ByteSource& source, std::size_t chunkSize = 1 << 20);

    // The next line, valid until the next call; false at the end of the text.
    bool Next(std::string_view& line);
    // Back to the first line.
    void Rewind();

private:
    bool Refill();
    std::size_t Find(char c, std::size_t& cached);

    ByteSource& source_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;    // the source has no more bytes
    bool stopped_ = false;  // a NUL ended the text
    // Where the next LF, CR and NUL lie, so that each byte is searched once per pass.
    std::size_t nextLf_ = static_cast<std::size_t>(-1);
    std::size_t nextCr_ = static_cast<std::size_t>(-1);
    std::size_t nextNul_ = static_cast<std::size_t>(-1);
};

}  // namespace colvanta
