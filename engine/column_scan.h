#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace colvanta {

// A column span: one field of a line, or a merged column of the whole file (no text).
// Positions are 1-based display columns; EndPos is where the scan of the field stopped,
// the second of two spaces after it, the line length, or one beyond a last-byte field.
struct TColNode {
    std::int64_t StartPos = 0;
    std::int64_t EndPos = 0;
    std::string_view Text;  // trimmed; points into the scanned line
};

// One bit per byte of a line, set where the byte is a space. Reports are mostly
// spaces, so field edges are found a word of 64 bytes at a time.
class SpaceBitmap {
  public:
    // Returns whether every byte is ASCII, which the same pass learns for free.
    bool Build(std::string_view line);
    // The first byte at or after `from` that is not a space; the line length or more
    // when none.
    std::size_t NextNonSpace(std::size_t from) const {
        std::size_t w = from / 64;
        if (w >= used_) return from;
        std::uint64_t word = ~words_[w] & (~std::uint64_t{0} << (from % 64));
        while (word == 0) word = ~words_[++w];  // the last word is zero, so this ends
        return w * 64 + static_cast<std::size_t>(std::countr_zero(word));
    }
    // Word `w` of the bitmap; zero past the line.
    std::uint64_t Word(std::size_t w) const { return w < used_ ? words_[w] : 0; }

  private:
    std::vector<std::uint64_t> words_;  // grows to the longest line, never shrinks
    std::size_t used_ = 0;              // words of the current line, plus a zero word
};

// Splits a column text into fields: a field starts at the first non-space and, after
// that, only after two or more spaces, so one space never splits a field. Fills only
// the positions; `fields` is cleared first. `spaces` must be built on `columns`.
void ScanLineColumns(std::string_view columns, const SpaceBitmap& spaces,
                     std::vector<TColNode>& fields);
void ScanLineColumns(std::string_view columns, std::vector<TColNode>& fields);

// `text` without its leading and trailing bytes up to 0x20.
std::string_view TrimControlAndSpace(std::string_view text);

}  // namespace colvanta
