#pragma once

#include "engine/column_detection.h"
#include "engine/column_layout.h"
#include "engine/page_headings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace colvanta {

// Reports wider than this many display columns are read the classic way: the automatic
// detection keeps counts per display column, and a line of millions of columns would
// make them huge.
constexpr std::size_t kAutoDetectionWidestLine = 4096;

// The columns the automatic detection found. Positions are 0-based display columns.
struct AutoColumns {
    // Where each column begins; the first begins at 0, the last runs to the line's end.
    std::vector<std::int64_t> starts;
    // Per column: where most of its cells end (one past their last character) when it
    // is right-aligned; -1 otherwise.
    std::vector<std::int64_t> rightEdges;
    // Per column: whether it is one of figures.
    std::vector<bool> figures;
    // Display columns holding a table border ("|", "||", "+"): no cell content.
    std::vector<bool> borders;
    // Which lines are table lines: those with at least `tableFields` fields, or with at
    // least `tableWords` words. Other lines (titles, totals, notes) keep their fields
    // whole: a phrase of a title is not cut at the table's one-space gaps.
    std::size_t tableFields = 0;
    std::size_t tableWords = 0;
    std::size_t mostTableWords = 0;  // and at most this many; 0: no bound

    std::size_t size() const { return starts.size(); }
    bool IsBorder(std::int64_t column) const {
        return column < std::ssize(borders) && borders[static_cast<std::size_t>(column)];
    }
    // The columns as spans of 1-based display columns, as layouts and previews show them.
    std::vector<ColumnSpan> Spans() const;
};

// The first pass of the automatic detection over a part of a report: what each line
// adds is counted, so that parts counted on several threads and merged agree with one
// pass over the whole.
//
// Which lines make the table: lines that are neither blank nor rules (only - = _ * + : |
// and box lines) are sorted by their number of fields (runs of text between two or more
// spaces or a bar). When the most common number is three or more, the table lines are
// those with at least that many fields (with two or more when fewer than three lines
// have that many).
// Otherwise the columns are one space apart and words count instead: the table lines
// are those with at least the most common number of words less one, and at most twice it. Titles,
// totals and footnotes have fewer, so a few of them cannot move the columns of many table lines.
class AutoColumnCounter {
  public:
    // Counts the line `scanner` has prepared.
    void AddLine(LineScanner& scanner);
    void Merge(const AutoColumnCounter& other);
    // The report is read the classic way: a line too wide to count, or lines of too many
    // different shapes (a text, not a table).
    bool tooWide() const { return tooWide_; }
    // The columns; none when the table lines are not aligned (their fields, parted by two
    // spaces or more, do not line up), which the classic way reads.
    std::optional<AutoColumns> Decide() const;

  private:
    static constexpr std::size_t kFieldCounts = 33;  // the last holds 32 fields or more
    static constexpr std::size_t kWordCounts = 65;   // the last holds 64 words or more
    static constexpr std::size_t kMostShapes = 256;
    // Counts kept at most (8 MiB), whatever the shapes and widths of the lines.
    static constexpr std::size_t kMostCounts = std::size_t{1} << 20;
    // The lines of one shape (their number of fields and of words): how many, how wide
    // the widest, and per display column how many of them fill it (kept as steps: +1
    // where a word starts, -1 just after it), fill it with a figure, or hold a bar there.
    struct Lines {
        std::size_t fields = 0;
        std::size_t words = 0;
        std::int64_t count = 0;
        std::size_t width = 0;
        std::vector<std::int64_t> fillSteps;
        std::vector<std::int64_t> figureSteps;
        std::vector<std::int64_t> bars;
        void Merge(const Lines& other);
    };
    Lines& LinesOfShape(std::size_t fields, std::size_t words);
    // Makes room for `size` counts in `counts`; false past the memory bound.
    bool Grow(std::vector<std::int64_t>& counts, std::size_t size);
    // Too many shapes or counts: the report is read the classic way.
    void GiveUp();
    // Reads the words of a line with bars into words_ and barColumns_; returns its fields.
    std::size_t ReadLineWithBars(LineScanner& scanner);

