#include "engine/auto_columns.h"

#include "engine/line_words.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

namespace colvanta {

std::vector<ColumnSpan> AutoColumns::Spans() const {
    std::vector<ColumnSpan> spans;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::int64_t end =
            k + 1 < starts.size() ? starts[k + 1] + 1 : std::numeric_limits<std::int64_t>::max();
        spans.push_back({starts[k] + 1, end});
    }
    return spans;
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
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '(' || c == '$' || c == '.' ||
           c == ',' || c == '\'' || c == 'x' || static_cast<unsigned char>(c) >= 0x80;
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
    gaveUp_ = true;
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
    if (gaveUp_) return;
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
    if (gaveUp_) return;
    if (other.gaveUp_) {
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

// The table lines' columns: how many lines, how wide the widest, and per display column
// how many of them fill it, fill it with a figure, or hold a bar there.
struct Profile {
    std::int64_t lines = 0;
    std::size_t width = 0;
    std::vector<std::int64_t> filled;
    std::vector<std::int64_t> figures;
    std::vector<std::int64_t> bars;
};

// Blank: filled on at most 3% of the table lines, or a border (a bar on half of them).
// Figures wider than the others of their right-aligned column stick out to its left, over
// the gap before it: columns filled only by a few figures, right next to a column filled
// on many lines, are part of that gap.
std::vector<bool> BlankColumns(const Profile& profile, std::vector<bool>& borders) {
    const std::size_t width = profile.width;
    const std::int64_t n = profile.lines;
    borders.assign(width, false);
    std::vector<bool> blank(width, false);
    const std::int64_t tolerance = n * 3 / 100;
    for (std::size_t c = 0; c < width; ++c) {
        borders[c] = n > 0 && profile.bars[c] * 2 >= n;
        blank[c] = profile.filled[c] <= tolerance || borders[c];
    }
    auto few = [&](std::size_t c) {
        return !blank[c] && profile.filled[c] - profile.figures[c] <= tolerance &&
               profile.figures[c] * 4 <= n;
    };
    for (std::size_t c = 0; c < width;) {
        if (!few(c)) {
            ++c;
            continue;
        }
        const std::size_t begin = c;
        while (c < width && few(c)) ++c;
        if (c < width && profile.filled[c] * 4 > n)
            std::fill(blank.begin() + static_cast<std::ptrdiff_t>(begin),
                      blank.begin() + static_cast<std::ptrdiff_t>(c), true);
    }
    return blank;
}

// The gaps between columns: the blank runs inside the table, less those that only part a
// run filled on few table lines (the second word of some cells, a word sticking out of
// its cell) from a neighbour one space away. Behind a wider gap such a run stays a
// column, so that sparse columns (debit and credit) stay apart.
std::vector<ColumnRun> ColumnGaps(const Profile& profile, const std::vector<bool>& blank) {
    const std::size_t width = profile.width;
    std::vector<ColumnRun> gaps;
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
    // The runs of filled columns between the gaps, with the most lines any column of
    // each is filled on.
    std::vector<std::int64_t> mostFilled;
    std::int64_t begin = 0;
    auto addRun = [&](std::int64_t end) {
        std::int64_t most = 0;
        for (std::int64_t c = begin; c < end; ++c)
            most = std::max(most, profile.filled[static_cast<std::size_t>(c)]);
        mostFilled.push_back(most);
    };
    for (const ColumnRun& gap : gaps) {
        addRun(gap.begin);
        begin = gap.end;
    }
    addRun(static_cast<std::int64_t>(width));
    const std::int64_t enough = std::max<std::int64_t>(2, profile.lines / 10);
    auto oneSpace = [&](std::size_t g) {
        return g < gaps.size() && gaps[g].end - gaps[g].begin == 1;
    };
    for (std::size_t k = 0; k < mostFilled.size() && mostFilled.size() > 1;) {
        const bool left = k > 0 && oneSpace(k - 1);
        if (mostFilled[k] >= enough || (!left && !oneSpace(k))) {
            ++k;
            continue;
        }
        const std::size_t g = left ? k - 1 : k;  // the gap it joins across
        mostFilled[g] = std::max(mostFilled[g], mostFilled[g + 1]);
        mostFilled.erase(mostFilled.begin() + static_cast<std::ptrdiff_t>(g) + 1);
        gaps.erase(gaps.begin() + static_cast<std::ptrdiff_t>(g));
        k = g;
    }
    return gaps;
}

// Right-aligned columns: most of the words that end in them are figures, and their edge
// is where most of those end; or, for text, where most of the words end on at least half
// of the table lines' count (a printout that right-aligns every column).
void AlignRight(AutoColumns& columns, const std::vector<std::int64_t>& wordEnds,
                const std::vector<std::int64_t>& numberEnds, std::int64_t tableLines) {
    columns.rightEdges.assign(columns.size(), -1);
    columns.figures.assign(columns.size(), false);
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
        } else if (wordEdge >= 0 &&
                   wordEnds[static_cast<std::size_t>(wordEdge)] * 2 >= tableLines) {
            columns.rightEdges[k] = wordEdge;
        }
    }
}

}  // namespace

