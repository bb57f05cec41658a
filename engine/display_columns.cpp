#include "engine/display_columns.h"

#include "engine/source_text.h"

#include <utf8proc.h>

namespace colvanta {
namespace {

struct Utf8Char {
    std::size_t length = 1;
    int width = 1;
    bool space = false;
    char shown = 'x';  // how the column text shows it
};

// ASCII shows as itself, box-drawing lines as the ASCII they draw (so that the column
// detection sees a table's borders and rules), any other character as "x".
char ShownAs(utf8proc_int32_t codepoint) {
    if (codepoint < 0x80) return static_cast<char>(codepoint);
    if (codepoint < 0x2500 || codepoint > 0x257F) return 'x';
    switch (codepoint) {
        case 0x2502:
        case 0x2503:
        case 0x2506:
        case 0x2507:
        case 0x250A:
        case 0x250B:
        case 0x254E:
        case 0x254F:
        case 0x2551:
            return '|';
        case 0x2500:
        case 0x2501:
        case 0x2504:
        case 0x2505:
        case 0x2508:
        case 0x2509:
        case 0x254C:
        case 0x254D:
        case 0x2550:
            return '-';
        default:
            return '+';
    }
}

Utf8Char CharAt(std::string_view line, std::size_t i) {
    Utf8Char c;
    utf8proc_int32_t codepoint = static_cast<unsigned char>(line[i]);
    if (codepoint >= 0x80) {
        const utf8proc_ssize_t used =
            utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(line.data()) + i,
                             static_cast<utf8proc_ssize_t>(line.size() - i), &codepoint);
        // Invalid sequences never reach here (the encoding was chosen on them); take a
        // stray byte as one column rather than lose it.
        c.length = used > 0 ? static_cast<std::size_t>(used) : 1;
        c.width = used > 0 ? utf8proc_charwidth(codepoint) : 1;
    }
    c.space = codepoint == ' ';
    c.shown = ShownAs(codepoint);
    return c;
}

// The end of the character at `i` with the zero-width characters that join it.
std::size_t JoinedEnd(std::string_view line, std::size_t i) {
    std::size_t end = i + CharAt(line, i).length;
    while (end < line.size()) {
        const Utf8Char next = CharAt(line, end);
        if (next.width != 0) break;
        end += next.length;
    }
    return end;
}

}  // namespace

std::string_view DisplayColumns::Map(std::string_view line, TextEncoding encoding) {
    identity_ = encoding != TextEncoding::Utf8 || IsAscii(line);
    if (identity_) return line;
    columns_.clear();
    // A character never takes more columns than bytes: room for them all at once, so
    // that a long line's columns are never copied as they grow.
    columns_.reserve(line.size());
    charColumn_ = charWidth_ = charBegin_ = charEnd_ = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        const Utf8Char c = CharAt(line, i);
        // A zero-width character joins the one before it; one that starts the line
        // takes a column of its own so that it is not lost.
        if (c.width != 0 || columns_.empty()) {
            columns_.append(static_cast<std::size_t>(c.width == 0 ? 1 : c.width), c.shown);
        }
        i += c.length;
    }
    return columns_;
}

void DisplayColumns::SeekColumn(std::string_view line, std::size_t column) {
    auto load = [&] {
        const Utf8Char c = CharAt(line, charBegin_);
        charWidth_ = static_cast<std::size_t>(c.width == 0 ? 1 : c.width);
        charEnd_ = JoinedEnd(line, charBegin_);
    };
    if (charEnd_ == 0 || column < charColumn_) {  // from the start of the line
        charColumn_ = 0;
        charBegin_ = 0;
        load();
    }
    while (column >= charColumn_ + charWidth_) {
        charColumn_ += charWidth_;
        charBegin_ = charEnd_;
        load();
    }
}

std::string_view DisplayColumns::Bytes(std::string_view line, std::int64_t first,
                                       std::int64_t last) {
    const auto from = static_cast<std::size_t>(first - 1);
    const auto to = static_cast<std::size_t>(last - 1);
    if (identity_) return line.substr(from, to - from + 1);
    SeekColumn(line, from);
    const std::size_t begin = charBegin_;
    SeekColumn(line, to);
    return line.substr(begin, charEnd_ - begin);
}

std::string_view DisplayColumns::BytesStartingIn(std::string_view line, std::int64_t first,
                                                 std::int64_t last, TextEncoding encoding) {
    auto from = static_cast<std::size_t>(first - 1);
    auto to = static_cast<std::size_t>(last - 1);
    if (identity_ && encoding == TextEncoding::Gbk && !IsAscii(line)) {
        // Two bytes to a character from a lead byte on: walked from the line's start.
        auto step = [&](std::size_t i) {
            const auto byte = static_cast<unsigned char>(line[i]);
            return byte >= 0x81 && byte <= 0xFE && i + 1 < line.size() ? 2 : 1;
        };
        std::size_t i = 0;
        while (i < from) i += step(i);
        const std::size_t begin = i;
        while (i <= to && i < line.size()) i += step(i);
        return begin < i ? line.substr(begin, std::min(i, line.size()) - begin)
                         : std::string_view();
    }
    if (identity_) return line.substr(from, to - from + 1);
    SeekColumn(line, from);
    const std::size_t begin = charColumn_ < from ? charEnd_ : charBegin_;
    SeekColumn(line, to);
    return begin < charEnd_ ? line.substr(begin, charEnd_ - begin) : std::string_view();
}

}  // namespace colvanta
