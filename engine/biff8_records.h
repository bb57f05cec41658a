#pragma once

#include "common/byte_sink.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace colvanta {

// The longest body a BIFF8 record may have; longer data goes on in CONTINUE records.
inline constexpr std::size_t kBiff8MostBodyBytes = 8224;

// Little-endian values as BIFF8 records hold them, appended to `out`.
void AppendWord(std::string& out, std::uint16_t value);
void AppendDword(std::string& out, std::uint32_t value);
void AppendRecordHeader(std::string& out, std::uint16_t number, std::size_t bodyBytes);

// UTF-8 as UTF-16 code units, in `units`; a byte that begins no character becomes U+FFFD.
void Utf8ToUtf16(std::string_view utf8, std::u16string& units);

// Whether every code unit fits one byte: such text is stored "compressed", a byte per
// character, as Excel does.
bool FitsOneByte(std::u16string_view text);

// The characters of a text as a BIFF8 string stores them: a byte each when they fit
// (FitsOneByte), else UTF-16LE.
void AppendCharacters(std::u16string_view text, bool oneByte, std::string& out);

// Writes whole records to a sink and counts the bytes written, so that a record can
// name where another one begins in the stream. Traced as TMyWriter.
class RecordStream {
  public:
    explicit RecordStream(ByteSink& sink) : sink_(sink) {}
    void Write(std::uint16_t number, std::string_view body);
    // Bytes already made into records elsewhere.
    void WriteRecords(std::string_view records);
    std::uint64_t position() const { return position_; }

  private:
    ByteSink& sink_;
    std::string header_;
    std::uint64_t position_ = 0;
};

// Counts what would be written, for the size of a part of the stream before it is made.
class CountingSink : public ByteSink {
  public:
    void Write(std::string_view bytes) override { bytes_ += bytes.size(); }
    std::uint64_t bytes() const { return bytes_; }

  private:
    std::uint64_t bytes_ = 0;
};

}  // namespace colvanta
