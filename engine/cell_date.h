#pragma once

#include "common/regional_settings.h"
#include "engine/report_layout.h"

#include <optional>
#include <string>
#include <string_view>

namespace colvanta {

// A cell text read as a calendar date.
struct CellDate {
    int year = 0;
    int month = 0;
    int day = 0;
    // The spreadsheet number format that shows it as it was written: "dd.mm.yyyy",
    // "yyyy-mm-dd".
    std::string numberFormat;

    bool operator==(const CellDate&) const = default;
};

// Whether `text` is a date in the regional short date format (its d, dd, m, mm, yy and
// yyyy fields and the separators between them) or in ISO yyyy-mm-dd. Impossible dates
// (31.02.2026) are no dates, and `shapedLikeADate` then says so: such a text is no
// number either. Two-digit years are 1950-2049.
std::optional<CellDate> ParseCellDate(std::string_view text, const RegionalSettings& regional,
                                      bool* shapedLikeADate = nullptr);

// A cell of a date column: day, month and year in `order` (1 or 2 digits for day and
// month, 2 or 4 for the year) separated by "/", "." or "-", or yyyymmdd for YMD; the
// regional order is ParseCellDate's.
std::optional<CellDate> ParseOrderedDate(std::string_view text, DateOrder order,
                                         const RegionalSettings& regional);

// "2026-12-24".
std::string IsoDateText(const CellDate& date);

}  // namespace colvanta
