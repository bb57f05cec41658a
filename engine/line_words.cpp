/*
 * Cuts a line's column text into words and judges whether a word is a number as reports print it.
 * Splitting works on display columns, where a character outside ASCII does not show as itself, so
 * a word may have to be fetched again as bytes before it is judged. The results are plain
 * positions and yes or no answers; nothing is kept between lines.
 */
#include "engine/line_words.h"

#include <string_view>

namespace colvanta {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A currency symbol that may lead a figure: "$" or one of the usual UTF-8 ones.
std::size_t LeadingCurrency(std::string_view word) {
    if (word.starts_with('$')) return 1;
    // The symbols below all begin with a byte of 0x80 or more, so an ASCII word needs no
    // comparison. The result is a length in bytes: 3 for the euro sign, 2 for the pound sign.
    if (word.empty() || static_cast<unsigned char>(word[0]) < 0x80) return 0;
    for (const std::string_view symbol : {"€", "£", "¥", "₹", "₩"}) {
        if (word.starts_with(symbol)) return symbol.size();
    }
    return 0;
}

}  // namespace

std::size_t SplitWords(std::string_view text, const SpaceBitmap& spaces, LineWords& words,
                       std::vector<std::int64_t>* bars) {
    words.clear();
    if (bars) bars->clear();
    std::size_t fields = 0;
    std::int64_t previousEnd = 0;
    bool barBefore = false;
    const bool hasBar = spaces.hasBar();
    ForEachWord(
        text, spaces, hasBar, [&](std::size_t i) { return text[i] == '|'; },
        [&](std::size_t start, std::size_t end) {
            const auto s = static_cast<std::int64_t>(start);
            // A gap of one space stays inside a field. "ab  cd ef|gh" gives 4 words but 3 fields:
            // "ab", "cd ef" and "gh". Bars next to each other add no empty field, as counting
            // happens at words.
            if (words.empty() || barBefore || s - previousEnd >= 2) ++fields;
            barBefore = false;
            previousEnd = static_cast<std::int64_t>(end);
            words.emplace_back(s, previousEnd);
        },
        [&](std::size_t column) {
            barBefore = true;
            if (bars) bars->push_back(static_cast<std::int64_t>(column));
        });
    return fields;
}

std::string_view FigureText(LineScanner& scanner, std::int64_t s, std::int64_t e) {
    const std::string_view word =
        scanner.columnText().substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s));
    if (scanner.wasAscii() || word.find('x') == std::string_view::npos) return word;
    // The bounds turn from 0-based with an open end into a first and last column counted from 1:
    // [4, 7) becomes 5 to 7.
    return scanner.Bytes(s + 1, e);
}

bool LooksLikeFigure(std::string_view word) {
    // Most words are words: their first character tells.
    if (word.empty()) return false;
    const char first = word[0];
    switch (first) {
        case '-':
        case '+':
        case '(':
        case '$':
        case '.':
        case ',':
        case '\'':
            break;
        default:
            if (!IsDigit(first) && static_cast<unsigned char>(first) < 0x80) return false;
    }
    std::size_t i = 0;
    // Takes at most one character of the set, and each part is optional, so the order of the calls
    // is the grammar: "($12.5%)" passes, while "12-03" stops after the minus with text left over.
    auto take = [&](std::string_view set) {
        if (i < word.size() && set.find(word[i]) != std::string_view::npos) {
            ++i;
            return true;
        }
        return false;
    };
    take("-+(");
    i += LeadingCurrency(word.substr(i));
    take("-+");
    bool digit = false;
    while (i < word.size() &&
           (IsDigit(word[i]) || word[i] == '.' || word[i] == ',' || word[i] == '\'')) {
        digit = digit || IsDigit(word[i]);
        ++i;
    }
    // Signs and marks alone, such as "---" or "...", are no figure.
    if (!digit) return false;
    take("%");
    take(")");
    take("-");
    return i == word.size();
}

}  // namespace colvanta
