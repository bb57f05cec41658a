/*
 * Cuts one prepared line into cells, given the columns decided for the whole table. Cut splits the
 * line into words, places them singly on a table line or joined into fields on other lines, and
 * picks a column for each from its position, the right-aligned edges and the overlap. Place
 * records only where each cell begins and ends; the bytes are fetched from the scanner once the
 * whole line is placed. cellWords_, words_ and lastColumn_ are working storage reused by each Cut,
 * so one cutter must not cut two lines at the same time.
 */
#include "engine/auto_cell_cutter.h"

#include "engine/line_words.h"

#include <algorithm>
#include <cstring>

namespace colvanta {

// Keeps a reference to `columns`, which must outlive the cutter and stay unchanged, and needs at
// least one start. With starts 0, 10 and 25 the lookup gets 26 entries: 0 to 9 hold 0, 10 to 24
// hold 1, and entry 25 holds 2.
AutoCellCutter::AutoCellCutter(const AutoColumns& columns)
    : columns_(columns),
      bordered_(std::find(columns.borders.begin(), columns.borders.end(), true) !=
                columns.borders.end()) {
    // The column of each display column up to the last column's start, looked up at once.
    columnAt_.resize(static_cast<std::size_t>(columns.starts.back()) + 1);
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const auto to = k + 1 < columns.size() ? static_cast<std::size_t>(columns.starts[k + 1])
                                               : columnAt_.size();
        std::fill(columnAt_.begin() + columns.starts[k],
                  columnAt_.begin() + static_cast<std::ptrdiff_t>(to),
                  static_cast<std::uint32_t>(k));
    }
}

std::size_t AutoCellCutter::ColumnOf(std::int64_t position) const {
    const auto at = static_cast<std::size_t>(position);
    // The last column has no end, so positions beyond the lookup belong to it.
    return at < columnAt_.size() ? columnAt_[at] : columns_.size() - 1;
}

std::size_t AutoCellCutter::ColumnFor(LineScanner& scanner, std::int64_t s, std::int64_t e) const {
    const std::size_t startColumn = ColumnOf(s);
    const std::size_t endColumn = ColumnOf(e - 1);
    // `e` is one past the word's last character, as the edges are. A column without an edge holds
    // -1 and never matches. With starts 0 and 10 and an edge at 20, a word at [8, 20) goes to
    // column 1.
    if (columns_.rightEdges[endColumn] == e) return endColumn;  // ends on a right-aligned edge
    if (endColumn == startColumn) return startColumn;
    if (columns_.figures[endColumn])
        return LooksLikeFigure(FigureText(scanner, s, e)) ? endColumn : startColumn;
    // The column it overlaps most, the first of equals.
    std::size_t k = startColumn;
    std::int64_t most = -1;
    for (std::size_t j = startColumn; j <= endColumn; ++j) {
        // With starts 0, 10 and 25, a word at [7, 14) covers 3 of column 0 and 4 of column 1 and
        // goes to 1; [8, 12) covers 2 of each and stays in 0.
        const std::int64_t to = j + 1 < columns_.size() ? columns_.starts[j + 1] : e;
        const std::int64_t overlap = std::min(e, to) - std::max(s, columns_.starts[j]);
        if (overlap > most) {
            most = overlap;
            k = j;
        }
    }
    return k;
}

std::size_t AutoCellCutter::ColumnForField(LineScanner& scanner, const Word& field,
                                           const Word& last) const {
    // A phrase (a title, a note) stands where it begins, unless it ends on an edge.
    if (field.start == last.start || last.endsOnEdge)
        return ColumnFor(scanner, field.start, field.end);
    return ColumnOf(field.start);
}

bool AutoCellCutter::AlignsApart(const Word& before, const Word& after, bool firstOfField) const {
    return before.column != after.column &&
           ((before.endsOnEdge && columns_.figures[before.column]) ||
            (after.endsOnEdge && columns_.figures[after.column]) ||
            (before.endsOnEdge && after.endsOnEdge) ||
            (firstOfField && columns_.starts[after.column] == after.start));
}

