#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace colvanta {

// Cells a conversion kept as text although their column promised otherwise: the first
// ones by address, for the log line.
struct CellProblems {
    struct Cell {
        std::int64_t row = 0;  // 0-based, of the part until merged
        std::size_t column = 0;
        std::string text;
    };
    static constexpr std::size_t kNamed = 5;  // the first ones are named in the log line
    std::int64_t count = 0;
    std::vector<Cell> named;

    void Add(std::int64_t row, std::size_t column, std::string_view text);
    // Adds a later part's problems, its rows after `rowsBefore` rows.
    void Merge(const CellProblems& later, std::int64_t rowsBefore);
    // Cells of a layout's number columns: "cells of number columns that are not numbers
    // (2): C4 "n/a", C9 "--"", empty when none.
    std::string Message() const;
    // Cells written with the other decimal separator than the rest of their column.
    std::string DecimalWarning() const;

  private:
    std::string NamedCells() const;
};

}  // namespace colvanta
