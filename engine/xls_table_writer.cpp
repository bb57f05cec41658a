#include "engine/xls_table_writer.h"

#include "common/failure.h"
#include "common/translate.h"
#include "engine/column_scan.h"
#include "engine/compound_document.h"
#include "engine/source_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace colvanta {
namespace {

// Record numbers, as the BIFF8 format description names them.
enum : std::uint16_t {
    kBof = 0x0809,
    kEof = 0x000A,
    kCodePage = 0x0042,
    kWindow1 = 0x003D,
    kDateMode = 0x0022,
    kFont = 0x0031,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kColInfo = 0x007D,
    kRow = 0x0208,
    kDimensions = 0x0200,
    kWindow2 = 0x023E,
    kNumber = 0x0203,
    kRk = 0x027E,
    kLabelSst = 0x00FD,
};

// The first 15 cell formats are styles, the 16th the cells' default; ours follow.
constexpr std::uint16_t kDefaultCellFormat = 15;
// Number formats of a workbook's own begin here; lower ones are built in.
constexpr std::uint16_t kFirstOwnNumberFormat = 164;
// Rows are written in blocks: the ROW records of up to 32 rows, then their cells.
constexpr std::int64_t kRowsPerBlock = 32;
constexpr std::size_t kRowRecordBytes = 20;  // header and 16 bytes
// A writer given its rows one by one places them a quarter of a megabyte of records at
// a time.
constexpr std::size_t kCellBlock = std::size_t{1} << 18;

std::string Body(std::initializer_list<std::uint16_t> words) {
    std::string body;
    for (const std::uint16_t word : words) AppendWord(body, word);
    return body;
}

std::string BeginningOf(std::uint16_t substream) {
    std::string body = Body({0x0600, substream, 0x0DBB, 0x07CC});  // BIFF8, build, year
    AppendDword(body, 0);                                          // file history
    AppendDword(body, 6);  // the lowest version that reads it: BIFF8
    return body;
}

// A string with a 16-bit character count (`shortCount`: 8-bit), its flags and characters.
void AppendString(std::string& out, std::string_view utf8, bool shortCount) {
    std::u16string text;
    Utf8ToUtf16(utf8, text);
    const bool oneByte = FitsOneByte(text);
    if (shortCount) {
        out.push_back(static_cast<char>(text.size()));
    } else {
        AppendWord(out, static_cast<std::uint16_t>(text.size()));
    }
    out.push_back(oneByte ? 0 : 1);
    AppendCharacters(text, oneByte, out);
}

// A cell format (XF): the font, the number format and, for styles, what they hold.
std::string CellFormat(std::uint16_t numberFormat, bool style, std::uint8_t usedGroups) {
    std::string body = Body({0, numberFormat, static_cast<std::uint16_t>(style ? 0xFFF5 : 0x0001)});
    body.push_back(0x20);  // at the bottom of the cell, aligned as its kind of value is
    body.push_back(0);
    body.push_back(0);
    body.push_back(static_cast<char>(usedGroups));
    AppendDword(body, 0);  // no borders
    AppendDword(body, 0);
    AppendWord(body, 0x20C0);  // the window's colours, no pattern
    return body;
}

// The 30-bit RK form of `value` when it holds the same double: an integer, or one
// hundredth of one, or a double whose low 34 bits are zero.
bool ToRk(double value, std::uint32_t& rk) {
    if (std::signbit(value) && value == 0) return false;
    constexpr double kRange = 1 << 29;
    if (std::nearbyint(value) == value && std::fabs(value) < kRange) {
        rk = static_cast<std::uint32_t>(static_cast<std::int32_t>(value)) << 2 | 2;
        return true;
    }
    const double hundredfold = value * 100;
    if (std::nearbyint(hundredfold) == hundredfold && std::fabs(hundredfold) < kRange &&
        static_cast<double>(static_cast<std::int32_t>(hundredfold)) / 100 == value) {
        rk = static_cast<std::uint32_t>(static_cast<std::int32_t>(hundredfold)) << 2 | 3;
        return true;
    }
    const auto bits = std::bit_cast<std::uint64_t>(value);
    if ((bits & 0x3FFFFFFFFull) == 0) {
        rk = static_cast<std::uint32_t>(bits >> 32);
        return true;
    }
    return false;
}

// A cell record: its number, length, row, column and format, then `value`'s bytes.
template <typename Value>
void AppendCell(std::string& out, std::uint16_t number, std::uint16_t row, std::uint16_t column,
                std::uint16_t format, Value value) {
    const std::uint16_t head[5] = {number, static_cast<std::uint16_t>(6 + sizeof value), row,
                                   column, format};
    char bytes[sizeof head + sizeof value];
    static_assert(std::endian::native == std::endian::little, "records are little-endian");
    std::memcpy(bytes, head, sizeof head);
    std::memcpy(bytes + sizeof head, &value, sizeof value);
    out.append(bytes, sizeof bytes);
}

}  // namespace

