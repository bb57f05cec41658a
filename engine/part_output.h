#pragma once

#include "common/byte_sink.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace colvanta {

// An unnamed temporary file that threads write at once, each at offsets of its own, and
// that is then read back in order.
class OffsetFile {
  public:
    OffsetFile();
    ~OffsetFile();
    OffsetFile(const OffsetFile&) = delete;
    OffsetFile& operator=(const OffsetFile&) = delete;

    void WriteAt(std::uint64_t offset, std::string_view bytes) const;
    // Hands its first `size` bytes, in order, to `read` a piece at a time.
    void ForEachPiece(std::uint64_t size, const std::function<void(std::string_view)>& read) const;
    // Gives back what it holds.
    void Empty() const;

  private:
    int fd_;
};

// The output of one part of a report made on its own thread, before its place in the
// destination is known. Up to `memoryLimit` bytes stay in memory; the rest goes to an
// unnamed temporary file, so that a table far wider than its report (thousands of mostly
// empty columns) never holds its output in memory.
class PartOutput : public ByteSink {
  public:
    explicit PartOutput(std::size_t memoryLimit = std::size_t{4} << 20);
    ~PartOutput() override;
    PartOutput(const PartOutput&) = delete;
    PartOutput& operator=(const PartOutput&) = delete;

    void Write(std::string_view bytes) override;
    std::uint64_t size() const { return memory_.size() + spilled_; }
    // Hands everything written, in order, to `write` a piece at a time.
    void ForEachPiece(const std::function<void(std::string_view)>& write) const;
    // Empties it for the next part.
    void Clear();

  private:
    std::size_t memoryLimit_;
    std::string memory_;
    std::optional<OffsetFile> spill_;
    std::uint64_t spilled_ = 0;
};

}  // namespace colvanta
