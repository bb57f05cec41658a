#include "engine/auto_columns.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace colvanta {
namespace {

using Words = std::vector<std::pair<std::int64_t, std::int64_t>>;

bool IsRuleCharacter(char c) {
    return std::strchr("-=_*+:|", c) != nullptr && c != '\0';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A currency symbol that may lead a figure: "$" or one of the usual UTF-8 ones.
std::size_t LeadingCurrency(std::string_view word) {
    if (word.starts_with('$')) return 1;
    for (const std::string_view symbol : {"€", "£", "¥", "₹", "₩"}) {
        if (word.starts_with(symbol)) return symbol.size();
    }
    return 0;
}

// The words of a column text (runs of non-spaces), split at bars where `splitsAt` says
// so; `onBar` sees each bar it split at.
template <typename SplitsAt, typename OnWord, typename OnBar>
void ForEachWord(std::string_view text, const SpaceBitmap& spaces, bool hasSplitters,
                 SplitsAt&& splitsAt, OnWord&& onWord, OnBar&& onBar) {
    const std::size_t width = text.size();
    for (std::size_t s = spaces.NextNonSpace(0); s < width; s = spaces.NextNonSpace(s)) {
        const std::size_t e = spaces.NextSpace(s, width);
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
        s = e;
    }
}

}  // namespace

std::vector<ColumnSpan> AutoColumns::Spans() const {
    std::vector<ColumnSpan> spans;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::int64_t end =
            k + 1 < starts.size() ? starts[k + 1] + 1 : std::numeric_limits<std::int64_t>::max();
        spans.push_back({starts[k] + 1, end});
    }
    return spans;
}

bool LooksLikeFigure(std::string_view word) {
    std::size_t i = 0;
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
    if (!digit) return false;
    take("%");
    take(")");
    take("-");
    return i == word.size();
}

void AutoColumnCounter::Lines::Add(const Words& words, const std::vector<bool>& figures,
                                   const std::vector<std::int64_t>& barColumns, std::size_t width) {
    ++count;
    if (fillSteps.size() < width + 1) {
        fillSteps.resize(width + 1, 0);
        figureSteps.resize(width + 1, 0);
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto [start, end] = words[i];
        ++fillSteps[static_cast<std::size_t>(start)];
        --fillSteps[static_cast<std::size_t>(end)];
        if (!figures[i]) continue;
        ++figureSteps[static_cast<std::size_t>(start)];
        --figureSteps[static_cast<std::size_t>(end)];
    }
    if (barColumns.empty()) return;
    if (bars.size() < width) bars.resize(width, 0);
    for (const std::int64_t column : barColumns) ++bars[static_cast<std::size_t>(column)];
}

void AutoColumnCounter::Lines::Merge(const Lines& other) {
    count += other.count;
    auto add = [](std::vector<std::int64_t>& to, const std::vector<std::int64_t>& from) {
        if (to.size() < from.size()) to.resize(from.size(), 0);
        for (std::size_t i = 0; i < from.size(); ++i) to[i] += from[i];
    };
    add(fillSteps, other.fillSteps);
    add(figureSteps, other.figureSteps);
    add(bars, other.bars);
}

void AutoColumnCounter::AddLine(LineScanner& scanner) {
    if (tooWide_) return;
    const std::string_view text = scanner.columnText();
    const std::size_t width = text.size();
    if (width > kAutoDetectionWidestLine) {
        *this = AutoColumnCounter();
        tooWide_ = true;
        return;
    }
    words_.clear();
    barColumns_.clear();
    wordIsFigure_.clear();
    if (wordEnds_.size() < width + 1) {
        wordEnds_.resize(width + 1, 0);
        numberEnds_.resize(width + 1, 0);
    }
    std::size_t fields = 0;
    std::int64_t previousEnd = 0;
    bool barBefore = false;
    bool rule = true;
    const bool hasBar = std::memchr(text.data(), '|', width) != nullptr;
    ForEachWord(
        text, scanner.spaces(), hasBar, [&](std::size_t i) { return text[i] == '|'; },
        [&](std::size_t start, std::size_t end) {
            const auto s = static_cast<std::int64_t>(start);
            const auto e = static_cast<std::int64_t>(end);
            if (words_.empty() || barBefore || s - previousEnd >= 2) ++fields;
            barBefore = false;
            previousEnd = e;
            words_.emplace_back(s, e);
            std::string_view word = text.substr(start, end - start);
            if (rule) rule = std::all_of(word.begin(), word.end(), IsRuleCharacter);
            ++wordEnds_[end];
            // Figures are ASCII but for a currency symbol: only then are the bytes needed.
            if (word.find('x') != std::string_view::npos && !scanner.wasAscii())
                word = scanner.Bytes(s + 1, e);
            const bool figure = LooksLikeFigure(word);
            wordIsFigure_.push_back(figure);
            if (figure) ++numberEnds_[end];
        },
        [&](std::size_t column) {
            barBefore = true;
            barColumns_.push_back(static_cast<std::int64_t>(column));
        });
    if (words_.empty() || rule) return;  // blank lines and rules make no columns
    byFields_[std::min(fields, kFieldCounts - 1)].Add(words_, wordIsFigure_, barColumns_, width);
    byWords_[std::min(words_.size(), kWordCounts - 1)].Add(words_, wordIsFigure_, barColumns_,
                                                           width);
}

