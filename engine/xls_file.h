#pragma once

#include "common/byte_sink.h"
#include "common/regional_settings.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace colvanta {

// Worksheet limits: rows and columns are 16-bit and 8-bit in the records; a label
// record holds at most 8216 text bytes.
inline constexpr std::int64_t kWorkbookMaxRows = 65536;
inline constexpr std::int64_t kWorkbookMaxColumns = 256;
inline constexpr std::size_t kWorkbookShortLabelBytes = 255;
inline constexpr std::size_t kWorkbookMaxLabelBytes = 8216;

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

// Writes records to a sink, little-endian. Each record is its number, a 16-bit length
// and its body; the length is filled in once the body is written. Traced as TMyWriter.
class RecordWriter {
  public:
    explicit RecordWriter(ByteSink& sink) : sink_(sink) {}
    void BeginRecord(std::uint16_t number);
    void EndRecord();
    void WriteByte(std::uint8_t value);
    void WriteWord(std::uint16_t value);
    void WriteString(std::string_view bytes);
    void WriteDouble(double value);
    // Hands what is buffered to the sink; only between records.
    void Flush();

  private:
    ByteSink& sink_;
    std::string buffer_;
    std::size_t lengthAt_ = 0;  // where the current record's length goes
};

// The records of a sheet. Each writes its body; the record number is its own.
struct TBOF {
    static constexpr std::uint16_t Number = 0x0809;
    void WriteBody(RecordWriter& writer) const;
};

struct TCodePage {
    static constexpr std::uint16_t Number = 0x0042;
    std::uint16_t CodePage = 1252;
    void WriteBody(RecordWriter& writer) const { writer.WriteWord(CodePage); }
};

// Fixed at creation; not derived from the cells.
struct TDimension {
    static constexpr std::uint16_t Number = 0x0000;
    std::uint16_t FirstRow = 0;
    std::uint16_t RowLimit = 1000;
    std::uint16_t FirstColumn = 0;
    std::uint16_t ColumnLimit = 100;
    void WriteBody(RecordWriter& writer) const;
};

// A cell's attribute bytes and its 0-based position.
struct TCell {
    std::array<std::uint8_t, 3> Attributes{};
    std::uint16_t Column = 0;
    std::uint16_t Row = 0;
};

struct TDoubleCell : TCell {
    static constexpr std::uint16_t Number = 0x0003;
    double Value = 0;
};

// A label; its bytes are kept in the sheet records' text store, not one string per cell.
// Up to 255 bytes it is record 0x0004 with a one-byte length; longer labels use the
// wider record 0x0204 (format index and a 16-bit length instead of the attributes).
struct TStrCell : TCell {
    static constexpr std::uint16_t Number = 0x0004;
    static constexpr std::uint16_t LongNumber = 0x0204;
    std::uint32_t TextOffset = 0;
    std::uint32_t TextLength = 0;
};

using TRecord = std::variant<TBOF, TDimension, TDoubleCell, TStrCell>;

// Owns the records of a sheet in the order they were added and writes them, followed
// by the end record. Labels are stored in a code page when they are not all ASCII:
// 1252 for single-byte text, 936 for GBK text, and for UTF-8 text the first code page
// of kUtf8WorkbookCodePages that holds every label; a CODEPAGE record follows BOF.
// Traced as TDispatcher.
class SheetRecords {
  public:
    void AddRecord(const TRecord& record) { records_.push_back(record); }
    void FreeRecords();
    // Keeps the bytes of a label; returns their offset in the text store. Throws
    // Failure beyond 4 GB of labels.
    std::uint32_t StoreText(std::string_view text);
    // Throws Failure when the labels fit no code page or one is too long; nothing is
    // written to the sink then.
    void WriteRecords(ByteSink& sink, TextEncoding encoding) const;

    std::uint16_t EndRecordNumber = 999;

  private:
    std::vector<TRecord> records_;
    std::string texts_;
};

// A one-sheet workbook in BIFF records, collected in memory and written in one piece:
// BOF, DIMENSIONS, the cells in the order added, EOF.
class TXLSfile {
  public:
    TXLSfile();

    // Forgets every cell; the sheet starts again with BOF and DIMENSIONS.
    void ResetSheet();
    // Columns and rows count from 1. Throw Failure for a cell outside the worksheet,
    // which could only be written at a wrong position.
    void PutNumber(std::int64_t column, std::int64_t row, std::uint16_t attributes, double value);
    void PutLabel(std::int64_t column, std::int64_t row, std::uint16_t attributes,
                  std::string_view text);

    // The encoding the label bytes are in.
    void SetTextEncoding(TextEncoding encoding) { encoding_ = encoding; }

    // Writes the sheet to `sink`.
    void WriteRecords(ByteSink& sink) const { sheet_.WriteRecords(sink, encoding_); }
    // Writes the sheet to FileName, replacing it only once the whole file is written.
    void WriteWorkbook() const;

    std::string FileName;

  private:
    template <typename Cell>
    Cell PutCell(std::int64_t column, std::int64_t row, std::uint16_t attributes);

    SheetRecords sheet_;
    TextEncoding encoding_ = TextEncoding::SingleByte;
};

// Error texts of conversions that do not fit a worksheet.
std::string TooManyRowsMessage(std::int64_t lines);
std::string TooManyColumnsMessage();

}  // namespace colvanta
