/*
 * Collects the cells of one worksheet in memory and writes them as a run of binary records, each a
 * number, a length and a body, with the low byte first. TXLSfile checks positions and adds records
 * to SheetRecords, which keeps all label text in one string that the label cells point into by
 * offset and length. On writing, StoreLabels first settles a single code page for all labels, then
 * their lengths are checked, and only then does RecordWriter send bytes to the sink. Labels are
 * matched to their converted text by their order among the records, so that order must not change
 * between these steps.
 */
#include "engine/xls_file.h"

#include "common/failure.h"
#include "common/replacement_file.h"
#include "common/translate.h"
#include "engine/source_text.h"
#include "engine/workbook_code_page.h"

#include <bit>
#include <cstdint>
#include <optional>

namespace colvanta {
namespace {

// The buffer is passed on once it holds 64 KiB, and only between records.
constexpr std::size_t kWriterFlushSize = 1 << 16;
constexpr std::uint16_t kEofRecord = 0x000A;

// Label bytes as they go into the file, and the code page they are in (none when
// every label is ASCII).
struct StoredLabels {
    // Points into the string given to StoreLabels, which must stay alive and unchanged while the
    // labels are in use.
    std::string_view texts;  // the sheet records' text store
    std::optional<std::uint16_t> codePage;
    std::string converted;                                   // only for UTF-8 text
    // Offsets and not views, because `converted` may move in memory as it grows and when the
    // struct is returned.
    std::vector<std::pair<std::size_t, std::size_t>> spans;  // per label, into `converted`

    // The bytes of the label that is the `index`th of the sheet.
    std::string_view Label(const TStrCell& cell, std::size_t index) const {
        // No spans means the stored bytes already are the file's bytes, and `index` is not needed.
        if (spans.empty()) return texts.substr(cell.TextOffset, cell.TextLength);
        return std::string_view(converted).substr(spans[index].first, spans[index].second);
    }
};

// Visits labels in record order. Callers that count along get the index that StoredLabels::Label
// expects.
template <typename Visit>
void ForEachLabel(const std::vector<TRecord>& records, Visit visit) {
    for (const TRecord& record : records) {
        if (const auto* label = std::get_if<TStrCell>(&record)) visit(*label);
    }
}

// Tries one code page on every label and returns nothing if any label does not fit.
std::optional<StoredLabels> ConvertUtf8Labels(const std::vector<TRecord>& records,
                                              std::string_view texts, std::uint16_t codePage) {
    CodePageConverter converter(codePage);
    StoredLabels stored;
    stored.texts = texts;
    stored.codePage = codePage;
    bool fits = true;
    ForEachLabel(records, [&](const TStrCell& label) {
        const std::size_t offset = stored.converted.size();
        // After the first failure `fits` stays false and nothing more is converted. The spans
        // added after that are worthless, but the whole result is dropped below.
        fits = fits && converter.Convert(texts.substr(label.TextOffset, label.TextLength),
                                         stored.converted);
        // A first label of 5 converted bytes gets the span (0, 5), and a second of 3 bytes gets
        // (5, 3).
        stored.spans.emplace_back(offset, stored.converted.size() - offset);
    });
    if (!fits) return std::nullopt;
    return stored;
}

StoredLabels StoreLabels(const std::vector<TRecord>& records, const std::string& texts,
                         TextEncoding encoding) {
    StoredLabels stored;
    stored.texts = texts;
    // ASCII text needs no code page, and WriteRecords then writes no record for one.
    if (IsAscii(texts)) return stored;
    switch (encoding) {
        case TextEncoding::SingleByte:
            stored.codePage = 1252;
            return stored;
        case TextEncoding::Gbk:
            stored.codePage = 936;
            return stored;
        case TextEncoding::Utf8:
            // The first page in the list that holds every label wins, so the order of the list
            // decides between several that would do.
            for (const std::uint16_t codePage : kUtf8WorkbookCodePages) {
                if (auto converted = ConvertUtf8Labels(records, texts, codePage)) return *converted;
            }
            break;
    }
    throw ReportRefused(Translate(
        "The text of this report cannot be stored in an Excel workbook: no single code page "
        "holds all of its characters. Convert it to .csv or .txt, which keep every character"));
}

// Begins each record and writes its body; labels take their stored bytes in order.
struct RecordBodyWriter {
    RecordWriter& writer;
    const StoredLabels& labels;
    // Goes up by one for each label, so a single instance has to see all the records in order.
    std::size_t nextLabel = 0;