void AutoColumnCounter::Merge(const AutoColumnCounter& other) {
    if (tooWide_) return;
    if (other.tooWide_) {
        *this = other;
        return;
    }
    for (std::size_t k = 0; k < kFieldCounts; ++k) byFields_[k].Merge(other.byFields_[k]);
    for (std::size_t k = 0; k < kWordCounts; ++k) byWords_[k].Merge(other.byWords_[k]);
    if (wordEnds_.size() < other.wordEnds_.size()) {
        wordEnds_.resize(other.wordEnds_.size(), 0);
        numberEnds_.resize(other.numberEnds_.size(), 0);
    }
    for (std::size_t i = 0; i < other.wordEnds_.size(); ++i) {
        wordEnds_[i] += other.wordEnds_[i];
        numberEnds_[i] += other.numberEnds_[i];
    }
}

namespace {

// The most common count among `lines` (the larger on a tie); 0 when there are none.
template <std::size_t N>
std::size_t MostCommon(const std::array<AutoColumnCounter::Lines, N>& lines) {
    std::size_t mode = 0;
    for (std::size_t k = 1; k < N; ++k) {
        if (lines[k].count > 0 && lines[k].count >= lines[mode].count) mode = k;
    }
    return mode;
}

// A run of display columns [begin, end).
struct Run {
    std::int64_t begin;
    std::int64_t end;
};

}  // namespace

