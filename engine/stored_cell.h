#pragma once

#include "common/regional_settings.h"
#include "engine/cell_date.h"
#include "engine/report_layout.h"

#include <string_view>

namespace colvanta {

// How a workbook stores a cell.
struct StoredCell {
    enum class Kind { Empty, Text, Number, Date };
    Kind kind = Kind::Empty;
    double number = 0;
    CellDate date;
};

// What an .xlsx makes of `text` in a column of `type`: in an auto column a date (the
// regional short date format, or yyyy-mm-dd), else a number, else text; a text shaped
// like a date but impossible is text. A date column's cells come as yyyy-mm-dd; a text
// column's cells are text.
StoredCell StoreCell(std::string_view text, ColumnType type, const RegionalSettings& regional);

}  // namespace colvanta
