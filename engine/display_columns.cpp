#include "engine/display_columns.h"

#include "engine/source_text.h"

#include <utf8proc.h>

namespace colvanta {

std::string_view DisplayColumns::Map(std::string_view line, TextEncoding encoding) {
    identity_ = encoding != TextEncoding::Utf8 || IsAscii(line);
    if (identity_) return line;
    columns_.clear();
    begin_.clear();
    end_.clear();
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(line.data());
    std::size_t i = 0;
    std::size_t charFirstColumn = 0;
    while (i < line.size()) {
        utf8proc_int32_t codepoint = static_cast<unsigned char>(line[i]);
        std::size_t length = 1;
        int width = 1;
        if (codepoint >= 0x80) {
            const utf8proc_ssize_t used = utf8proc_iterate(
                bytes + i, static_cast<utf8proc_ssize_t>(line.size() - i), &codepoint);
            // Invalid sequences never reach here (the encoding was chosen on them); take
            // a stray byte as one column rather than lose it.
            length = used > 0 ? static_cast<std::size_t>(used) : 1;
            width = used > 0 ? utf8proc_charwidth(codepoint) : 1;
        }
        const std::size_t end = i + length;
        if (width == 0 && !columns_.empty()) {
            for (std::size_t c = charFirstColumn; c < columns_.size(); ++c) end_[c] = end;
        } else {
            charFirstColumn = columns_.size();
            const char shown = codepoint == ' ' ? ' ' : 'x';
            for (int c = 0; c < (width == 0 ? 1 : width); ++c) {
                columns_.push_back(shown);
                begin_.push_back(i);
                end_.push_back(end);
            }
        }
        i = end;
    }
    return columns_;
}

std::string_view DisplayColumns::Bytes(std::string_view line, std::int64_t first,
                                       std::int64_t last) const {
    const std::size_t from = static_cast<std::size_t>(first - 1);
    const std::size_t to = static_cast<std::size_t>(last - 1);
    if (identity_) return line.substr(from, to - from + 1);
    return line.substr(begin_[from], end_[to] - begin_[from]);
}

}  // namespace colvanta
