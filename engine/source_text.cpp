#include "engine/source_text.h"

#include <iconv.h>
#include <utf8proc.h>

#include <cstdint>
#include <cstring>

namespace colvanta {
namespace {

struct Replacement {
    std::string_view from;
    std::string_view to;
};

// In the order they are applied; the GB2312 pairs and their Unicode characters.
constexpr Replacement kDoubleByteReplacements[] = {
    {"\xA1\xA1", "  "}, {"\xA3\xAC", ","}, {"\xA3\xAE", "."}, {"\xA1\xA4", "."}};
// MatchAt and NormaliseLine take tables of exactly four entries, so both tables and both array
// types change together. MayNeedReplacement has to know the first byte of every `from`, or lines
// holding a new entry would be returned untouched.
constexpr Replacement kUtf8Replacements[] = {
    {"\xE3\x80\x80", "  "}, {"\xEF\xBC\x8C", ","}, {"\xEF\xBC\x8E", "."}, {"\xC2\xB7", "."}};

bool IsGbkLeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}

const Replacement* MatchAt(std::string_view line, std::size_t i, const Replacement (&table)[4]) {
    for (const Replacement& r : table) {
        // Near the end of the line compare sees fewer bytes than `from` has and so reports no
        // match; it never reads past the end.
        if (line.compare(i, r.from.size(), r.from) == 0) return &r;
    }
    return nullptr;
}

// A cheap filter that looks only for first bytes of the table entries. It may say yes for nothing,
// as when 0xA1 is the second byte of a GBK character, which costs a copy but changes no text.
bool MayNeedReplacement(std::string_view line, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        return std::memchr(line.data(), 0xE3, line.size()) ||
               std::memchr(line.data(), 0xEF, line.size()) ||
               std::memchr(line.data(), 0xC2, line.size());
    }
    return std::memchr(line.data(), 0xA1, line.size()) ||
           std::memchr(line.data(), 0xA3, line.size());
}

}  // namespace

bool IsAscii(std::string_view text) {
    const char* p = text.data();
    std::size_t n = text.size();
    std::uint64_t bits = 0;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        // The words are merged and tested once at the end: a single byte of 0x80 or more anywhere
        // leaves its top bit set in `bits`. The loop below merges the last zero to seven bytes
        // into the lowest byte, which the mask covers too.
        bits |= word;
    }
    for (; n > 0; ++p, --n) bits |= static_cast<unsigned char>(*p);
    return (bits & 0x8080808080808080ULL) == 0;
}

bool IsValidUtf8(std::string_view text) {
    if (IsAscii(text)) return true;
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
    while (left > 0) {
        if (*p < 0x80) {
            ++p;
            --left;
            continue;
        }
        utf8proc_int32_t codepoint;
        const utf8proc_ssize_t used = utf8proc_iterate(p, left, &codepoint);
        // utf8proc_iterate returns the length of the character or a negative error code, so a
        // malformed or cut-off sequence ends the check here.
        if (used <= 0) return false;
        p += used;
        left -= used;
    }
    return true;
}

std::string_view WithoutByteOrderMarks(std::string_view utf8, std::string& buffer) {
    std::size_t at = utf8.find(kUtf8Bom);
    if (at == std::string_view::npos) return utf8;
    buffer.clear();
    std::size_t from = 0;
    // Copies the stretches between the marks. For mark, "a", mark, "b" the marks are at 0 and 4:
    // the first round appends nothing, the second "a", and the append after the loop adds "b".
    for (; at != std::string_view::npos; at = utf8.find(kUtf8Bom, from)) {
        buffer.append(utf8.substr(from, at - from));
        from = at + kUtf8Bom.size();
    }
    buffer.append(utf8.substr(from));
    return buffer;
}

// An empty list and pure ASCII lines both count as UTF-8.
TextEncoding ChooseEncoding(const std::vector<std::string>& lines, TextEncoding legacy) {
    for (const std::string& line : lines) {
        if (!IsValidUtf8(line)) return legacy;
    }
    return TextEncoding::Utf8;
}

