#pragma once

#include "engine/byte_source.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace colvanta {

enum class Utf16Order { LittleEndian, BigEndian };

// Whether `source` is UTF-16 text: it begins with the byte-order mark FF FE or FE FF,
// has an even length and holds only valid code units (surrogates in pairs). A source
// that begins with a mark is read through once; it is rewound either way.
std::optional<Utf16Order> DetectUtf16(ByteSource& source);

// The UTF-16 text of another source as UTF-8; its byte-order mark becomes the UTF-8
// one, EF BB BF. The other source must be valid UTF-16 (DetectUtf16).
class Utf16ToUtf8Source : public ByteSource {
  public:
    Utf16ToUtf8Source(ByteSource& utf16, Utf16Order order) : utf16_(utf16), order_(order) {}
    std::size_t Read(char* buffer, std::size_t size) override;
    void Rewind() override;

  private:
    // Decodes the next character into pending_; false at the end.
    bool DecodeNext();
    bool ReadUnit(unsigned& unit);

    ByteSource& utf16_;
    Utf16Order order_;
    std::vector<unsigned char> input_ = std::vector<unsigned char>(1 << 16);
    std::size_t inputBegin_ = 0;
    std::size_t inputEnd_ = 0;
    unsigned char pending_[4] = {};
    std::size_t pendingBegin_ = 0;
    std::size_t pendingEnd_ = 0;
};

// Throws NotATextReport when more than 1% of the first 64 KiB of `source` are control
// bytes that no report holds (any but TAB, LF, VT, FF, CR, ESC and NUL), as in a
// program or an image. Rewinds the source.
void CheckIsTextReport(ByteSource& source);

}  // namespace colvanta
