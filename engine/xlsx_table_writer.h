#pragma once

#include "common/regional_settings.h"
#include "common/thread_c_locale.h"
#include "engine/sheet_layout.h"
#include "engine/table_writers.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace colvanta {

// The limits of an .xlsx sheet.
inline constexpr std::int64_t kXlsxMaxRows = 1048576;
inline constexpr std::int64_t kXlsxMaxColumns = 16384;
// The longest text a cell holds, in characters.
inline constexpr std::size_t kXlsxMaxCellCharacters = 32767;

// An Excel workbook (.xlsx) written by libxlsxwriter in its constant-memory mode: rows
// go to disk as they come, so memory stays flat whatever the report's size. Cells that
// read as dates become dates, cells that read as numbers number cells with their full
// value, each with the number format of how it was written (shared), other
// non-empty cells Unicode text (legacy single-byte and GBK sources converted); empty
// cells are not written. The first 1,000 rows are held until the columns' widths are
// known, so that the sheet is readable when opened.
class XlsxTableWriter : public TableWriter {
  public:
    // Writes the workbook to `path` (a path libxlsxwriter may open and replace), with one
    // sheet named after `sheetName`. Throws Failure when the workbook cannot be begun.
    XlsxTableWriter(const std::string& path, std::string_view sheetName, TextEncoding encoding,
                    const RegionalSettings& regional);
    ~XlsxTableWriter() override;
    XlsxTableWriter(const XlsxTableWriter&) = delete;
    XlsxTableWriter& operator=(const XlsxTableWriter&) = delete;

    void WriteRow(const std::vector<std::string_view>& cells) override;
    void WriteCell(std::size_t column, std::string_view text) override;
    void EndRow(std::size_t columns) override;
    void Finish() override;

  private:
    struct HeldCell {
        std::uint16_t column;
        TypedCell typed;
        std::string text;  // already UTF-8
    };
    std::string_view ToUtf8(std::string_view cell);
    void WriteHeld();
    void Write(std::int64_t row, std::size_t column, std::string_view text, const TypedCell& typed);
    // The shared format of a number format, none for General.
    lxw_format* FormatFor(const std::string& numberFormat);
    // The same for a number's look, without making its text for every cell.
    lxw_format* FormatFor(const NumberLook& look);
    void Check(int error) const;

    // The library writes numbers and widths with printf: in the C locale on this thread,
    // so that a decimal comma of the user's never reaches the file.
    ThreadCLocale cLocale_;
    TextEncoding encoding_;
    TableTyping ownTyping_;  // until the columns' typing is given
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    std::vector<std::pair<std::string, lxw_format*>> formats_;
    std::vector<std::pair<NumberLook, lxw_format*>> lookFormats_;
    std::string utf8_;  // reused for each converted cell
    std::string text_;  // NUL-terminated copy for the library
    std::int64_t row_ = 0;
    // The first rows, until the widths are set.
    bool holding_ = true;
    std::vector<std::vector<HeldCell>> held_;
    std::size_t heldBytes_ = 0;
};

}  // namespace colvanta
