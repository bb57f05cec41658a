#pragma once

#include "common/regional_settings.h"
#include "engine/biff8_shared_strings.h"
#include "engine/part_output.h"
#include "engine/sheet_layout.h"
#include "engine/table_writers.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace colvanta {

// The limits of an Excel 97-2003 worksheet (.xls).
inline constexpr std::int64_t kXlsMaxRows = 65536;
inline constexpr std::int64_t kXlsMaxColumns = 256;

// Error texts of reports that do not fit such a worksheet.
std::string TooManyRowsMessage(std::int64_t lines);
std::string TooManyColumnsMessage();

// Rows of an .xls made into BIFF8 records where they are typed, on the thread of their
// part of the report: numbers with their full value and the number format of how they
// were written, dates as day numbers with theirs, other non-empty cells as labels, and a
// ROW record for each row with cells. What only the whole sheet knows is filled in when
// the part takes its place: the row numbers (counted here from the part's first row), the
// cell formats (here the part's own number formats), the labels' indexes (here in the
// part's own table of strings), and the blocks of 32 rows of the sheet, each its rows'
// ROW records and then their cells.
class XlsTableWriter;

class XlsPartRecords : public TableWriter {
  public:
    explicit XlsPartRecords(TextEncoding encoding) : encoding_(encoding) {}
    // Starts again for another part, in `encoding`. The texts of the cells are kept only
    // when `measured`, for rows among the first that set the columns' widths.
    void Reset(TextEncoding encoding, bool measured);

    void WriteRow(const std::vector<std::string_view>& cells) override;
    void WriteCell(std::size_t column, std::string_view text) override;
    void EndRow(std::size_t columns) override;
    void Finish() override {}
    // Forgets the rows made so far (they have been placed).
    void Clear();
    // Forgets them and gives back their memory.
    void Release();

  protected:
    // The bytes of its records.
    std::size_t size() const { return rowRecords_.size() + cells_.size(); }
    // The records of a block of rows that the parts after it may add rows to.
    struct OpenBlock {
        std::int64_t block = -1;  // none
        std::string rows;         // its ROW records
        std::string cells;
    };
    // Fills in the rows' numbers, the cell formats and the labels' indexes the sheet gave
    // when the part took its place, and puts the records in the sheet's blocks of rows:
    // `open` is the last block of the parts before, to be joined, and becomes this part's
    // last block where that may go on in the next part.
    void FillIn(OpenBlock& open);

  private:
    friend class XlsTableWriter;
    // A cell of the first rows, for the columns' widths.
    struct MeasuredCell {
        std::int64_t row;  // from the part's first row
        std::uint16_t column;
        std::uint32_t textStart;  // its text in UTF-8, in `texts_`
        std::uint32_t textLength;
    };

    std::string_view ToUtf8(std::string_view cell);
    void AddNumber(std::uint16_t column, std::uint16_t format, double value);
    void AddLabel(std::uint16_t column, std::string_view utf8);

    TextEncoding encoding_;
    bool measured_ = true;
    std::int64_t rowsTyped_ = 0;  // for the rows that warnings name, from the writer's first
    std::string utf8_;            // reused for each converted cell
    std::u16string units_;        // and for each label
    std::string entry_;           // and its entry in the table of strings

    std::int64_t rows_ = 0;                                      // rows of this part so far
    std::uint16_t rowFirstColumn_ = 0xFFFF, rowLastColumn_ = 0;  // of the row being made
    std::uint16_t firstColumn_ = 0xFFFF, lastColumn_ = 0;
    // A row with cells: its number, and where its cells begin in `cells_`. Its ROW record
    // is the one of the same place in `rowRecords_`.
    struct RowWithCells {
        std::int64_t row;
        std::size_t cellsStart;
    };
    std::vector<RowWithCells> rowsWithCells_;
    std::string rowRecords_;
    std::string cells_;
    std::string records_;  // in the sheet's blocks, once filled in
    PartNumberFormats formats_;
    SharedStrings strings_;
    std::vector<MeasuredCell> measuredCells_;
    std::string texts_;

    // Given by the sheet, in its place.
    std::int64_t rowsBefore_ = 0;
    std::vector<std::uint16_t> cellFormats_;    // by the part's format: the sheet's
    std::vector<std::uint32_t> stringIndexes_;  // by the part's string: the sheet's
};

// An Excel 97-2003 workbook (.xls): a BIFF8 "Workbook" stream in an OLE2 compound
// document (libgsf writes the container). Cells are typed as the .xlsx writer types
// them; labels go to the shared string table in UTF-16, whatever their script. Column
// widths come from the first rows. The cell records wait in a temporary file until the
// end, when the table of strings that comes before them in the stream is complete.
// Traced as TXLSfile, which with TDispatcher owned and wrote the records.
class XlsTableWriter : public XlsPartRecords {
  public:
    // Writes the workbook to `path` (opened and replaced at the end), with one sheet
    // named after `sheetName`.
    XlsTableWriter(std::string path, std::string_view sheetName, TextEncoding encoding,
                   const RegionalSettings& regional);

    void EndRow(std::size_t columns) override;
    // Gives a part made elsewhere its place after the parts placed so far: tells it
    // what only the sheet knows, and returns where its records go. Parts are placed one
    // at a time, in order.
    std::uint64_t Place(XlsPartRecords& part);
    // Writes a placed part's records at `offset`; on any thread, beside other parts being
    // written.
    void Write(const XlsPartRecords& part, std::uint64_t offset) const;
    void Finish() override;

  private:
    // The cell format of a number format.
    std::uint16_t CellFormatFor(const std::string& numberFormat);
    void WriteWorkbookGlobals(RecordStream& out, std::uint32_t sheetStart) const;
    void WriteSheet(RecordStream& out) const;
    // Places the rows made here so far, and writes them.
    void PlaceOwnRows();

    std::string path_;
    std::string sheetName_;
    TableTyping ownTyping_;  // until the columns' typing is given
    SharedStrings sheetStrings_;
    std::vector<std::string> numberFormats_;  // beyond General, in the order first placed
    SheetColumnWidths widths_;
    OffsetFile recordsFile_;  // the placed parts' records
    std::uint64_t recordsSize_ = 0;
    OpenBlock openBlock_;
    std::int64_t row_ = 0;  // rows placed
    bool anyCell_ = false;
    std::uint16_t firstRow_ = 0xFFFF, lastRow_ = 0;
    std::uint16_t sheetFirstColumn_ = 0xFFFF, sheetLastColumn_ = 0;
};

}  // namespace colvanta
