/*
 * Turns values and text into the bytes of BIFF8 records and passes finished records on to a sink.
 * The append functions build a body in the caller's string; AppendCharacters needs the width
 * chosen beforehand, which FitsOneByte tells. RecordStream puts a header before the body and keeps
 * a running byte position, so a caller can note where a record will begin before writing it.
 */
#include "engine/biff8_records.h"

namespace colvanta {

void AppendWord(std::string& out, std::uint16_t value) {
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    out.append(bytes, 2);
}

void AppendDword(std::string& out, std::uint32_t value) {
    char bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    out.append(bytes, 4);
}

// Four bytes: the number, then the length. The length field has 16 bits and nothing here splits a
// body, so callers cut longer data themselves.
void AppendRecordHeader(std::string& out, std::uint16_t number, std::size_t bodyBytes) {
    AppendWord(out, number);
    AppendWord(out, static_cast<std::uint16_t>(bodyBytes));
}

void Utf8ToUtf16(std::string_view utf8, std::u16string& units) {
    units.resize(utf8.size());  // never more units than bytes
    std::size_t count = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            units[count++] = static_cast<char16_t>(utf8[i++]);
            continue;
        }
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = lead < 0x80    ? 1
                             : lead >= 0xF0 ? 4
                             : lead >= 0xE0 ? 3
                             : lead >= 0xC2 ? 2
                                            : 0;
        char32_t code = length == 1   ? lead
                        : length == 2 ? lead & 0x1F
                        : length == 3 ? lead & 0x0F
                                      : lead & 0x07;
        // The lead byte gives the length, and 0x80 to 0xC1 begin nothing. The bound on i + length
        // keeps a character cut off at the end of the text from being read past it.
        bool valid = length != 0 && lead < 0xF5 && i + length <= utf8.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are no characters.
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid &&
            (code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF))
            valid = false;
        if (!valid) {
            units[count++] = u'\uFFFD';
            // Just one byte is skipped, so decoding picks up again at the next: E2 82 41 gives
            // U+FFFD, U+FFFD, then A.
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper bits give 0xD83D and lower ten bits 0xDE00.
            code -= 0x10000;
            units[count++] = static_cast<char16_t>(0xD800 + (code >> 10));
            units[count++] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            units[count++] = static_cast<char16_t>(code);
        }
        i += length;
    }
    units.resize(count);
}

bool FitsOneByte(std::u16string_view text) {
    for (const char16_t unit : text) {
        if (unit > 0xFF) return false;
    }
    return true;
}

void AppendCharacters(std::u16string_view text, bool oneByte, std::string& out) {
    for (const char16_t unit : text) {
        if (oneByte) {
            out.push_back(static_cast<char>(unit));
        } else {
            AppendWord(out, static_cast<std::uint16_t>(unit));
        }
    }
}

void RecordStream::Write(std::uint16_t number, std::string_view body) {
    header_.clear();
    AppendRecordHeader(header_, number, body.size());
    sink_.Write(header_);
    sink_.Write(body);
    position_ += header_.size() + body.size();
}

void RecordStream::WriteRecords(std::string_view records) {
    sink_.Write(records);
    position_ += records.size();
}

}  // namespace colvanta
