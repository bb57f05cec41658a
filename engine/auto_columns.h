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
    // A line was too wide to count: the report is read the classic way.
    bool tooWide() const { return tooWide_; }
    AutoColumns Decide() const;

    // The lines of one number of fields (or words): how many, and per display column
    // how many of them fill it (kept as differences: +1 where a word starts, -1 after
    // it ends) or hold a bar there.
    struct Lines {
        std::int64_t count = 0;
        std::vector<std::int64_t> fillSteps;
        std::vector<std::int64_t> figureSteps;  // the same for the words that are figures
        std::vector<std::int64_t> bars;
        void Add(const std::vector<std::pair<std::int64_t, std::int64_t>>& words,
                 const std::vector<bool>& figures, const std::vector<std::int64_t>& barColumns,
                 std::size_t width);
        void Merge(const Lines& other);
    };

  private:
    static constexpr std::size_t kFieldCounts = 33;  // the last holds 32 fields or more
    static constexpr std::size_t kWordCounts = 65;   // the last holds 64 words or more

    bool tooWide_ = false;
    std::array<Lines, kFieldCounts> byFields_;
    std::array<Lines, kWordCounts> byWords_;
    // Over every line: how many words end just before each display column, and how many
    // of them are numbers.
    std::vector<std::int64_t> wordEnds_;
    std::vector<std::int64_t> numberEnds_;
    // This line's words and bars, kept between lines to spare allocations.
    std::vector<std::pair<std::int64_t, std::int64_t>> words_;
    std::vector<std::int64_t> barColumns_;
    std::vector<bool> wordIsFigure_;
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
    explicit AutoCellCutter(const AutoColumns& columns) : columns_(columns) {}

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
    std::vector<std::pair<std::int64_t, std::int64_t>> cellWords_;  // first start, last end
    std::vector<std::pair<std::int64_t, std::int64_t>> words_;
    std::size_t lastColumn_ = 0;  // the column of the last word
};

}  // namespace colvanta
