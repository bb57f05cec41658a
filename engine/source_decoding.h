#pragma once

#include "engine/byte_source.h"

#include <iconv.h>

#include <cstddef>
#include <optional>
#include <string>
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

// The text of another source in a named encoding ("CP850", "ISO-8859-15", "Shift_JIS":
// any name iconv knows) as UTF-8, for reports from systems that write their own code
// page. A byte sequence the encoding does not have becomes U+FFFD. Throws Failure
// naming the encoding when iconv does not know it.
class EncodedToUtf8Source : public ByteSource {
  public:
    EncodedToUtf8Source(ByteSource& encoded, const std::string& encoding);
    ~EncodedToUtf8Source() override;
    EncodedToUtf8Source(const EncodedToUtf8Source&) = delete;
    EncodedToUtf8Source& operator=(const EncodedToUtf8Source&) = delete;
    std::size_t Read(char* buffer, std::size_t size) override;
    void Rewind() override;

  private:
    // The longest byte sequence of one character in any encoding iconv knows.
    static constexpr std::size_t kLongestSequence = 8;
    // Converts the next input into output_; false at the end.
    bool Convert();

    ByteSource& encoded_;
    iconv_t converter_;
    std::vector<char> input_ = std::vector<char>(1 << 16);
    std::size_t inputBegin_ = 0;
    std::size_t inputEnd_ = 0;
    bool ended_ = false;  // the other source has no more bytes
    std::vector<char> output_ = std::vector<char>(1 << 17);
    std::size_t outputBegin_ = 0;
    std::size_t outputEnd_ = 0;
};

// A report's text as the passes read it: converted from the encoding a layout names,
// else from UTF-16 when it begins with a byte-order mark, else the bytes themselves.
// Text that is converted is read as it comes, in one part.
class DecodedReport {
  public:
    // Throws Failure when the encoding named is not known.
    DecodedReport(ByteSource& bytes, const std::string& encoding);
    ByteSource& text() { return *text_; }
    bool converted() const { return text_ != &bytes_; }

  private:
    ByteSource& bytes_;
    std::optional<EncodedToUtf8Source> named_;
    std::optional<Utf16ToUtf8Source> utf16_;
    ByteSource* text_;
};

// Whether iconv converts `encoding` into UTF-8.
bool IsKnownEncoding(const std::string& encoding);

// Throws NotATextReport when more than 1% of the first 64 KiB of `source` are control
// bytes that no report holds (any but TAB, LF, VT, FF, CR, ESC and NUL), as in a
// program or an image. Rewinds the source.
void CheckIsTextReport(ByteSource& source);

}  // namespace colvanta
