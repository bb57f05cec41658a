#pragma once

#include "common/byte_sink.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace colvanta {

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
    int spillFd_ = -1;
    std::uint64_t spilled_ = 0;
};

}  // namespace colvanta