std::string TooManyRowsMessage(std::int64_t lines) {
    return FormatTranslated(
        "This report has %d lines, more than the %d rows of an .xls worksheet. Convert it to "
        ".xlsx, .csv or .txt, which hold them",
        lines, kXlsMaxRows);
}

std::string TooManyColumnsMessage() {
    return FormatTranslated(
        "This report has more than the %d columns of an .xls worksheet. Convert it to .xlsx, "
        ".csv or .txt, which hold them",
        kXlsMaxColumns);
}

void XlsPartRecords::WriteRow(const std::vector<std::string_view>& cells) {
    for (std::size_t k = 0; k < cells.size(); ++k) WriteCell(k, cells[k]);
    EndRow(cells.size());
}

std::string_view XlsPartRecords::ToUtf8(std::string_view cell) {
    return CellTextAsUtf8(cell, encoding_, utf8_);
}

void XlsPartRecords::AddNumber(std::uint16_t column, std::uint16_t format, double value) {
    const auto row = static_cast<std::uint16_t>(rows_);
    if (std::uint32_t rk = 0; ToRk(value, rk)) {
        AppendCell(cells_, kRk, row, column, format, rk);
    } else {
        AppendCell(cells_, kNumber, row, column, format, value);
    }
}

void XlsPartRecords::AddLabel(std::uint16_t column, std::string_view utf8) {
    // Most labels are ASCII, whose bytes are their characters.
    const bool ascii = IsAscii(utf8);
    if (!ascii) Utf8ToUtf16(utf8, units_);
    if ((ascii ? utf8.size() : units_.size()) > SharedStrings::kMostUnits) {
        throw ReportRefused(Translate(
            "A cell of this report is longer than the 32,767 characters an .xls cell holds. "
            "Convert it to .csv or .txt, which keep every character"));
    }
    entry_.clear();
    const std::uint32_t hash = ascii ? SharedStrings::AppendAsciiEntry(utf8, entry_)
                                     : SharedStrings::AppendEntry(units_, entry_);
    AppendCell(cells_, kLabelSst, static_cast<std::uint16_t>(rows_), column, 0,
               strings_.Add({entry_, hash}));
}

void XlsPartRecords::WriteCell(std::size_t column, std::string_view cell) {
    if (TrimControlAndSpace(cell).empty()) return;
    // The first pass refuses such reports; this keeps a cell from a wrong place.
    if (column >= static_cast<std::size_t>(kXlsMaxColumns))
        throw ReportRefused(TooManyColumnsMessage());
    const TypedCell typed = TypeCell(column, cell, rowsTyped_);
    const bool label = typed.kind != TypedCell::Kind::Date && typed.kind != TypedCell::Kind::Number;
    // Rows past the first thousand of the part are past the first thousand of the sheet.
    const bool measured = measured_ && rows_ < static_cast<std::int64_t>(SheetColumnWidths::kRows);
    const std::string_view utf8 = measured || label ? ToUtf8(cell) : std::string_view();
    const auto at = static_cast<std::uint16_t>(column);
    const std::size_t cellsStartOfRow = cells_.size();
    if (typed.kind == TypedCell::Kind::Date) {
        AddNumber(at, formats_.For(typed.date.numberFormat), SpreadsheetDay(typed.date));
    } else if (typed.kind == TypedCell::Kind::Number) {
        AddNumber(at, formats_.For(typed.number.look), typed.number.value);
    } else {
        AddLabel(at, utf8);
    }
    if (measured) {
        // Parts of a sheet hold far less than 4 GB of text.
        measuredCells_.push_back({rows_, at, static_cast<std::uint32_t>(texts_.size()),
                                  static_cast<std::uint32_t>(utf8.size())});
        texts_ += utf8;
    }
    if (rowFirstColumn_ > rowLastColumn_) rowsWithCells_.push_back({rows_, cellsStartOfRow});
    rowFirstColumn_ = std::min(rowFirstColumn_, at);
    rowLastColumn_ = std::max(rowLastColumn_, at);
}

