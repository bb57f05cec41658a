#pragma once

#include "common/regional_settings.h"
#include "engine/cell_date.h"
#include "engine/cell_number.h"
#include "engine/report_layout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace colvanta {

// How a workbook stores one cell, and how a text format writes it in plain form.
struct TypedCell {
    enum class Kind { Empty, Text, Number, Date };
    Kind kind = Kind::Empty;
    CellNumber number;
    CellDate date;
    // Text that is a number only with the other decimal separator than its column's.
    bool contradicts = false;

    // The value stored: "1200", "0.125", "2026-01-02"; empty for text.
    std::string StoredText() const;
    // Its number format: "#,##0.00", "General", "dd.mm.yyyy"; empty for text.
    std::string FormatText() const;
    // Its type and look: "number, #,##0.00", "date, dd.mm.yyyy"; empty for text.
    std::string LookText() const;
    // "1200 (number, #,##0.00)"; empty for text.
    std::string Described() const;
};

// What the cells of one column say about how it writes its numbers and dates.
struct ColumnEvidence {
    std::int64_t dotDecimal = 0;    // numbers only with "." as the decimal separator
    std::int64_t commaDecimal = 0;  // numbers only with ","
    std::int64_t dayFirst = 0;      // dates only with the day before the month
    std::int64_t monthFirst = 0;
    std::int64_t numbers = 0;  // cells that read as numbers in some way
    std::int64_t texts = 0;    // other cells; blanks, rules and dates aside
    std::int64_t dates = 0;    // cells shaped like a date, in either order

    void Merge(const ColumnEvidence& other);
};

// How the cells of a table are read: the regional settings and a layout's number syntax,
// and, once the cells' evidence is in, what each column decided. A column decides its
// decimal separator by the cells that read only one way (then the region's), the order
// of day and month likewise, and whether it is a column of numbers, where currencies,
// percentages, parentheses and trailing minus signs make numbers too.
class TableTyping {
  public:
    // `syntax`: a layout's [Numbers] keys, which decide where given.
    TableTyping(const RegionalSettings& regional, const NumberSyntax* syntax,
                TextEncoding encoding);

    // Adds what one cell (in the report's bytes) of a column of `type` says.
    void Observe(std::string_view cell, ColumnType type, ColumnEvidence& evidence) const;
    // Settles each column from its evidence.
    void Decide(const std::vector<ColumnEvidence>& columns);

    TypedCell Type(std::size_t column, std::string_view cell, ColumnType type) const;
    // Observe, then Type, of one cell: what the evidence reads of it serves the typing
    // where both read by the same rules.
    TypedCell ObserveAndType(std::size_t column, std::string_view cell, ColumnType type,
                             ColumnEvidence& evidence) const;
    // Whether every cell that the evidence this typing was decided on speaks of reads as
    // it does by `other`, decided on a part of that evidence: then a table typed by
    // `other` is the table this typing makes.
    bool ReadsEveryCellAs(const TableTyping& other) const;

    // Text formats write numbers as "-1234.56" and dates as yyyy-mm-dd.
    bool plainNumbers = false;

  private:
    // The rules a column reads by, made once: cells are many.
    struct ColumnReading {
        NumberSyntaxRules numbers;        // its decimal separator; decorations if it is
                                          // a column of numbers
        NumberSyntaxRules numbersAlways;  // decorations whatever (a layout's number column)
        NumberSyntaxRules other;          // the other decimal separator, to tell a
        NumberSyntaxRules otherAlways;    // cell written the other way
        bool dayFirst = false;
        // What the evidence saw in the column at all. A cell is read as a number or a
        // date only where some cell was, so a column of names is not parsed three times
        // over. Always true where the evidence may not have seen every way of reading.
        bool mayHoldNumbers = true;
        bool mayHoldDates = true;
        // Which of the evidence's rules `numbers` and `other` are (kBase, kDot, kComma).
        std::uint8_t numbersAre = 0;
        std::uint8_t otherAre = 0;

        bool operator==(const ColumnReading&) const = default;
    };
    // What the evidence read of one cell.
    struct EvidenceReadings {
        std::uint8_t rules[2] = {0, 0};  // by which rules each text was read
        bool found[2] = {false, false};  // as a number
        CellNumber numbers[2];
        bool dateRead = false;
        DateReadings date;

        void Clear() {
            rules[0] = rules[1] = 0;
            found[0] = found[1] = dateRead = false;
        }
    };
    static EvidenceReadings& ThreadReadings();
    static constexpr std::uint8_t kBase = 1, kDot = 2, kComma = 4;
    std::uint8_t RulesAre(const NumberSyntaxRules& rules) const;
    // Observe of a cell's trimmed UTF-8 text, keeping what it read in `read` where given.
    void ObserveText(std::string_view text, ColumnEvidence& evidence, EvidenceReadings* read) const;
    TypedCell TypeText(const ColumnReading& reading, std::string_view text, ColumnType type,
                       EvidenceReadings* read) const;
    const ColumnReading& ReadingOf(std::size_t column) const {
        return column < columns_.size() ? columns_[column] : undecided_;
    }
    ColumnReading ReadingWith(const std::string& decimal, bool decorations, bool dayFirst) const;
    std::string_view Utf8(std::string_view cell) const;

    RegionalSettings regional_;
    TextEncoding encoding_;
    bool decimalGiven_ = false;
    NumberSyntaxRules base_;  // the region's and the layout's, decorations read
    NumberSyntaxRules dot_;   // base_ with each decimal separator, for the evidence
    NumberSyntaxRules comma_;
    std::uint8_t baseAre_ = kBase, dotAre_ = kDot, commaAre_ = kComma;  // RulesAre of each
    ColumnReading undecided_;  // a column no evidence speaks of
    std::vector<ColumnReading> columns_;
};

// Whether a cell reads as a number by the regional settings alone, as a column of numbers
// reads it (for telling headings from data before the columns have decided).
std::optional<CellNumber> ParseCellNumber(std::string_view text, const RegionalSettings& regional);

}  // namespace colvanta
