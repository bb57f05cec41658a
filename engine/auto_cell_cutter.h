#pragma once

#include "engine/auto_columns.h"
#include "engine/column_layout.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace colvanta {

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
