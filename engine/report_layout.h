#pragma once

#include "common/regional_settings.h"
#include "engine/column_detection.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace colvanta {

// What a column of a layout holds. `Auto` types each cell as a report without a layout
// does; `Skip` leaves the column out of the table.
enum class ColumnType { Auto, Text, Number, Date, Skip };

// The order of day, month and year in a date column.
enum class DateOrder { Regional, DMY, MDY, YMD };

struct ColumnRule {
    ColumnType type = ColumnType::Auto;
    DateOrder dateOrder = DateOrder::Regional;

    bool operator==(const ColumnRule&) const = default;
};

// A layout's own number syntax, which replaces the regional one for its reports.
struct NumberSyntax {
    std::optional<std::string> decimalSeparator;
    std::optional<std::string> thousandsSeparator;
    std::optional<std::string> currencySymbol;
    // "(1,234.50)" and "1,234.50-": given, it decides; otherwise they are numbers in a
    // column of numbers.
    std::optional<bool> accountingNegatives;

    bool operator==(const NumberSyntax&) const = default;
};

// How one kind of report is cut and typed: a file NAME.ini of the layouts folder.
struct ReportLayout {
    std::string name;  // the file name without ".ini"
    std::string path;
    std::vector<std::string> masks;     // file-name masks of the reports it is for
    std::vector<std::int64_t> breaks;   // display columns (1-based) where columns 2.. start
    std::int64_t skipLines = 0;         // lines dropped at the top
    bool dropRepeatedHeadings = false;  // page headings after the first page are dropped
    bool formFeedPages = true;          // a form feed starts a page and is removed
    // The code page its reports are written in ("CP850"): any name iconv knows; empty:
    // UTF-16 by its mark, UTF-8, else the regional code page.
    std::string encoding;
    // How the columns are found when the layout has no breaks; else the conversion's own.
    std::optional<ColumnDetection> detection;
    // Numbers in .csv and .txt as "-1234.56", dates as yyyy-mm-dd; none: the setting.
    std::optional<bool> plainNumbers;
    std::optional<NumberSyntax> numbers;
    std::map<std::size_t, ColumnRule> columns;  // by 1-based column

    // Whether the layout changes anything of a conversion without a layout.
    bool TypesColumns() const;
    // The rule of 1-based column `column`.
    ColumnRule RuleOf(std::size_t column) const;

    bool operator==(const ReportLayout&) const = default;
};

// "A", "B", ... "Z", "AA": a 0-based column as a spreadsheet names it.
std::string ColumnLetters(std::size_t column);

// The words of the types and date orders as a layout file writes them.
const char* ColumnTypeWord(ColumnType type);
const char* DateOrderWord(DateOrder order);

// Reads and checks a layout file. Throws Failure naming the file and the key that is
// wrong ("... layouts/GL.ini: [Layout] Breaks ...") or why the file cannot be read.
ReportLayout ReadReportLayout(const std::string& path);
// The same from the file's text, for `path` in messages.
ReportLayout ParseReportLayout(const std::string& text, const std::string& path);
// A layout file's text. Throws Failure naming the file when it cannot be read.
std::string ReadLayoutFile(const std::string& path);
// The masks of a layout's text, read whatever else is wrong in it.
std::vector<std::string> LayoutMasks(const std::string& text);

// The text of a layout file that reads back as `layout` (its name and path aside): the
// keys that differ from their defaults, each column's rule in a [ColumnN] section.
std::string FormatReportLayout(const ReportLayout& layout);

// `regional` with the layout's number syntax in its place: the keys the layout gives
// replace the regional ones, and no other syntax is tried. Non-ASCII symbols are put
// into `encoding`, the encoding of the report's bytes.
RegionalSettings RegionalForLayout(const RegionalSettings& regional, const NumberSyntax& numbers,
                                   TextEncoding encoding);

// Fails (Failure naming the layout file and the [ColumnN] key) when the layout types a
// column that a report of `columnCount` columns does not have.
void CheckLayoutColumns(const ReportLayout& layout, std::size_t columnCount);

}  // namespace colvanta