std::string_view NormaliseLine(std::string_view line, TextEncoding encoding, std::string& buffer) {
    // The byte pairs are GB2312 characters only in GBK text; in single-byte text they
    // are two letters of their own, such as "¡¡" or "£¬".
    if (encoding == TextEncoding::SingleByte) return line;
    if (IsAscii(line) || !MayNeedReplacement(line, encoding)) return line;
    const Replacement(&table)[4] =
        encoding == TextEncoding::Utf8 ? kUtf8Replacements : kDoubleByteReplacements;
    // The buffer is emptied before `line` is read, so `line` must not be a view of it.
    buffer.clear();
    std::size_t i = 0;
    // Example in GBK: for B0 A1 A1 A1 nothing matches at 0, so B0 A1 is copied whole; A1 A1 then
    // matches at 2 and becomes two spaces. Stepping by single bytes would have matched at 1 and
    // broken both characters.
    while (i < line.size()) {
        if (const Replacement* r = MatchAt(line, i, table)) {
            buffer.append(r->to);
            i += r->from.size();
            continue;
        }
        // A double-byte character is copied whole, so that a match never starts on its
        // second byte; UTF-8 text can match anywhere.
        const std::size_t width = encoding == TextEncoding::Gbk &&
                                          IsGbkLeadByte(static_cast<unsigned char>(line[i])) &&
                                          i + 1 < line.size()
                                      ? 2
                                      : 1;
        buffer.append(line.substr(i, width));
        i += width;
    }
    return buffer;
}

// Legacy bytes as UTF-8: single-byte text as Windows-1252 (the five bytes it leaves
// undefined as their Latin-1 controls), GBK text as GB18030; nothing is dropped.
void LegacyToUtf8(std::string_view text, TextEncoding encoding, std::string& out) {
    out.clear();
    if (encoding == TextEncoding::SingleByte) {
        static constexpr char32_t k1252[32] = {
            0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
            0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            const char32_t code = byte >= 0x80 && byte < 0xA0 ? k1252[byte - 0x80] : byte;
            if (code < 0x80) {
                out += static_cast<char>(code);
            } else if (code < 0x800) {
                out += static_cast<char>(0xC0 | (code >> 6));
                out += static_cast<char>(0x80 | (code & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (code >> 12));
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (code & 0x3F));
            }
        }
        return;
    }
    // Opened once per thread and closed when the thread ends: the engine's threads end
    // with each conversion, and a service converts for months.
    struct ThreadConverter {
        iconv_t converter = iconv_open("UTF-8", "GB18030");
        ~ThreadConverter() {
            if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);
        }
    };
    thread_local ThreadConverter gbk;
    const iconv_t converter = gbk.converter;
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        // No converter on this system: the bytes that are no ASCII become U+FFFD.
        for (const char c : text)
            out += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : "\xEF\xBF\xBD";
        return;
    }
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    out.resize(text.size() * 4 + 4);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    while (inLeft > 0) {
        if (iconv(converter, &in, &inLeft, &to, &toLeft) != static_cast<std::size_t>(-1)) break;
        // A byte GB18030 does not take: kept as the replacement character, and on.
        if (toLeft < 3) break;
        *to++ = '\xEF';
        *to++ = '\xBF';
        *to++ = '\xBD';
        toLeft -= 3;
        ++in;
        --inLeft;
    }
    out.resize(out.size() - toLeft);
}

std::string_view CellTextAsUtf8(std::string_view cell, TextEncoding encoding, std::string& buffer) {
    if (IsAscii(cell)) return cell;
    if (encoding != TextEncoding::Utf8) {
        LegacyToUtf8(cell, encoding, buffer);
        return buffer;
    }
    return WithoutByteOrderMarks(cell, buffer);
}

}  // namespace colvanta