void AutoColumnCounter::ChooseTableLines(AutoColumns& columns) const {
    const std::size_t fieldMode =
        MostCommon(shapes_, kFieldCounts, [](const Lines& lines) { return lines.fields; });
    if (fieldMode >= 3) {
        std::int64_t lines = 0;
        for (const Lines& shape : shapes_) lines += shape.fields >= fieldMode ? shape.count : 0;
        // A table of a line or two: every line of two fields or more counts.
        columns.tableFields = lines >= 3 ? fieldMode : 2;
        return;
    }
    const std::size_t wordMode =
        MostCommon(shapes_, kWordCounts, [](const Lines& lines) { return lines.words; });
    columns.tableWords = std::max<std::size_t>(wordMode, 2) - 1;
    // A sentence (a long title, a note) has many more words than a table line.
    columns.mostTableWords = 2 * wordMode >= kWordCounts - 1 ? 0 : 2 * wordMode;
}

bool AutoColumnCounter::LinesUp(const AutoColumns& columns,
                                const std::vector<ColumnRun>& gaps) const {
    // In an aligned table the runs of two or more spaces between a line's words hold a
    // blank column; where most of them do not, the fields do not line up.
    std::int64_t spaced = 0;
    std::int64_t spacedOverBlank = 0;
    for (const SampledLine& line : sampledLines_) {
        if (!columns.IsTableLine(std::min<std::size_t>(line.fields, kFieldCounts - 1),
                                 std::min<std::size_t>(line.words, kWordCounts - 1)))
            continue;
        for (std::uint32_t g = 0; g < line.gaps; ++g) {
            const auto from = static_cast<std::int64_t>(sampledGaps_[line.firstGap + g].first);
            const auto to = static_cast<std::int64_t>(sampledGaps_[line.firstGap + g].second);
            ++spaced;
            spacedOverBlank += std::any_of(gaps.begin(), gaps.end(), [&](const ColumnRun& gap) {
                return gap.begin < to && from < gap.end;
            });
        }
    }
    return spaced < 10 || spacedOverBlank * 5 >= spaced * 4;
}

std::optional<AutoColumns> AutoColumnCounter::Decide() const {
    AutoColumns columns;
    columns.starts.push_back(0);
    columns.rightEdges.push_back(-1);
    columns.figures.push_back(false);
    if (shapes_.empty()) return columns;  // nothing but blank lines and rules
    ChooseTableLines(columns);
    Profile profile;
    for (const Lines& shape : shapes_) {
        if (!columns.IsTableLine(shape.fields, shape.words)) continue;
        profile.lines += shape.count;
        profile.width = std::max(profile.width, shape.width);
    }
    for (auto* counts : {&profile.filled, &profile.figures, &profile.bars})
        counts->assign(profile.width + 1, 0);
    for (const Lines& shape : shapes_) {
        if (!columns.IsTableLine(shape.fields, shape.words)) continue;
        for (std::size_t c = 0; c < shape.fillSteps.size() && c <= profile.width; ++c) {
            profile.filled[c] += shape.fillSteps[c];
            profile.figures[c] += shape.figureSteps[c];
        }
        for (std::size_t c = 0; c < shape.bars.size() && c <= profile.width; ++c)
            profile.bars[c] += shape.bars[c];
    }
    for (std::size_t c = 1; c <= profile.width; ++c) {  // the steps become counts
        profile.filled[c] += profile.filled[c - 1];
        profile.figures[c] += profile.figures[c - 1];
    }
    const std::vector<ColumnRun> gaps = ColumnGaps(profile, BlankColumns(profile, columns.borders));
    // Fields that do not line up are told apart by the spaces between them only.
    if (!LinesUp(columns, gaps)) return std::nullopt;
    for (const ColumnRun& gap : gaps) columns.starts.push_back(gap.end);
    AlignRight(columns, wordEnds_, numberEnds_, profile.lines);
    return columns;
}

}  // namespace colvanta