void XlsPartRecords::EndRow(std::size_t) {
    if (rowFirstColumn_ <= rowLastColumn_) {
        // The row's extent, the default height and format.
        const std::uint16_t row[8] = {static_cast<std::uint16_t>(rows_),
                                      rowFirstColumn_,
                                      static_cast<std::uint16_t>(rowLastColumn_ + 1),
                                      0x00FF,
                                      0,
                                      0,
                                      0x0100,
                                      kDefaultCellFormat};
        AppendRecordHeader(rowRecords_, kRow, sizeof row);
        for (const std::uint16_t word : row) AppendWord(rowRecords_, word);
        firstColumn_ = std::min(firstColumn_, rowFirstColumn_);
        lastColumn_ = std::max(lastColumn_, rowLastColumn_);
        rowFirstColumn_ = 0xFFFF;
        rowLastColumn_ = 0;
    }
    ++rowsTyped_;
    ++rows_;
}

void XlsPartRecords::FillIn(OpenBlock& open) {
    const auto rowsBefore = static_cast<std::uint16_t>(rowsBefore_);
    const auto word = [](const char* p) {
        std::uint16_t value;
        std::memcpy(&value, p, sizeof value);
        return value;
    };
    const auto setWord = [](char* p, std::uint16_t value) { std::memcpy(p, &value, sizeof value); };
    for (std::size_t at = 0; at < rowRecords_.size(); at += kRowRecordBytes) {
        char* const row = &rowRecords_[at + 4];
        setWord(row, static_cast<std::uint16_t>(word(row) + rowsBefore));
    }
    for (char *at = cells_.data(), *const end = at + cells_.size(); at < end;) {
        char* const body = at + 4;
        setWord(body, static_cast<std::uint16_t>(word(body) + rowsBefore));
        setWord(body + 4, cellFormats_[word(body + 4)]);
        if (word(at) == kLabelSst) {
            std::uint32_t index;
            std::memcpy(&index, body + 6, sizeof index);
            std::memcpy(body + 6, &stringIndexes_[index], sizeof index);
        }
        at = body + word(at + 2);
    }
    // Blocks of the sheet's rows: the ROW records of up to 32 rows, then their cells.
    records_.clear();
    const std::int64_t rowsAfter = rowsBefore_ + rows_;
    const auto close = [&] {
        records_ += open.rows;
        records_ += open.cells;
        open.rows.clear();
        open.cells.clear();
        open.block = -1;
    };
    for (std::size_t first = 0; first < rowsWithCells_.size();) {
        const std::int64_t block = (rowsBefore_ + rowsWithCells_[first].row) / kRowsPerBlock;
        std::size_t end = first + 1;
        while (end < rowsWithCells_.size() &&
               (rowsBefore_ + rowsWithCells_[end].row) / kRowsPerBlock == block)
            ++end;
        const std::string_view rows =
            std::string_view(rowRecords_)
                .substr(first * kRowRecordBytes, (end - first) * kRowRecordBytes);
        const std::size_t cellsStart = rowsWithCells_[first].cellsStart;
        const std::string_view cells = std::string_view(cells_).substr(
            cellsStart,
            (end < rowsWithCells_.size() ? rowsWithCells_[end].cellsStart : cells_.size()) -
                cellsStart);
        if (open.block >= 0 && open.block != block) close();
        if (open.block == block || (block + 1) * kRowsPerBlock > rowsAfter) {
            open.block = block;
            open.rows += rows;
            open.cells += cells;
        } else {
            records_ += rows;
            records_ += cells;
        }
        first = end;
    }
    if (open.block >= 0 && (open.block + 1) * kRowsPerBlock <= rowsAfter) close();
}

