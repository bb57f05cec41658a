#pragma once

#include <string>
#include <string_view>

namespace colvanta {

// Where a writer puts its bytes. Write throws Failure when the bytes cannot be kept.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void Write(std::string_view bytes) = 0;
};

// Keeps everything in memory (tests, fuzzing).
class StringSink : public ByteSink {
  public:
    void Write(std::string_view bytes) override { bytes_.append(bytes); }
    const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

}  // namespace colvanta