AutoColumns AutoColumnCounter::Decide() const {
    AutoColumns columns;
    columns.starts.push_back(0);
    columns.rightEdges.push_back(-1);
    columns.figures.push_back(false);
    // The table lines.
    std::vector<const Lines*> table;
    const std::size_t fieldMode = MostCommon(byFields_);
    if (fieldMode == 0) return columns;  // nothing but blank lines and rules
    if (fieldMode >= 3) {
        std::int64_t lines = 0;
        for (std::size_t k = fieldMode; k < kFieldCounts; ++k) lines += byFields_[k].count;
        // A table of a line or two: every line of two fields or more counts.
        columns.tableFields = lines >= 3 ? fieldMode : 2;
        for (std::size_t k = columns.tableFields; k < kFieldCounts; ++k)
            table.push_back(&byFields_[k]);
    } else {
        const std::size_t wordMode = MostCommon(byWords_);
        columns.tableWords = std::max<std::size_t>(wordMode, 2) - 1;
        // A sentence (a long title, a note) has many more words than a table line.
        columns.mostTableWords = 2 * wordMode >= kWordCounts - 1 ? 0 : 2 * wordMode;
        const std::size_t last = columns.mostTableWords ? columns.mostTableWords : kWordCounts - 1;
        for (std::size_t k = columns.tableWords; k <= last; ++k) table.push_back(&byWords_[k]);
    }
    std::int64_t n = 0;
    std::size_t steps = 0;  // one past the widest table line
    for (const Lines* lines : table) {
        n += lines->count;
        steps = std::max(steps, lines->fillSteps.size());
    }
    const std::size_t width = steps > 0 ? steps - 1 : 0;
    std::vector<std::int64_t> filled(width + 1, 0);
    std::vector<std::int64_t> figures(width + 1, 0);
    std::vector<std::int64_t> bars(width + 1, 0);
    for (const Lines* lines : table) {
        for (std::size_t c = 0; c < lines->fillSteps.size() && c <= width; ++c) {
            filled[c] += lines->fillSteps[c];
            figures[c] += lines->figureSteps[c];
        }
        for (std::size_t c = 0; c < lines->bars.size() && c <= width; ++c)
            bars[c] += lines->bars[c];
    }
    for (std::size_t c = 1; c <= width; ++c) {
        filled[c] += filled[c - 1];
        figures[c] += figures[c - 1];
    }

    // Blank: filled on at most 3% of the table lines, or a border (a bar on half of them).
    columns.borders.assign(width, false);
    std::vector<bool> blank(width, false);
    const std::int64_t tolerance = n * 3 / 100;
    for (std::size_t c = 0; c < width; ++c) {
        columns.borders[c] = n > 0 && bars[c] * 2 >= n;
        blank[c] = filled[c] <= tolerance || columns.borders[c];
    }
    // Figures wider than the others of their right-aligned column stick out to its left,
    // over the gap before it: columns filled only by a few figures, right next to a
    // column filled on many lines, are part of that gap.
    auto few = [&](std::size_t c) {
        return !blank[c] && filled[c] - figures[c] <= tolerance && figures[c] * 4 <= n;
    };
    for (std::size_t c = 0; c < width;) {
        if (!few(c)) {
            ++c;
            continue;
        }
        const std::size_t begin = c;
        while (c < width && few(c)) ++c;
        if (c < width && filled[c] * 4 > n)
            std::fill(blank.begin() + static_cast<std::ptrdiff_t>(begin),
                      blank.begin() + static_cast<std::ptrdiff_t>(c), true);
    }
    // The blank runs inside the table, and the runs of filled columns between them.
    std::vector<Run> gaps;
    for (std::size_t c = 0; c < width;) {
        if (!blank[c]) {
            ++c;
            continue;
        }
        const std::size_t begin = c;
        while (c < width && blank[c]) ++c;
        if (begin > 0 && c < width)
            gaps.push_back({static_cast<std::int64_t>(begin), static_cast<std::int64_t>(c)});
    }
    struct Segment {
        Run run;
        std::int64_t mostFilled;
    };
    std::vector<Segment> segments;
    std::int64_t begin = 0;
    auto addSegment = [&](std::int64_t end) {
        std::int64_t most = 0;
        for (std::int64_t c = begin; c < end; ++c) most = std::max(most, filled[c]);
        segments.push_back({{begin, end}, most});
    };
    for (const Run& gap : gaps) {
        addSegment(gap.begin);
        begin = gap.end;
    }
    addSegment(static_cast<std::int64_t>(width));
    // A run filled on few table lines (the second word of some cells, a word sticking out
    // of its cell) is no column of its own when one space parts it from a neighbour: it
    // joins that neighbour. Behind a wider gap it stays a column, so that sparse columns
    // (debit and credit) stay apart.
    const std::int64_t enough = std::max<std::int64_t>(2, n / 10);
    auto width1 = [](const Run* gap) { return gap && gap->end - gap->begin == 1; };
    for (std::size_t k = 0; k < segments.size() && segments.size() > 1;) {
        const Run* left = k > 0 ? &gaps[k - 1] : nullptr;
        const Run* right = k < gaps.size() ? &gaps[k] : nullptr;
        if (segments[k].mostFilled >= enough || (!width1(left) && !width1(right))) {
            ++k;
            continue;
        }
        const std::size_t g = width1(left) ? k - 1 : k;  // the gap it joins across
        segments[g].run.end = segments[g + 1].run.end;
        segments[g].mostFilled = std::max(segments[g].mostFilled, segments[g + 1].mostFilled);
        segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(g) + 1);
        gaps.erase(gaps.begin() + static_cast<std::ptrdiff_t>(g));
        k = g;
    }
    for (const Run& gap : gaps) columns.starts.push_back(gap.end);
    columns.rightEdges.assign(columns.starts.size(), -1);
    columns.figures.assign(columns.starts.size(), false);

    // Right-aligned columns: most of the words that end in them are figures, and their
    // edge is where most of those end; or, for text, where most of the words end on at
    // least half of the table lines' count (a printout that right-aligns every column).
    const auto ends = static_cast<std::int64_t>(wordEnds_.size());
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const std::int64_t from = columns.starts[k] + 1;
        const std::int64_t to = k + 1 < columns.size() ? columns.starts[k + 1] + 1 : ends;
        std::int64_t words = 0;
        std::int64_t figures = 0;
        std::int64_t figureEdge = -1;
        std::int64_t wordEdge = -1;
        for (std::int64_t e = from; e < std::min(to, ends); ++e) {
            const auto i = static_cast<std::size_t>(e);
            words += wordEnds_[i];
            figures += numberEnds_[i];
            if (numberEnds_[i] > 0 &&
                (figureEdge < 0 ||
                 numberEnds_[i] >= numberEnds_[static_cast<std::size_t>(figureEdge)]))
                figureEdge = e;
            if (wordEdge < 0 || wordEnds_[i] >= wordEnds_[static_cast<std::size_t>(wordEdge)])
                wordEdge = e;
        }
        if (figures > 0 && figures * 2 >= words) {
            columns.rightEdges[k] = figureEdge;
            columns.figures[k] = true;
        } else if (wordEdge >= 0 && wordEnds_[static_cast<std::size_t>(wordEdge)] * 2 >= n) {
            columns.rightEdges[k] = wordEdge;
        }
    }
    return columns;
}