    bool tooWide_ = false;
    std::vector<Lines> shapes_;
    std::size_t counts_ = 0;                 // held by the shapes' vectors
    std::vector<std::uint16_t> shapeIndex_;  // by fields * kWordCounts + words; 0: none yet
    // Over every line: how many words end just before each display column, and how many
    // of them are figures.
    std::vector<std::int64_t> wordEnds_;
    std::vector<std::int64_t> numberEnds_;
    // This line's words (start, end, figure) and bars, kept to spare allocations.
    struct Word {
        std::uint32_t start;
        std::uint32_t end;
        bool figure;
    };
    std::vector<Word> lineWords_;
    // The first lines of the report with two fields or more: their shape and where the
    // runs of two or more spaces between their words lie, to check the columns against.
    static constexpr std::size_t kSampledLines = 1000;
    struct SampledLine {
        std::uint32_t fields;
        std::uint32_t words;
        std::uint32_t firstGap;  // into sampledGaps_
        std::uint32_t gaps;
    };
    std::vector<SampledLine> sampledLines_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sampledGaps_;
    std::vector<std::pair<std::int64_t, std::int64_t>> words_;
    std::vector<std::int64_t> barColumns_;
};

// Whether a word reads as a figure: digits with group and decimal marks, a sign or
// parentheses, a leading currency symbol, a trailing percent or minus.
bool LooksLikeFigure(std::string_view word);

// Cuts lines into automatic columns. A word belongs to the column where it starts,
// except: a word that ends on a right-aligned column's edge belongs to that column (a
// heading over its numbers, a number wider than the others); a figure that crosses into
// a right-aligned column belongs there; a word that crosses into another column belongs
// to the one it overlaps most. On lines that are not table lines, fields take the place
// of words. Words never go left of the word before them, so each cell
// holds the line's text from its first word to its last, and borders are left out.
class AutoCellCutter {
  public:
    explicit AutoCellCutter(const AutoColumns& columns);

    // The cells of the line `scanner` has prepared, valid until the next call and
    // followed by kCellSlack readable bytes.
    void Cut(LineScanner& scanner, std::vector<std::string_view>& row);

  private:
    struct Word {
        std::int64_t start;
        std::int64_t end;
        std::size_t column;  // where it goes
        bool endsOnEdge;     // on its column's right-aligned edge
    };
    // The column whose span holds `position`.
    std::size_t ColumnOf(std::int64_t position) const;
    // The column the word (or field) [s, e) belongs to.
    std::size_t ColumnFor(LineScanner& scanner, std::int64_t s, std::int64_t e) const;
    // The column of a field of a line that is no table line, whose last word is `last`.
    std::size_t ColumnForField(LineScanner& scanner, const Word& field, const Word& last) const;
    // Whether two words one space apart stand in two columns as their cells: they go to
    // two columns, and one of them ends on the edge of its column of figures, or both end
    // on their columns' right-aligned edges, or the first is a field's first word and
    // the second begins where its column does (a heading over left-aligned columns).
    bool AlignsApart(const Word& before, const Word& after, bool firstOfField) const;
    // Puts [s, e) into `column`, or the column of the word before when that lies right.
    void Place(std::int64_t s, std::int64_t e, std::size_t column);

    const AutoColumns& columns_;
    bool bordered_;                                                 // the table has borders
    std::vector<std::pair<std::int64_t, std::int64_t>> cellWords_;  // first start, last end
    std::vector<std::pair<std::int64_t, std::int64_t>> words_;
    std::size_t lastColumn_ = 0;           // the column of the last word
    std::vector<std::uint32_t> columnAt_;  // by display column, to the last column's start
};

}  // namespace colvanta
