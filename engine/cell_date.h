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
    // "yyyy-mm-dd", "d mmm yyyy".
    std::string numberFormat;

    bool operator==(const CellDate&) const = default;
};

// What a text shaped like a date can mean. Shapes: d.m.yyyy, dd.mm.yy, m/d/yyyy (".",
// "/" or "-" between the fields), yyyy-mm-dd, yyyy/mm/dd, dd-Mon-yy (or yyyy), dd Mon
// yyyy, Mon dd yyyy, Mon dd, yyyy and yyyy年m月d日, with month names in English, German
// and the regional language. Two-digit years are 1950-2049; years before 1900 are none.
struct DateReadings {
    bool shaped = false;   // shaped like a date, whether or not it is one (31.02.2026)
    bool ordered = false;  // the shape says which field is the day: `dayFirst` holds it
    std::optional<CellDate> dayFirst;
    std::optional<CellDate> monthFirst;

    // The date for a column whose day comes first (or whose month does); none when the
    // text is no date in that order.
    std::optional<CellDate> For(bool dayFirstColumn) const {
        if (ordered) return dayFirst;
        return dayFirstColumn ? dayFirst : monthFirst;
    }
    // Only one order makes a date of it, and the shape does not fix it.
    bool OnlyDayFirst() const { return !ordered && dayFirst && !monthFirst; }
    bool OnlyMonthFirst() const { return !ordered && monthFirst && !dayFirst; }
};

// The readings of the UTF-8 `text`.
DateReadings ReadDate(std::string_view text, const RegionalSettings& regional);

// Whether the regional short date format puts the day before the month.
bool RegionalDayFirst(const RegionalSettings& regional);

// A cell of a layout's date column: day, month and year in `order` (1 or 2 digits for
// day and month, 2 or 4 for the year) separated by "/", "." or "-", or yyyymmdd for
// YMD; with the regional order, any date shape read in that order.
std::optional<CellDate> ParseOrderedDate(std::string_view text, DateOrder order,
                                         const RegionalSettings& regional);

// "2026-12-24".
std::string IsoDateText(const CellDate& date);

// The date as a spreadsheet stores it: days since 1899-12-30, as spreadsheets count them,
// which includes a 29 February 1900 that never was, so that dates before it count one
// less.
double SpreadsheetDay(const CellDate& date);

}  // namespace colvanta
