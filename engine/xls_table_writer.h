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

// Rows of an .xls typed as its writer places them: numbers with their full value and the
// number format of how they were written, dates as day numbers with theirs, other
// non-empty cells as labels. A part of a report is typed so on a thread of its own, and
// the writer places its rows after those before it.
class XlsTableWriter;

class XlsPreparedRows : public TableWriter {
  public:
    explicit XlsPreparedRows(TextEncoding encoding) : encoding_(encoding) {}
    // Starts again for another part, in `encoding`. The texts of numbers and dates are
    // kept only when `measured`, for rows among the first that set the columns' widths.
    void Reset(TextEncoding encoding, bool measured);
    // Room for about this many cells, so that a part is typed without moving them.
    void Reserve(std::size_t cells) { cells_.reserve(cells); }

    void WriteRow(const std::vector<std::string_view>& cells) override;
    void WriteCell(std::size_t column, std::string_view text) override;
    void EndRow(std::size_t columns) override;
    void Finish() override {}
    // Forgets the rows typed so far (they have been placed).
    void Clear();
    // Forgets them and gives back their memory.
    void Release();

  private:
    friend class XlsTableWriter;
    struct Cell {
        double value;
        std::uint32_t textStart;  // its text in UTF-8, in `texts_`, where measured
        std::uint32_t textLength;
        std::uint32_t entryStart;  // a label: as the table of strings stores it, in `entries_`
        std::uint32_t hash;        // and the hash of that
        std::uint16_t column;
        std::uint16_t format;  // 0 for General, else 1 + its index in `formats_`
        bool label;
    };
    std::vector<Cell> cells_;
    std::vector<std::size_t> rowEnds_;  // where each row's cells end in `cells_`
    std::string texts_;
    std::string entries_;
    std::vector<std::string> formats_;

    std::string_view ToUtf8(std::string_view cell);
    std::uint16_t FormatFor(const std::string& numberFormat);
    std::uint16_t FormatFor(const NumberLook& look);

    TextEncoding encoding_;
    bool measured_ = true;
    std::int64_t rowsTyped_ = 0;  // for the rows that warnings name
    std::string utf8_;            // reused for each converted cell
    std::u16string units_;        // and for each label
    std::vector<std::pair<NumberLook, std::uint16_t>> lookFormats_;
};

// An Excel 97-2003 workbook (.xls): a BIFF8 "Workbook" stream in an OLE2 compound
// document (libgsf writes the container). Cells are typed as the .xlsx writer types
// them; labels go to the shared string table in UTF-16, whatever their script. Column
// widths come from the first rows. The cell records wait (beyond a few megabytes in a
// temporary file) until the end, when the table of strings that comes before them in
// the stream is complete. Traced as TXLSfile, which with TDispatcher owned and wrote the
// records.
class XlsTableWriter : public XlsPreparedRows {
  public:
    // Writes the workbook to `path` (opened and replaced at the end), with one sheet
    // named after `sheetName`.
    XlsTableWriter(std::string path, std::string_view sheetName, TextEncoding encoding,
                   const RegionalSettings& regional);

    void EndRow(std::size_t columns) override;
    // Places the rows another one typed after the rows placed so far.
    void Place(const XlsPreparedRows& rows);
    void Finish() override;

  private:
    // The cell format of a number format; the default one for General.
    std::uint16_t CellFormatFor(const std::string& numberFormat);
    void AddNumber(std::uint16_t column, std::uint16_t format, double value);
    void AddLabel(std::uint16_t column, SharedStrings::Entry entry);
    void WriteWorkbookGlobals(RecordStream& out, std::uint32_t sheetStart) const;
    void WriteSheet(RecordStream& out) const;
    // Ends a block of rows: its ROW records, then its cells, go to `records_`.
    void EndBlock();

    std::string path_;
    std::string sheetName_;
    TableTyping ownTyping_;  // until the columns' typing is given
    SharedStrings strings_;
    std::vector<std::string> numberFormats_;    // beyond General, in the order first placed
    std::vector<std::uint16_t> placedFormats_;  // reused: the cell format of each of a part's
    SheetColumnWidths widths_;
    std::string blockRows_;   // the ROW records of the block of rows being placed
    std::string blockCells_;  // and their cells
    std::string records_;     // rows and cells not yet handed to `spilled_`
    PartOutput spilled_{std::size_t{1} << 20};
    std::int64_t row_ = 0;
    bool anyCell_ = false;
    std::uint16_t firstRow_ = 0xFFFF, lastRow_ = 0;
    std::uint16_t firstColumn_ = 0xFFFF, lastColumn_ = 0;
};

}  // namespace colvanta