std::size_t AutoCellCutter::ColumnOf(std::int64_t position) const {
    return static_cast<std::size_t>(
        std::upper_bound(columns_.starts.begin() + 1, columns_.starts.end(), position) -
        columns_.starts.begin() - 1);
}

std::size_t AutoCellCutter::ColumnFor(LineScanner& scanner, std::int64_t s, std::int64_t e) const {
    const std::size_t startColumn = ColumnOf(s);
    const std::size_t endColumn = ColumnOf(e - 1);
    if (columns_.rightEdges[endColumn] == e) return endColumn;  // ends on a right-aligned edge
    if (endColumn == startColumn) return startColumn;
    if (columns_.figures[endColumn]) {
        auto word = scanner.columnText().substr(static_cast<std::size_t>(s),
                                                static_cast<std::size_t>(e - s));
        if (word.find('x') != std::string_view::npos && !scanner.wasAscii())
            word = scanner.Bytes(s + 1, e);
        return LooksLikeFigure(word) ? endColumn : startColumn;
    }
    // The column it overlaps most, the first of equals.
    std::size_t k = startColumn;
    std::int64_t most = -1;
    for (std::size_t j = startColumn; j <= endColumn; ++j) {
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
    const bool bordered =
        std::find(columns_.borders.begin(), columns_.borders.end(), true) != columns_.borders.end();
    auto isBorder = [&](std::size_t i) {
        return (text[i] == '|' || text[i] == '+') &&
               columns_.IsBorder(static_cast<std::int64_t>(i));
    };
    // The line's words, and its fields as the first pass counts them.
    const bool hasBar = std::memchr(text.data(), '|', text.size()) != nullptr;
    words_.clear();
    std::size_t fields = 0;
    std::int64_t previousEnd = 0;
    bool barBefore = false;
    ForEachWord(
        text, scanner.spaces(), hasBar, [&](std::size_t i) { return text[i] == '|'; },
        [&](std::size_t start, std::size_t end) {
            const auto s = static_cast<std::int64_t>(start);
            const auto e = static_cast<std::int64_t>(end);
            if (words_.empty() || barBefore || s - previousEnd >= 2) ++fields;
            barBefore = false;
            previousEnd = e;
            words_.emplace_back(s, e);
        },
        [&](std::size_t) { barBefore = true; });
    const bool tableLine =
        (columns_.tableFields > 0 && fields >= columns_.tableFields) ||
        (columns_.tableWords > 0 && words_.size() >= columns_.tableWords &&
         (columns_.mostTableWords == 0 || words_.size() <= columns_.mostTableWords));
    if (hasBar) {
        // Only the bars of the table's borders part words here.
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
        if (field.start >= 0)
            Place(field.start, field.end, ColumnForField(scanner, field, previous));
    }
    row.assign(count, std::string_view());
    for (std::size_t k = 0; k < count; ++k) {
        const auto [first, end] = cellWords_[k];
        if (first >= 0) row[k] = TrimControlAndSpace(scanner.CellBytes(first + 1, end));
    }
}

}  // namespace colvanta