void XlsPartRecords::Reset(TextEncoding encoding, bool measured) {
    Clear();
    encoding_ = encoding;
    measured_ = measured;
    rowsTyped_ = 0;
    formats_.Clear();
    SetCellTypes(nullptr);
    ForgetWarnings();
}

void XlsPartRecords::Clear() {
    rows_ = 0;
    rowFirstColumn_ = firstColumn_ = 0xFFFF;
    rowLastColumn_ = lastColumn_ = 0;
    rowsWithCells_.clear();
    rowRecords_.clear();
    cells_.clear();
    records_.clear();
    strings_.Clear();
    measuredCells_.clear();
    texts_.clear();
}

void XlsPartRecords::Release() {
    Clear();
    rowsWithCells_ = {};
    rowRecords_ = {};
    cells_ = {};
    records_ = {};
    strings_.Release();
    measuredCells_ = {};
    texts_ = {};
}

XlsTableWriter::XlsTableWriter(std::string path, std::string_view sheetName, TextEncoding encoding,
                               const RegionalSettings& regional)
    : XlsPartRecords(encoding),
      path_(std::move(path)),
      sheetName_(SheetNameFor(sheetName)),
      ownTyping_(regional, nullptr, encoding) {
    SetTyping(&ownTyping_);
}

void XlsTableWriter::EndRow(std::size_t columns) {
    XlsPartRecords::EndRow(columns);
    if (size() >= kCellBlock) PlaceOwnRows();
}

void XlsTableWriter::PlaceOwnRows() {
    Write(*this, Place(*this));
    Clear();
}

std::uint64_t XlsTableWriter::Place(XlsPartRecords& part) {
    const auto& rows = part.rowsWithCells_;
    if (!rows.empty() && row_ + rows.back().row >= kXlsMaxRows)
        throw ReportRefused(TooManyRowsMessage(row_ + rows.back().row + 1));
    part.rowsBefore_ = row_;
    part.cellFormats_.assign(1, kDefaultCellFormat);
    for (const std::string& format : part.formats_.formats())
        part.cellFormats_.push_back(CellFormatFor(format));
    sheetStrings_.AddTable(part.strings_, part.stringIndexes_);
    for (const MeasuredCell& cell : part.measuredCells_) {
        if (row_ + cell.row >= static_cast<std::int64_t>(SheetColumnWidths::kRows)) break;
        widths_.See(cell.column,
                    std::string_view(part.texts_).substr(cell.textStart, cell.textLength));
    }
    if (!rows.empty()) {
        anyCell_ = true;
        firstRow_ = std::min(firstRow_, static_cast<std::uint16_t>(row_ + rows.front().row));
        lastRow_ = static_cast<std::uint16_t>(row_ + rows.back().row);
        sheetFirstColumn_ = std::min(sheetFirstColumn_, part.firstColumn_);
        sheetLastColumn_ = std::max(sheetLastColumn_, part.lastColumn_);
    }
    part.FillIn(openBlock_);
    row_ += part.rows_;
    const std::uint64_t offset = recordsSize_;
    recordsSize_ += part.records_.size();
    return offset;
}

void XlsTableWriter::Write(const XlsPartRecords& part, std::uint64_t offset) const {
    recordsFile_.WriteAt(offset, part.records_);
}

std::uint16_t XlsTableWriter::CellFormatFor(const std::string& numberFormat) {
    const auto known = std::find(numberFormats_.begin(), numberFormats_.end(), numberFormat);
    const auto index = static_cast<std::size_t>(known - numberFormats_.begin());
    if (known == numberFormats_.end()) numberFormats_.push_back(numberFormat);
    return static_cast<std::uint16_t>(kDefaultCellFormat + 1 + index);
}