    void operator()(const TBOF& bof) {
        writer.BeginRecord(TBOF::Number);
        bof.WriteBody(writer);
    }
    void operator()(const TDimension& dimension) {
        writer.BeginRecord(TDimension::Number);
        dimension.WriteBody(writer);
    }
    void operator()(const TDoubleCell& cell) {
        writer.BeginRecord(TDoubleCell::Number);
        Position(cell);
        Attributes(cell);
        writer.WriteDouble(cell.Value);
    }
    void operator()(const TStrCell& cell) {
        const std::string_view text = labels.Label(cell, nextLabel++);
        // The short record has one byte for the length and carries the cell's attributes. The long
        // one has a two-byte length and a format index in their place.
        if (text.size() <= kWorkbookShortLabelBytes) {
            writer.BeginRecord(TStrCell::Number);
            Position(cell);
            Attributes(cell);
            writer.WriteByte(static_cast<std::uint8_t>(text.size()));
        } else {
            writer.BeginRecord(TStrCell::LongNumber);
            Position(cell);
            writer.WriteWord(0);  // index of the default cell format
            // WriteRecords has already held the length against kWorkbookMaxLabelBytes.
            writer.WriteWord(static_cast<std::uint16_t>(text.size()));
        }
        writer.WriteString(text);
    }

