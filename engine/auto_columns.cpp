#include "engine/auto_columns.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

namespace colvanta {
namespace {

using Words = std::vector<std::pair<std::int64_t, std::int64_t>>;

bool IsRuleCharacter(char c) {
    return c == '-' || c == '=' || c == '_' || c == '*' || c == '+' || c == ':' || c == '|';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A currency symbol that may lead a figure: "$" or one of the usual UTF-8 ones.
std::size_t LeadingCurrency(std::string_view word) {
    if (word.starts_with('$')) return 1;
    if (word.empty() || static_cast<unsigned char>(word[0]) < 0x80) return 0;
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
std::size_t SplitWords(std::string_view text, const SpaceBitmap& spaces, Words& words,
                       std::vector<std::int64_t>* bars, bool* hasBarOut = nullptr) {
    words.clear();
    if (bars) bars->clear();
    std::size_t fields = 0;
    std::int64_t previousEnd = 0;
    bool barBefore = false;
    const bool hasBar = spaces.hasBar();
    if (hasBarOut) *hasBarOut = hasBar;
    ForEachWord(
        text, spaces, hasBar, [&](std::size_t i) { return text[i] == '|'; },
        [&](std::size_t start, std::size_t end) {
            const auto s = static_cast<std::int64_t>(start);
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

// The word [s, e) of the line `scanner` has prepared as bytes, for LooksLikeFigure: the
// column text shows ASCII as itself, so only a word with other characters needs its bytes.
std::string_view FigureText(LineScanner& scanner, std::int64_t s, std::int64_t e) {
    const std::string_view word =
        scanner.columnText().substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s));
    if (scanner.wasAscii() || word.find('x') == std::string_view::npos) return word;
    return scanner.Bytes(s + 1, e);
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

void AutoColumnCounter::Lines::Merge(const Lines& other) {
    count += other.count;
    width = std::max(width, other.width);
    auto add = [](std::vector<std::int64_t>& to, const std::vector<std::int64_t>& from) {
        if (to.size() < from.size()) to.resize(from.size(), 0);
        for (std::size_t i = 0; i < from.size(); ++i) to[i] += from[i];
    };
    add(fillSteps, other.fillSteps);
    add(figureSteps, other.figureSteps);
    add(bars, other.bars);
}

namespace {

// A character that may begin a figure (a digit, a sign, a currency symbol, a mark).
bool MayBeginFigure(char c) {
    return IsDigit(c) || c == '-' || c == '+' || c == '(' || c == '$' || c == '.' || c == ',' ||
           c == '\'' || c == 'x' || static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

bool AutoColumnCounter::Grow(std::vector<std::int64_t>& counts, std::size_t size) {
    if (counts.size() >= size) return true;
    counts_ += size - counts.size();
    if (counts_ > kMostCounts) return false;
    counts.resize(size, 0);
    return true;
}

void AutoColumnCounter::GiveUp() {
    *this = AutoColumnCounter();
    tooWide_ = true;
}

AutoColumnCounter::Lines& AutoColumnCounter::LinesOfShape(std::size_t fields, std::size_t words) {
    if (shapeIndex_.empty()) shapeIndex_.assign(kFieldCounts * kWordCounts, 0);
    const std::size_t key =
        std::min(fields, kFieldCounts - 1) * kWordCounts + std::min(words, kWordCounts - 1);
    if (shapeIndex_[key] == 0) {
        shapes_.emplace_back();
        shapes_.back().fields = std::min(fields, kFieldCounts - 1);
        shapes_.back().words = std::min(words, kWordCounts - 1);
        shapeIndex_[key] = static_cast<std::uint16_t>(shapes_.size());
    }
    return shapes_[shapeIndex_[key] - 1];
}

std::size_t AutoColumnCounter::ReadLineWithBars(LineScanner& scanner) {
    const std::string_view text = scanner.columnText();
    const std::size_t fields = SplitWords(text, scanner.spaces(), words_, &barColumns_);
    for (const auto& [s, e] : words_) {
        lineWords_.push_back({static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(e), false});
    }
    return fields;
}

void AutoColumnCounter::AddLine(LineScanner& scanner) {
    if (tooWide_) return;
    const std::string_view text = scanner.columnText();
    const std::size_t width = text.size();
    if (width > kAutoDetectionWidestLine) {
        GiveUp();
        return;
    }
    if (wordEnds_.size() < width + 1) {
        wordEnds_.resize(width + 1, 0);
        numberEnds_.resize(width + 1, 0);
    }
    lineWords_.clear();
    barColumns_.clear();
    const SpaceBitmap& spaces = scanner.spaces();
    std::size_t fields = 0;
    if (scanner.spaces().hasBar()) {
        fields = ReadLineWithBars(scanner);
    } else {
        fields = CountFields(width, spaces);
        ForEachWordBound(width, spaces, [&](std::size_t start, std::size_t end) {
            lineWords_.push_back(
                {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end), false});
        });
    }
    if (lineWords_.empty()) return;
    bool rule = IsRuleCharacter(text[lineWords_.front().start]);
    for (Word& word : lineWords_) {
        ++wordEnds_[word.end];
        if (rule) {
            const std::string_view chars = text.substr(word.start, word.end - word.start);
            rule = std::all_of(chars.begin(), chars.end(), IsRuleCharacter);
        }
        if (!MayBeginFigure(text[word.start])) continue;
        word.figure = LooksLikeFigure(FigureText(scanner, word.start, word.end));
        if (word.figure) ++numberEnds_[word.end];
    }
    if (rule) return;  // rules make no columns
    if (fields >= 2 && sampledLines_.size() < kSampledLines) {
        SampledLine sampled{static_cast<std::uint32_t>(fields),
                            static_cast<std::uint32_t>(lineWords_.size()),
                            static_cast<std::uint32_t>(sampledGaps_.size()), 0};
        for (std::size_t i = 1; i < lineWords_.size(); ++i) {
            if (lineWords_[i].start - lineWords_[i - 1].end < 2) continue;
            sampledGaps_.emplace_back(lineWords_[i - 1].end, lineWords_[i].start);
            ++sampled.gaps;
        }
        sampledLines_.push_back(sampled);
    }
    if (shapes_.size() == kMostShapes &&
        shapeIndex_[std::min(fields, kFieldCounts - 1) * kWordCounts +
                    std::min(lineWords_.size(), kWordCounts - 1)] == 0) {
        // So many shapes of lines make a text, not a table.
        GiveUp();
        return;
    }
    Lines& lines = LinesOfShape(fields, lineWords_.size());
    ++lines.count;
    lines.width = std::max(lines.width, width);
    if (!Grow(lines.fillSteps, width + 1) || !Grow(lines.figureSteps, width + 1) ||
        (!barColumns_.empty() && !Grow(lines.bars, width))) {
        GiveUp();
        return;
    }
    for (const Word& word : lineWords_) {
        ++lines.fillSteps[word.start];
        --lines.fillSteps[word.end];
        if (!word.figure) continue;
        ++lines.figureSteps[word.start];
        --lines.figureSteps[word.end];
    }
    for (const std::int64_t column : barColumns_) ++lines.bars[static_cast<std::size_t>(column)];
}

void AutoColumnCounter::Merge(const AutoColumnCounter& other) {
    if (tooWide_) return;
    if (other.tooWide_) {
        *this = other;
        return;
    }
    for (const Lines& theirs : other.shapes_) {
        if (shapes_.size() == kMostShapes &&
            shapeIndex_[theirs.fields * kWordCounts + theirs.words] == 0) {
            GiveUp();
            return;
        }
        Lines& lines = LinesOfShape(theirs.fields, theirs.words);
        if (!Grow(lines.fillSteps, theirs.fillSteps.size()) ||
            !Grow(lines.figureSteps, theirs.figureSteps.size()) ||
            !Grow(lines.bars, theirs.bars.size())) {
            GiveUp();
            return;
        }
        lines.Merge(theirs);
    }
    for (const SampledLine& line : other.sampledLines_) {
        if (sampledLines_.size() == kSampledLines) break;
        SampledLine copied = line;
        copied.firstGap = static_cast<std::uint32_t>(sampledGaps_.size());
        sampledGaps_.insert(sampledGaps_.end(), other.sampledGaps_.begin() + line.firstGap,
                            other.sampledGaps_.begin() + line.firstGap + line.gaps);
        sampledLines_.push_back(copied);
    }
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

// The most common value of `key` over the shapes, weighted by their lines (the larger on
// a tie); 0 when there are none.
template <typename Shapes, typename Key>
std::size_t MostCommon(const Shapes& shapes, std::size_t values, Key key) {
    std::vector<std::int64_t> lines(values, 0);
    for (const auto& shape : shapes) lines[key(shape)] += shape.count;
    std::size_t mode = 0;
    for (std::size_t k = 1; k < values; ++k) {
        if (lines[k] > 0 && lines[k] >= lines[mode]) mode = k;
    }
    return mode;
}

// A run of display columns [begin, end).
struct Run {
    std::int64_t begin;
    std::int64_t end;
};

}  // namespace

std::optional<AutoColumns> AutoColumnCounter::Decide() const {
    AutoColumns columns;
    columns.starts.push_back(0);
    columns.rightEdges.push_back(-1);
    columns.figures.push_back(false);
    // The table lines.
    const std::size_t fieldMode =
        MostCommon(shapes_, kFieldCounts, [](const Lines& lines) { return lines.fields; });
    if (fieldMode == 0) return columns;  // nothing but blank lines and rules
    std::function<bool(std::size_t fields, std::size_t words)> isTable;
    if (fieldMode >= 3) {
        std::int64_t lines = 0;
        for (const Lines& shape : shapes_) lines += shape.fields >= fieldMode ? shape.count : 0;
        // A table of a line or two: every line of two fields or more counts.
        columns.tableFields = lines >= 3 ? fieldMode : 2;
        isTable = [&](std::size_t fields, std::size_t) { return fields >= columns.tableFields; };
    } else {
        const std::size_t wordMode =
            MostCommon(shapes_, kWordCounts, [](const Lines& lines) { return lines.words; });
        columns.tableWords = std::max<std::size_t>(wordMode, 2) - 1;
        // A sentence (a long title, a note) has many more words than a table line.
        columns.mostTableWords = 2 * wordMode >= kWordCounts - 1 ? 0 : 2 * wordMode;
        isTable = [&](std::size_t, std::size_t words) {
            return words >= columns.tableWords &&
                   (columns.mostTableWords == 0 || words <= columns.mostTableWords);
        };
    }
    std::int64_t n = 0;
    std::size_t width = 0;  // of the widest table line
    for (const Lines& shape : shapes_) {
        if (!isTable(shape.fields, shape.words)) continue;
        n += shape.count;
        width = std::max(width, shape.width);
    }
    std::vector<std::int64_t> filled(width + 1, 0);
    std::vector<std::int64_t> figures(width + 1, 0);
    std::vector<std::int64_t> bars(width + 1, 0);
    for (const Lines& shape : shapes_) {
        if (!isTable(shape.fields, shape.words)) continue;
        for (std::size_t c = 0; c < shape.fillSteps.size() && c <= width; ++c) {
            filled[c] += shape.fillSteps[c];
            figures[c] += shape.figureSteps[c];
        }
        for (std::size_t c = 0; c < shape.bars.size() && c <= width; ++c) bars[c] += shape.bars[c];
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
    // In an aligned table the runs of two or more spaces between a line's words hold a
    // blank column; where most of them do not, the fields do not line up, and only the
    // spaces between them tell them apart.
    std::int64_t spaced = 0;
    std::int64_t spacedOverBlank = 0;
    for (const SampledLine& line : sampledLines_) {
        if (!isTable(std::min<std::size_t>(line.fields, kFieldCounts - 1),
                     std::min<std::size_t>(line.words, kWordCounts - 1)))
            continue;
        for (std::uint32_t g = 0; g < line.gaps; ++g) {
            const auto from = static_cast<std::int64_t>(sampledGaps_[line.firstGap + g].first);
            const auto to = static_cast<std::int64_t>(sampledGaps_[line.firstGap + g].second);
            ++spaced;
            const bool overBlank = std::any_of(gaps.begin(), gaps.end(), [&](const Run& gap) {
                return gap.begin < to && from < gap.end;
            });
            spacedOverBlank += overBlank;
        }
    }
    if (spaced >= 10 && spacedOverBlank * 5 < spaced * 4) return std::nullopt;
    for (const Run& gap : gaps) columns.starts.push_back(gap.end);
    columns.rightEdges.assign(columns.starts.size(), -1);
    columns.figures.assign(columns.starts.size(), false);

    // Right-aligned columns: most of the words that end in them are figures, and their
    // edge is where most of those end; or, for text, where most of the words end on at
    // least half of the table lines' count (a printout that right-aligns every column).
    const std::vector<std::int64_t>& wordEnds = wordEnds_;
    const std::vector<std::int64_t>& numberEnds = numberEnds_;
    const auto ends = static_cast<std::int64_t>(wordEnds.size());
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const std::int64_t from = columns.starts[k] + 1;
        const std::int64_t to = k + 1 < columns.size() ? columns.starts[k + 1] + 1 : ends;
        std::int64_t words = 0;
        std::int64_t figures = 0;
        std::int64_t figureEdge = -1;
        std::int64_t wordEdge = -1;
        for (std::int64_t e = from; e < std::min(to, ends); ++e) {
            const auto i = static_cast<std::size_t>(e);
            words += wordEnds[i];
            figures += numberEnds[i];
            if (numberEnds[i] > 0 &&
                (figureEdge < 0 ||
                 numberEnds[i] >= numberEnds[static_cast<std::size_t>(figureEdge)]))
                figureEdge = e;
            if (wordEdge < 0 || wordEnds[i] >= wordEnds[static_cast<std::size_t>(wordEdge)])
                wordEdge = e;
        }
        if (figures > 0 && figures * 2 >= words) {
            columns.rightEdges[k] = figureEdge;
            columns.figures[k] = true;
        } else if (wordEdge >= 0 && wordEnds[static_cast<std::size_t>(wordEdge)] * 2 >= n) {
            columns.rightEdges[k] = wordEdge;
        }
    }
    return columns;
}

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
    return at < columnAt_.size() ? columnAt_[at] : columns_.size() - 1;
}

std::size_t AutoCellCutter::ColumnFor(LineScanner& scanner, std::int64_t s, std::int64_t e) const {
    const std::size_t startColumn = ColumnOf(s);
    const std::size_t endColumn = ColumnOf(e - 1);
    if (columns_.rightEdges[endColumn] == e) return endColumn;  // ends on a right-aligned edge
    if (endColumn == startColumn) return startColumn;
    if (columns_.figures[endColumn])
        return LooksLikeFigure(FigureText(scanner, s, e)) ? endColumn : startColumn;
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
    const bool bordered = bordered_;
    // The line's words, and its fields as the first pass counts them.
    bool hasBar = false;
    const std::size_t fields = SplitWords(text, scanner.spaces(), words_, nullptr, &hasBar);
    const bool tableLine =
        (columns_.tableFields > 0 && fields >= columns_.tableFields) ||
        (columns_.tableWords > 0 && words_.size() >= columns_.tableWords &&
         (columns_.mostTableWords == 0 || words_.size() <= columns_.mostTableWords));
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