// Must be called from left to right within a line: the first call for a cell fixes its start and
// each later one moves its end, so the text between its words is included. After a word in column
// 2, one meant for column 1 extends cell 2.
void AutoCellCutter::Place(std::int64_t s, std::int64_t e, std::size_t column) {
    const std::size_t k = std::max(column, lastColumn_);
    lastColumn_ = k;
    auto& cell = cellWords_[k];
    if (cell.first < 0) cell.first = s;
    cell.second = e;
}

void AutoCellCutter::Cut(LineScanner& scanner, std::vector<std::string_view>& row) {
    const std::string_view text = scanner.columnText();
    const std::size_t count = columns_.size();
    cellWords_.assign(count, {-1, -1});
    lastColumn_ = 0;
    const bool bordered = bordered_;
    // The line's words, and its fields as the first pass counts them.
    const bool hasBar = scanner.spaces().hasBar();
    const std::size_t fields = SplitWords(text, scanner.spaces(), words_, nullptr);
    // Settled before words_ may be refilled below: AddLine counts lines with bars by the same
    // SplitWords, and the limits in columns_ come from those counts.
    const bool tableLine = columns_.IsTableLine(fields, words_.size());
    // A "+" is a border only where it joins the rules of a bordered table ("+----+").
    const bool borderRule = bordered && std::memchr(text.data(), '+', text.size()) != nullptr &&
                            std::all_of(text.begin(), text.end(),
                                        [](char c) { return c == ' ' || IsRuleCharacter(c); });
    auto isBorder = [&](std::size_t i) {
        return (text[i] == '|' || (text[i] == '+' && borderRule)) &&
               columns_.IsBorder(static_cast<std::int64_t>(i)) && !scanner.InsideCharacter(i);
    };
    if (hasBar || borderRule) {
        // Only the table's borders part words here.
        words_.clear();
        ForEachWord(
            text, scanner.spaces(), bordered, isBorder,
            [&](std::size_t start, std::size_t end) {
                words_.emplace_back(static_cast<std::int64_t>(start),
                                    static_cast<std::int64_t>(end));
            },
            [](std::size_t) {});
    }
    if (tableLine) {
        for (const auto& [s, e] : words_) Place(s, e, ColumnFor(scanner, s, e));
    } else {
        // Fields whole: runs of words less than two spaces apart, not parted by a bar,
        // unless the words stand in two columns as their cells do.
        Word field{-1, -1, 0, false};
        Word previous{-1, -1, 0, false};
        for (const auto& [s, e] : words_) {
            Word word{s, e, ColumnFor(scanner, s, e), false};
            word.endsOnEdge = columns_.rightEdges[word.column] == e;
            // The test for an open field comes first because `previous` is -1 until there is one,
            // and substr would throw on that. After a word ending at 12, a start at 14 always
            // parts, while 13 parts only by alignment or a bar.
            const bool parted =
                field.start >= 0 && (s - previous.end >= 2 ||
                                     AlignsApart(previous, word, previous.start == field.start) ||
                                     text.substr(static_cast<std::size_t>(previous.end),
                                                 static_cast<std::size_t>(s - previous.end))
                                             .find('|') != std::string_view::npos);
            if (parted) {
                Place(field.start, field.end, ColumnForField(scanner, field, previous));
                field.start = -1;
            }
            if (field.start < 0) field.start = s;
            field.end = e;
            previous = word;
        }
        // The last field has no word after it to close it; a line without words leaves none open.
        if (field.start >= 0)
            Place(field.start, field.end, ColumnForField(scanner, field, previous));
    }
    row.assign(count, std::string_view());
    for (std::size_t k = 0; k < count; ++k) {
        const auto [first, end] = cellWords_[k];
        // Positions count from 0 with an exclusive end, while this call counts from 1: a word at
        // [0, 5) is asked for as 1 and 5.
        if (first >= 0) row[k] = TrimControlAndSpace(scanner.CellBytes(first + 1, end));
    }
}

}  // namespace colvanta
