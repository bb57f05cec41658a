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

// Rows of an .xlsx sheet made into its XML where they are typed, on the thread of their
// part of the report, numbered from the part's first row. A cell's format is the part's
// own until the part takes its place in the sheet, which gives the sheet's.
class XlsxRows : public TableWriter {
  public:
    explicit XlsxRows(TextEncoding encoding) : encoding_(encoding) {}
    // Starts again for another part, in `encoding`, whose first row is `firstRow`.
    void Reset(TextEncoding encoding, std::int64_t firstRow);

    void WriteRow(const std::vector<std::string_view>& cells) override;
    void WriteCell(std::size_t column, std::string_view text) override;
    void EndRow(std::size_t columns) override;
    void Finish() override {}
    // Forgets the rows made so far (they have been placed); the next row goes on.
    void Clear();
    // Forgets them and gives back their memory.
    void Release();

  private:
    friend class XlsxTableWriter;
    // A cell of the sheet's first rows, for the columns' widths.
    struct MeasuredCell {
        std::size_t column;
        std::uint32_t textStart;  // its text in UTF-8, in `texts_`
        std::uint32_t textLength;
    };

    std::string_view ToUtf8(std::string_view cell);
    const std::string& LettersOf(std::size_t column);

    TextEncoding encoding_;
    std::string utf8_;                  // reused for each converted cell
    std::vector<std::string> letters_;  // of each column met
    std::int64_t row_ = 0;              // of the sheet: the row being made
    std::int64_t partFirstRow_ = 0;
    std::string rowNumber_;  // its number as the XML writes it
    bool rowOpen_ = false;
    // The rows' XML. A cell's format stands as a field that holds the part's own format,
    // until the part takes its place and the sheet's fills it.
    std::string xml_;
    std::vector<std::uint32_t> marks_;  // where each format's field stands in `xml_`
    PartNumberFormats formats_;
    // The range of its cells: rows and columns from 0.
    std::int64_t firstRow_ = -1, lastRow_ = -1;
    std::size_t firstColumn_ = SIZE_MAX, lastColumn_ = 0;
    std::vector<MeasuredCell> measured_;
    std::string texts_;
};

// An Excel workbook (.xlsx), its sheet streamed as XML row by row and compressed on
// worker threads (ParallelDeflate), the package written through minizip; the other parts
// are small and fixed. Cells that read as dates become dates, cells that read as numbers
// number cells with their full value, each with the number format of how it was written
// (in a styles part written at the end), other non-empty cells Unicode text (legacy
// single-byte and GBK sources converted); empty cells are not written. The first 1,000
// rows are held until the columns' widths are known, so that the sheet is readable when
// opened. Memory stays flat whatever the report's size.
class XlsxTableWriter : public XlsxRows {
  public:
    // Writes the workbook to `path` (created or replaced), with one sheet named after
    // `sheetName`. Throws Failure when the workbook cannot be begun.
    XlsxTableWriter(const std::string& path, std::string_view sheetName, TextEncoding encoding,
                    const RegionalSettings& regional, const XlsxOptions& options = {});
    XlsxTableWriter(const XlsxTableWriter&) = delete;
    XlsxTableWriter& operator=(const XlsxTableWriter&) = delete;

    void EndRow(std::size_t columns) override;
    // Gives rows made elsewhere their place after the rows placed so far: the sheet's
    // cell formats, then the sheet. Parts are placed one at a time, in order.
    void Place(XlsxRows& part);
    void Finish() override;

  private:
    // The sheet's cell format of a number format.
    std::size_t CellFormatFor(const std::string& numberFormat);
    // Hands the rows to the sheet, or holds them while the widths are not yet known.
    void Hand(XlsxRows& part, const std::vector<std::string>& cellFormats);
    // The widths are known: the columns, then the rows held so far.
    void BeginRows();
    // The sheet's first bytes, with the range its cells take.
    std::string SheetStart() const;

    TableTyping ownTyping_;  // until the columns' typing is given
    ZipPackage package_;
    std::uint64_t sheetStartAt_ = 0;  // in the file, where SheetStart() goes at the end
    std::optional<ParallelDeflate> sheet_;
    std::vector<std::string> numberFormats_;
    // Reused: the attributes of the sheet's cell formats, of a part's formats, each
    // padded to the field they fill.
    std::vector<std::string> cellFormats_;
    std::int64_t rowsPlaced_ = 0;
    std::int64_t sheetFirstRow_ = -1, sheetLastRow_ = -1;
    std::size_t sheetFirstColumn_ = SIZE_MAX, sheetLastColumn_ = 0;
    // The first rows, until the widths are set.
    SheetColumnWidths widths_;
    bool holding_ = true;
    std::string held_;
};

}  // namespace colvanta
