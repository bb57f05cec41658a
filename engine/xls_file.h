#pragma once

#include "common/byte_sink.h"
#include "common/regional_settings.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace colvanta {

// Worksheet limits: rows and columns are 16-bit and 8-bit in the records; a label
// record holds at most 8216 text bytes.
inline constexpr std::int64_t kWorkbookMaxRows = 65536;
inline constexpr std::int64_t kWorkbookMaxColumns = 256;
inline constexpr std::size_t kWorkbookShortLabelBytes = 255;
inline constexpr std::size_t kWorkbookMaxLabelBytes = 8216;

// Record numbers of the file layout.
enum TRecordNumber : std::uint16_t {
    kRecordDimension = 0x0000,
    kRecordNumber = 0x0003,
    kRecordLabel = 0x0004,
    kRecordEof = 0x000A,
    kRecordCodePage = 0x0042,
    kRecordLongLabel = 0x0204,
    kRecordBof = 0x0809,
};

// Cell attribute flags for PutNumber and PutLabel.
enum TCellAttribute : std::uint16_t {
    acHidden = 0x0001,
    acLocked = 0x0002,
    acShaded = 0x0004,
    acBottomBorder = 0x0008,
    acTopBorder = 0x0010,
    acRightBorder = 0x0020,
    acLeftBorder = 0x0040,
    acLeft = 0x0080,
    acCenter = 0x0100,
    acRight = 0x0200,
    acFill = 0x0400,
};

// The three attribute bytes of a cell record for a set of TCellAttribute flags.
std::array<std::uint8_t, 3> AttributeBytes(std::uint16_t flags);

// Little-endian writer of record fields.
class TMyWriter {
  public:
    explicit TMyWriter(ByteSink& sink) : sink_(sink) {}
    void WriteByte(std::uint8_t value);
    void WriteWord(std::uint16_t value);
    void WriteString(std::string_view bytes);
    void WriteDouble(double value);
    // Hands what is buffered to the sink.
    void Flush();

  private:
    ByteSink& sink_;
    std::string buffer_;
};

// One number or label cell; 0-based position.
struct TCell {
    std::array<std::uint8_t, 3> Attributes{};
    std::uint16_t Column = 0;
    std::uint16_t Row = 0;
    bool IsLabel = false;
    double Value = 0;            // numbers
    std::size_t TextOffset = 0;  // labels: their bytes in the sheet's text store
    std::size_t TextLength = 0;
};

// A one-sheet workbook in BIFF records, collected in memory and written in one piece.
// A sheet whose labels are all ASCII is written exactly as BOF, DIMENSIONS, the cells
// in the order added, EOF. Other text needs a CODEPAGE record after BOF and labels in
// that code page: 1252 for single-byte sources, 936 for GBK sources, and for UTF-8 the
// first code page of kUtf8WorkbookCodePages that holds every label.
class TXLSfile {
  public:
    TXLSfile() { ResetSheet(); }

    // Forgets every cell.
    void ResetSheet();
    // Columns and rows count from 1. Throw Failure for a cell outside the worksheet,
    // which could only be written at a wrong position.
    void PutNumber(std::int64_t column, std::int64_t row, std::uint16_t attributes, double value);
    void PutLabel(std::int64_t column, std::int64_t row, std::uint16_t attributes,
                  std::string_view text);

    // The encoding the label bytes are in.
    void SetTextEncoding(TextEncoding encoding) { encoding_ = encoding; }

    // Writes the sheet to `sink`. Throws Failure when the labels fit no code page or a
    // label is too long; nothing is written then.
    void WriteRecords(ByteSink& sink) const;
    // Writes the sheet to FileName, replacing it only once the whole file is written.
    void WriteWorkbook() const;

    std::string FileName;

    const std::vector<TCell>& cells() const { return cells_; }

  private:
    TCell& PutCell(std::int64_t column, std::int64_t row, std::uint16_t attributes);

    TextEncoding encoding_ = TextEncoding::SingleByte;
    std::vector<TCell> cells_;
    std::string texts_;
};

// Error texts of conversions that do not fit a worksheet.
std::string TooManyRowsMessage(std::int64_t lines);
std::string TooManyColumnsMessage();

}  // namespace colvanta