    void Position(const TCell& cell) {
        writer.WriteWord(cell.Row);
        writer.WriteWord(cell.Column);
    }
    void Attributes(const TCell& cell) {
        for (const std::uint8_t byte : cell.Attributes) writer.WriteByte(byte);
    }
};

}  // namespace

// Packs the flags into the three attribute bytes; the middle one stays zero. acLocked, acTopBorder
// and acRight together give 0x40, 0x00, 0x23.
std::array<std::uint8_t, 3> AttributeBytes(std::uint16_t flags) {
    std::array<std::uint8_t, 3> bytes{};
    if (flags & acHidden) bytes[0] += 0x80;
    if (flags & acLocked) bytes[0] += 0x40;
    if (flags & acShaded) bytes[2] += 0x80;
    if (flags & acBottomBorder) bytes[2] += 0x40;
    if (flags & acTopBorder) bytes[2] += 0x20;
    if (flags & acRightBorder) bytes[2] += 0x10;
    if (flags & acLeftBorder) bytes[2] += 0x08;
    // These three share the two lowest bits, so only one can count: left goes before centre, and
    // centre before right.
    if (flags & acLeft) {
        bytes[2] += 0x01;
    } else if (flags & acCenter) {
        bytes[2] += 0x02;
    } else if (flags & acRight) {
        bytes[2] += 0x03;
    }
    if (flags & acFill) bytes[2] += 0x04;
    return bytes;
}

// Each call needs its EndRecord before the next one, since only one length position is remembered.
void RecordWriter::BeginRecord(std::uint16_t number) {
    WriteWord(number);
    lengthAt_ = buffer_.size();
    WriteWord(0);  // placeholder for the body length
}

void RecordWriter::EndRecord() {
    // Leaves out the two length bytes themselves: with a buffer of 10 bytes and the length at 2,
    // the body has 6.
    const std::size_t length = buffer_.size() - lengthAt_ - 2;
    buffer_[lengthAt_] = static_cast<char>(length & 0xFF);
    buffer_[lengthAt_ + 1] = static_cast<char>(length >> 8);
    // Flushing waits until the length is filled in, because the placeholder must still be in the
    // buffer.
    if (buffer_.size() >= kWriterFlushSize) Flush();
}

void RecordWriter::WriteByte(std::uint8_t value) {
    buffer_.push_back(static_cast<char>(value));
}

void RecordWriter::WriteWord(std::uint16_t value) {
    // The low byte goes first, so 0x0010 is written as 10 00.
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    buffer_.append(bytes, 2);
}

void RecordWriter::WriteString(std::string_view bytes) {
    buffer_.append(bytes);
}

void RecordWriter::WriteDouble(double value) {
    auto bits = std::bit_cast<std::uint64_t>(value);
    char bytes[8];
    // Shifting gives the same byte order on any machine: 1.0 becomes six zero bytes, then F0 and
    // 3F.
    for (char& byte : bytes) {
        byte = static_cast<char>(bits & 0xFF);
        bits >>= 8;
    }
    buffer_.append(bytes, 8);
}

void RecordWriter::Flush() {
    sink_.Write(buffer_);
    buffer_.clear();
}

void TBOF::WriteBody(RecordWriter& writer) const {
    writer.WriteWord(0x0000);  // version
    writer.WriteWord(0x0010);  // a worksheet
    writer.WriteWord(0x0000);
}

void TDimension::WriteBody(RecordWriter& writer) const {
    writer.WriteWord(FirstRow);
    writer.WriteWord(RowLimit);
    writer.WriteWord(FirstColumn);
    writer.WriteWord(ColumnLimit);
}

// Both are cleared together, since the label records hold offsets into the text.
void SheetRecords::FreeRecords() {
    records_.clear();
    texts_.clear();
}

std::uint32_t SheetRecords::StoreText(std::string_view text) {
    // Offsets and lengths are kept in 32 bits. The check comes before the append, so a refused
    // text leaves the store as it was.
    if (texts_.size() + text.size() > UINT32_MAX) {
        throw ReportRefused(
            Translate("This report holds too much text for an Excel workbook. Convert "
                      "it to .csv or .txt, which have no such limit"));
    }
    const auto offset = static_cast<std::uint32_t>(texts_.size());
    texts_.append(text);
    return offset;
}

void SheetRecords::WriteRecords(ByteSink& sink, TextEncoding encoding) const {
    const StoredLabels stored = StoreLabels(records_, texts_, encoding);
    std::size_t labelIndex = 0;
    // Measures the bytes after conversion, as a label's size can change with the code page.
    // Running this before the writer exists means a refusal sends nothing to the sink.
    ForEachLabel(records_, [&](const TStrCell& label) {
        const std::size_t length = stored.Label(label, labelIndex++).size();
        if (length > kWorkbookMaxLabelBytes) {
            throw ReportRefused(FormatTranslated(
                "The cell at row %d, column %d holds %d bytes, more than the %d an Excel cell "
                "holds. Convert this report to .csv or .txt, which keep every byte",
                label.Row + 1, label.Column + 1, length, kWorkbookMaxLabelBytes));
        }
    });

    RecordWriter writer(sink);
    RecordBodyWriter bodies{writer, stored};
    for (const TRecord& record : records_) {
        std::visit(bodies, record);
        writer.EndRecord();
        // The code page record directly follows the opening record, ahead of the labels that
        // depend on it.
        if (stored.codePage && std::holds_alternative<TBOF>(record)) {
            writer.BeginRecord(TCodePage::Number);
            TCodePage{.CodePage = *stored.codePage}.WriteBody(writer);
            writer.EndRecord();
        }
    }
    writer.BeginRecord(EndRecordNumber);
    writer.EndRecord();
    // Sends what is left below the flush size; without it the end of the sheet would be lost.
    writer.Flush();
}

TXLSfile::TXLSfile() {
    sheet_.EndRecordNumber = kEofRecord;
    ResetSheet();
}

// Drops all cells and puts back the two records that come before any cell.
void TXLSfile::ResetSheet() {
    sheet_.FreeRecords();
    sheet_.AddRecord(TBOF{});
    sheet_.AddRecord(TDimension{});
}

// Takes positions counted from 1 and stores them from 0. The checks run on the 64-bit values,
// because narrowing first could turn a row that is too large into a valid one.
template <typename Cell>
Cell TXLSfile::PutCell(std::int64_t column, std::int64_t row, std::uint16_t attributes) {
    if (row < 1 || row > kWorkbookMaxRows) throw ReportRefused(TooManyRowsMessage(row));
    if (column < 1 || column > kWorkbookMaxColumns) throw ReportRefused(TooManyColumnsMessage());
    Cell cell;
    cell.Column = static_cast<std::uint16_t>(column - 1);
    cell.Row = static_cast<std::uint16_t>(row - 1);
    cell.Attributes = AttributeBytes(attributes);
    return cell;
}

void TXLSfile::PutNumber(std::int64_t column, std::int64_t row, std::uint16_t attributes,
                         double value) {
    auto cell = PutCell<TDoubleCell>(column, row, attributes);
    cell.Value = value;
    sheet_.AddRecord(cell);
}

void TXLSfile::PutLabel(std::int64_t column, std::int64_t row, std::uint16_t attributes,
                        std::string_view text) {
    // Comes before StoreText, so a refused position adds no text to the store.
    auto cell = PutCell<TStrCell>(column, row, attributes);
    cell.TextOffset = sheet_.StoreText(text);
    cell.TextLength = static_cast<std::uint32_t>(text.size());
    sheet_.AddRecord(cell);
}

void TXLSfile::WriteWorkbook() const {
    ReplacementFile file(FileName);
    WriteRecords(file);
    // Reached only if every record was written; an exception from WriteRecords skips it.
    file.Commit();
}

// PutCell passes the row it refused as `lines`.
std::string TooManyRowsMessage(std::int64_t lines) {
    return FormatTranslated(
        "This report has %d lines, more than the %d rows of an Excel worksheet. Convert it to "
        ".csv or .txt, which have no such limit",
        lines, kWorkbookMaxRows);
}

std::string TooManyColumnsMessage() {
    return FormatTranslated(
        "This report has more than the %d columns of an Excel worksheet. Convert it to .csv or "
        ".txt, which have no such limit",
        kWorkbookMaxColumns);
}

}  // namespace colvanta
