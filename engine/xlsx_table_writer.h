#pragma once

#include "common/regional_settings.h"
#include "engine/parallel_deflate.h"
#include "engine/sheet_layout.h"
#include "engine/table_writers.h"
#include "engine/zip_package.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace colvanta {

// The limits of an .xlsx sheet.
inline constexpr std::int64_t kXlsxMaxRows = 1048576;
inline constexpr std::int64_t kXlsxMaxColumns = 16384;
// The longest text a cell holds, in characters.
inline constexpr std::size_t kXlsxMaxCellCharacters = 32767;

// How an .xlsx is written besides its cells.
struct XlsxOptions {
    unsigned threads = 1;  // that compress the sheet
    // Zip64 records for the sheet, which a sheet of more than 4 GiB needs (a stream of
    // unknown size too).
    bool zip64 = false;
    DeflateLibrary deflate = FastestDeflate();
    std::size_t deflateBlockBytes = std::size_t{1} << 20;
};

// An Excel workbook (.xlsx), its sheet streamed as XML row by row and compressed on
// worker threads (ParallelDeflate), the package written through minizip; the other parts
// are small and fixed. Cells that read as dates become dates, cells that read as numbers
// number cells with their full value, each with the number format of how it was written
// (in a styles part written at the end), other non-empty cells Unicode text (legacy
// single-byte and GBK sources converted); empty cells are not written. The first 1,000
// rows are held until the columns' widths are known, so that the sheet is readable when
// opened. Memory stays flat whatever the report's size.
class XlsxTableWriter : public TableWriter {
  public:
    // Writes the workbook to `path` (created or replaced), with one sheet named after
    // `sheetName`. Throws Failure when the workbook cannot be begun.
    XlsxTableWriter(const std::string& path, std::string_view sheetName, TextEncoding encoding,
                    const RegionalSettings& regional, const XlsxOptions& options = {});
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
    void AppendCell(std::size_t column, std::string_view text, const TypedCell& typed);
    void CloseRow();
    void Flush();
    const std::string& LettersOf(std::size_t column);
    // The cell format of a number format: 0 for General.
    std::size_t CellFormatFor(const std::string& numberFormat);
    // The same for a number's look, without making its text for every cell.
    std::size_t CellFormatFor(const NumberLook& look);
    // The sheet's first bytes, with the range its cells take.
    std::string SheetStart() const;

    TextEncoding encoding_;
    TableTyping ownTyping_;  // until the columns' typing is given
    ZipPackage package_;
    std::uint64_t sheetStartAt_ = 0;  // in the file, where SheetStart() goes at the end
    std::optional<ParallelDeflate> sheet_;
    std::string xml_;  // rows not yet handed to `sheet_`
    std::vector<std::string> numberFormats_;
    std::vector<std::pair<NumberLook, std::size_t>> lookFormats_;
    std::vector<std::string> letters_;  // of each column met
    std::string utf8_;                  // reused for each converted cell
    std::int64_t row_ = 0;
    std::string rowNumber_;  // of the row being written, as the XML writes it
    bool rowOpen_ = false;
    // The range of the cells written: rows and columns from 0.
    std::int64_t firstRow_ = -1, lastRow_ = -1;
    std::size_t firstColumn_ = SIZE_MAX, lastColumn_ = 0;
    // The first rows, until the widths are set.
    bool holding_ = true;
    std::vector<std::vector<HeldCell>> held_;
    std::size_t heldBytes_ = 0;
};

}  // namespace colvanta
