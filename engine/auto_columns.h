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

// A run of display columns [begin, end).
struct ColumnRun {
    std::int64_t begin;
    std::int64_t end;
};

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
    bool IsTableLine(std::size_t fields, std::size_t words) const {
        return (tableFields > 0 && fields >= tableFields) ||
               (tableWords > 0 && words >= tableWords &&
                (mostTableWords == 0 || words <= mostTableWords));
    }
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
    bool gaveUp() const { return gaveUp_; }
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
    // Which lines are the table's (AutoColumns::IsTableLine).
    void ChooseTableLines(AutoColumns& columns) const;
    // Whether the sampled table lines' runs of two or more spaces lie over the gaps.
    bool LinesUp(const AutoColumns& columns, const std::vector<ColumnRun>& gaps) const;
    // Reads the words of a line with bars into words_ and barColumns_; returns its fields.
    std::size_t ReadLineWithBars(LineScanner& scanner);

    bool gaveUp_ = false;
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

}  // namespace colvanta
