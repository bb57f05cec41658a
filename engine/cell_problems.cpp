/*
 * Counts every problem cell but keeps the texts of only the first five, so a message names few
 * cells however many a conversion reports.
 */
#include "engine/cell_problems.h"

#include "common/translate.h"
#include "engine/report_layout.h"

namespace colvanta {

void CellProblems::Add(std::int64_t row, std::size_t column, std::string_view text) {
    ++count;
    if (named.size() < kNamed) named.push_back({row, column, std::string(text)});
}

// Parts must be merged in file order, or the cells named would not be the first ones. With 100
// rows before it, a part's row 3 becomes row 103.
void CellProblems::Merge(const CellProblems& later, std::int64_t rowsBefore) {
    count += later.count;
    for (const Cell& cell : later.named) {
        if (named.size() >= kNamed) break;
        named.push_back({cell.row + rowsBefore, cell.column, cell.text});
    }
}

std::string CellProblems::NamedCells() const {
    std::string cells;
    for (const Cell& cell : named) {
        if (!cells.empty()) cells += ", ";
        cells +=
            ColumnLetters(cell.column) + std::to_string(cell.row + 1) + " \"" + cell.text + "\"";
    }
    // The count exceeds the list only when cells were left out: 7 problems name five and end in ",
    // ...".
    if (count > static_cast<std::int64_t>(named.size())) cells += ", ...";
    return cells;
}

std::string CellProblems::Message() const {
    if (count == 0) return {};
    return FormatTranslated("cells of number columns that are not numbers (%d): %s",
                            static_cast<long long>(count), NamedCells());
}

std::string CellProblems::DecimalWarning() const {
    if (count == 0) return {};
    return FormatTranslated(
        "cells kept as text, written with another decimal separator than their column (%d): %s",
        static_cast<long long>(count), NamedCells());
}

}  // namespace colvanta