void XlsTableWriter::WriteWorkbookGlobals(RecordStream& out, std::uint32_t sheetStart) const {
    out.Write(kBof, BeginningOf(0x0005));
    out.Write(kCodePage, Body({1200}));  // UTF-16
    // Where the window is and that it shows its one sheet, selected, with the tabs.
    out.Write(kWindow1, Body({0x01E0, 0x005A, 0x3FCF, 0x2A4E, 0x0038, 0, 0, 1, 0x0258}));
    out.Write(kDateMode, Body({0}));  // dates count from 1900
    // Five fonts, Arial 10: the fourth index is never used, so a fifth stands for it.
    std::string font = Body({200, 0, 0x7FFF, 400, 0});
    font.append(4, '\0');
    AppendString(font, "Arial", true);
    for (int i = 0; i < 5; ++i) out.Write(kFont, font);
    for (std::size_t i = 0; i < numberFormats_.size(); ++i) {
        std::string format = Body({static_cast<std::uint16_t>(kFirstOwnNumberFormat + i)});
        AppendString(format, numberFormats_[i], false);
        out.Write(kFormat, format);
    }
    out.Write(kXf, CellFormat(0, true, 0x00));  // Normal
    for (int i = 1; i < 15; ++i) out.Write(kXf, CellFormat(0, true, 0xF4));
    out.Write(kXf, CellFormat(0, false, 0x00));  // the cells' default
    for (std::size_t i = 0; i < numberFormats_.size(); ++i) {
        const auto format = static_cast<std::uint16_t>(kFirstOwnNumberFormat + i);
        out.Write(kXf, CellFormat(format, false, 0x04));  // its own number format
    }
    std::string normal = Body({0x8000});  // the built-in style Normal, on the first format
    normal.push_back(0);
    normal.push_back(static_cast<char>(0xFF));
    out.Write(kStyle, normal);
    std::string sheet;
    AppendDword(sheet, sheetStart);
    sheet.append(2, '\0');  // visible, a worksheet
    AppendString(sheet, sheetName_, true);
    out.Write(kBoundSheet, sheet);
    sheetStrings_.Write(out);
    out.Write(kEof, {});
}

void XlsTableWriter::WriteSheet(RecordStream& out) const {
    out.Write(kBof, BeginningOf(0x0010));
    const std::vector<double> widths = widths_.Widths();
    for (std::size_t k = 0; k < widths.size(); ++k) {
        if (widths[k] <= 0) continue;
        const auto column = static_cast<std::uint16_t>(k);
        // In 256ths of a character.
        const auto width = static_cast<std::uint16_t>(std::lround(widths[k] * 256));
        out.Write(kColInfo, Body({column, column, width, kDefaultCellFormat, 0, 0}));
    }
    std::string dimensions;
    AppendDword(dimensions, anyCell_ ? firstRow_ : 0);
    AppendDword(dimensions, anyCell_ ? lastRow_ + 1u : 0);
    AppendWord(dimensions, anyCell_ ? sheetFirstColumn_ : 0);
    AppendWord(dimensions, anyCell_ ? static_cast<std::uint16_t>(sheetLastColumn_ + 1) : 0);
    AppendWord(dimensions, 0);
    out.Write(kDimensions, dimensions);
    recordsFile_.ForEachPiece(recordsSize_,
                              [&](std::string_view records) { out.WriteRecords(records); });
    // Grid lines, headings and zeros shown; the sheet selected and shown.
    std::string window = Body({0x06B6, 0, 0});
    AppendDword(window, 0x40);  // the headings' colour: the window text's
    AppendWord(window, 0);
    AppendWord(window, 0);
    AppendDword(window, 0);
    out.Write(kWindow2, window);
    out.Write(kEof, {});
}

void XlsTableWriter::Finish() {
    PlaceOwnRows();
    recordsFile_.WriteAt(recordsSize_, openBlock_.rows);
    recordsSize_ += openBlock_.rows.size();
    recordsFile_.WriteAt(recordsSize_, openBlock_.cells);
    recordsSize_ += openBlock_.cells.size();
    // The sheet's place is written before the strings, whose size it depends on: they are
    // counted first.
    CountingSink counter;
    RecordStream counted(counter);
    WriteWorkbookGlobals(counted, 0);
    const std::uint64_t sheetStart = counted.position();
    if (sheetStart > std::numeric_limits<std::uint32_t>::max())
        throw ReportRefused(
            Translate("This report holds too much text for an .xls workbook. "
                      "Convert it to .xlsx, .csv or .txt"));
    CompoundDocumentStream document(path_, "Workbook");
    RecordStream out(document);
    WriteWorkbookGlobals(out, static_cast<std::uint32_t>(sheetStart));
    WriteSheet(out);
    document.Close();
}

}  // namespace colvanta
