#pragma once

#include "engine/cell_number.h"
#include "engine/display_columns.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace colvanta {

// A sheet name from a report's file name: its name without the extension, the characters
// a sheet name may not hold ([ ] : * ? / \) replaced by "_", at most 31 characters, and
// "Sheet1" when nothing is left.
std::string SheetNameFor(std::string_view fileName);

// The widths a workbook gives its columns, from the cells of its first rows: the widest
// text of each column and a little room, as a double click on the border gives, at most
// 60 characters. Rules of dashes or equals signs are drawn across columns and not read.
class SheetColumnWidths {
  public:
    // How many rows are looked at.
    static constexpr std::size_t kRows = 1000;

    // A cell of one of the first rows, in UTF-8.
    void See(std::size_t column, std::string_view utf8);
    // Each column's width in characters; 0 for a column the default width fits.
    std::vector<double> Widths() const;

  private:
    DisplayColumns display_;
    std::vector<double> widest_;
};

// The number formats a part of a sheet uses, each once, in the order first met: 0 stands
// for General, k + 1 for the k-th. The sheet gives them its own numbers when the part
// takes its place.
class PartNumberFormats {
  public:
    std::uint16_t For(const std::string& numberFormat);
    // The same for a number's look, without making its text for every cell.
    std::uint16_t For(const NumberLook& look);
    const std::vector<std::string>& formats() const { return formats_; }
    void Clear() {
        formats_.clear();
        looks_.clear();
    }

  private:
    std::vector<std::string> formats_;
    std::vector<std::pair<NumberLook, std::uint16_t>> looks_;
};

}  // namespace colvanta
