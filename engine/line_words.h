#pragma once

#include "engine/column_layout.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace colvanta {

// The words of a line as the automatic detection sees them: runs of non-spaces of its
// column text, with 0-based start and end (one past the last column).
using LineWords = std::vector<std::pair<std::int64_t, std::int64_t>>;

// A character rules are drawn with: - = _ * + : |
inline bool IsRuleCharacter(char c) {
    return c == '-' || c == '=' || c == '_' || c == '*' || c == '+' || c == ':' || c == '|';
}

// Calls onWord(start, end) for each word of a column text, split where `splitsAt` says so
// (at bars), and onBar(column) for each such split; `hasSplitters` false skips the test.
template <typename SplitsAt, typename OnWord, typename OnBar>
void ForEachWord(std::string_view text, const SpaceBitmap& spaces, bool hasSplitters,
                 SplitsAt&& splitsAt, OnWord&& onWord, OnBar&& onBar) {
    ForEachWordBound(text.size(), spaces, [&](std::size_t s, std::size_t e) {
        std::size_t from = s;
        if (hasSplitters) {
            for (std::size_t i = s; i < e; ++i) {
                if (!splitsAt(i)) continue;
                if (i > from) onWord(from, i);
                onBar(i);
                from = i + 1;
            }
        }
        if (from < e) onWord(from, e);
    });
}

// Fills `words` with the words of a line split at every bar (and `bars` with those bars
// when given); returns how many fields they make: runs parted by two or more spaces or a
// bar.
std::size_t SplitWords(std::string_view text, const SpaceBitmap& spaces, LineWords& words,
                       std::vector<std::int64_t>* bars);

// Whether a word reads as a figure: digits with group and decimal marks, a sign or
// parentheses, a leading currency symbol, a trailing percent or minus.
bool LooksLikeFigure(std::string_view word);

// The word [s, e) of the line `scanner` has prepared as bytes, for LooksLikeFigure: the
// column text shows ASCII as itself, so only a word with other characters needs its bytes.
std::string_view FigureText(LineScanner& scanner, std::int64_t s, std::int64_t e);

}  // namespace colvanta
