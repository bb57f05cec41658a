#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace colvanta {

// A column span: one field of a line, or a merged column of the whole file (no text).
// Positions are 1-based display columns; EndPos is where the scan of the field stopped,
// the second of two spaces after it, the line length, or one beyond a last-byte field.
// Traced as TColNode.
struct FieldSpan {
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
    // The first space at or after `from` in a line of `length` bytes; `length` when none.
    std::size_t NextSpace(std::size_t from, std::size_t length) const {
        if (from >= length) return length;
        std::size_t w = from / 64;
        std::uint64_t word = Word(w) & (~std::uint64_t{0} << (from % 64));
        while (word == 0) {
            if (++w * 64 >= length) return length;
            word = Word(w);
        }
        return std::min(length, w * 64 + static_cast<std::size_t>(std::countr_zero(word)));
    }
    // Whether the line holds a "|" (a table's border, maybe), which the same pass learns.
    bool hasBar() const { return hasBar_; }
    // Word `w` of the bitmap; zero past the line.
    std::uint64_t Word(std::size_t w) const { return w < used_ ? words_[w] : 0; }

  private:
    std::vector<std::uint64_t> words_;  // grows to the longest line, never shrinks
    std::size_t used_ = 0;              // words of the current line, plus a zero word
    bool hasBar_ = false;
};

// Where fields start and where runs of two or more spaces begin, in word `w` of a line
// of `length` columns: bit b stands for column 64 w + b (0-based).
struct FieldEventBits {
    std::uint64_t starts;  // a non-space after two spaces
    std::uint64_t runs;    // the first space of a run of two or more
};
inline FieldEventBits FieldEvents(std::size_t length, const SpaceBitmap& spaces, std::size_t w) {
    const std::uint64_t s = spaces.Word(w);
    const std::uint64_t previous = w > 0 ? spaces.Word(w - 1) : 0;
    const std::uint64_t next = spaces.Word(w + 1);
    const std::uint64_t inLine =
        length - w * 64 >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (length - w * 64)) - 1;
    const std::uint64_t spaceBefore = (s << 1) | (previous >> 63);
    const std::uint64_t spaceTwoBefore = (s << 2) | (previous >> 62);
    const std::uint64_t spaceAfter = (s >> 1) | (next << 63);
    return {~s & inLine & spaceBefore & spaceTwoBefore, s & spaceAfter & ~spaceBefore};
}

// Calls onField(StartPos, EndPos) for each field of a line of `length` columns, left to
// right, without keeping them: a field starts at the first non-space and, after that,
// only after two or more spaces, so one space never splits a field. `spaces` must be
// built on the line.
template <typename OnField>
void ForEachFieldBound(std::size_t length, const SpaceBitmap& spaces, OnField&& onField) {
    const std::size_t first = spaces.NextNonSpace(0);
    if (first >= length) return;
    // After the first field, a field starts exactly at each non-space preceded by two
    // spaces, and ends at the first run of two or more spaces after it (EndPos is the
    // run's second space). So starts and run beginnings alternate and can be read off
    // the bitmap word by word. Positions below are 0-based.
    auto start = static_cast<std::int64_t>(first + 1);
    bool open = true;  // a field has started and not ended
    for (std::size_t w = first / 64; w * 64 < length; ++w) {
        const FieldEventBits bits = FieldEvents(length, spaces, w);
        std::uint64_t events = bits.starts | bits.runs;
        if (w == first / 64)
            events &= ~std::uint64_t{0} << (first % 64) << 1;  // after the first field's start
        for (; events != 0; events &= events - 1) {
            const auto bit = static_cast<std::size_t>(std::countr_zero(events));
            const auto position = static_cast<std::int64_t>(w * 64 + bit);
            if ((bits.runs >> bit) & 1) {
                onField(start, position + 2);
                open = false;
            } else {
                start = position + 1;
                open = true;
            }
        }
    }
    // A last field with no run of spaces after it ends with the line, or one beyond it
    // when it starts on the last byte.
    if (open) onField(start, std::max<std::int64_t>(start + 1, static_cast<std::int64_t>(length)));
}

// Calls onWord(start, end) for each run of non-spaces of a line of `length` columns, left
// to right, with 0-based `start` and `end` one past its last column. `spaces` must be
// built on the line.
template <typename OnWord>
void ForEachWordBound(std::size_t length, const SpaceBitmap& spaces, OnWord&& onWord) {
    // Word starts are non-spaces after a space, ends are spaces after a non-space; what
    // lies before and after the line counts as space.
    std::uint64_t previous = ~std::uint64_t{0};
    std::size_t start = 0;
    for (std::size_t w = 0; w * 64 <= length; ++w) {
        const std::size_t left = length - w * 64;
        const std::uint64_t inLine =
            left >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
        const std::uint64_t space = spaces.Word(w) | ~inLine;
        const std::uint64_t spaceBefore = (space << 1) | (previous >> 63);
        const std::uint64_t starts = ~space & spaceBefore;
        previous = space;
        for (std::uint64_t events = starts | (space & ~spaceBefore); events != 0;
             events &= events - 1) {
            const auto bit = static_cast<std::size_t>(std::countr_zero(events));
            if ((starts >> bit) & 1) {
                start = w * 64 + bit;
            } else {
                onWord(start, w * 64 + bit);
            }
        }
    }
}

// The number of fields ForEachFieldBound would give, counted a word at a time.
std::size_t CountFields(std::size_t length, const SpaceBitmap& spaces);

// Splits a column text into fields (ForEachFieldBound). Fills only the positions;
// `fields` is cleared first. `spaces` must be built on `columns`.
void ScanLineColumns(std::string_view columns, const SpaceBitmap& spaces,
                     std::vector<FieldSpan>& fields);
void ScanLineColumns(std::string_view columns, std::vector<FieldSpan>& fields);

// `text` without its leading and trailing bytes up to 0x20.
std::string_view TrimControlAndSpace(std::string_view text);

}  // namespace colvanta
