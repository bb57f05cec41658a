#include "engine/xls_file.h"

#include "common/failure.h"
#include "common/replacement_file.h"
#include "common/translate.h"
#include "engine/source_text.h"
#include "engine/workbook_code_page.h"

#include <bit>
#include <cstring>
#include <optional>

namespace colvanta {
namespace {

constexpr std::size_t kWriterFlushSize = 1 << 16;

// Label bytes as they go into the file, and the code page they are in (none when
// every label is ASCII).
struct StoredLabels {
    std::optional<std::uint16_t> codePage;
    std::string converted;                                   // only for UTF-8 text
    std::vector<std::pair<std::size_t, std::size_t>> spans;  // per label, into `converted`
};

std::optional<StoredLabels> ConvertUtf8Labels(const std::vector<TCell>& cells,
                                              const std::string& texts, std::uint16_t codePage) {
    CodePageConverter converter(codePage);
    StoredLabels stored;
    stored.codePage = codePage;
    for (const TCell& cell : cells) {
        if (!cell.IsLabel) continue;
        const std::size_t offset = stored.converted.size();
        if (!converter.Convert(std::string_view(texts).substr(cell.TextOffset, cell.TextLength),
                               stored.converted)) {
            return std::nullopt;
        }
        stored.spans.emplace_back(offset, stored.converted.size() - offset);
    }
    return stored;
}

StoredLabels StoreLabels(const std::vector<TCell>& cells, const std::string& texts,
                         TextEncoding encoding) {
    StoredLabels stored;
    if (IsAscii(texts)) return stored;
    switch (encoding) {
        case TextEncoding::SingleByte:
            stored.codePage = 1252;
            return stored;
        case TextEncoding::Gbk:
            stored.codePage = 936;
            return stored;
        case TextEncoding::Utf8:
            for (const std::uint16_t codePage : kUtf8WorkbookCodePages) {
                if (auto converted = ConvertUtf8Labels(cells, texts, codePage)) return *converted;
            }
            break;
    }
    throw Failure(Translate(
        "The text of this report cannot be stored in an Excel workbook: no single code page "
        "holds all of its characters. Convert it to .csv or .txt, which keep every character"));
}

}  // namespace

std::array<std::uint8_t, 3> AttributeBytes(std::uint16_t flags) {
    std::array<std::uint8_t, 3> bytes{};
    if (flags & acHidden) bytes[0] += 0x80;
    if (flags & acLocked) bytes[0] += 0x40;
    if (flags & acShaded) bytes[2] += 0x80;
    if (flags & acBottomBorder) bytes[2] += 0x40;
    if (flags & acTopBorder) bytes[2] += 0x20;
    if (flags & acRightBorder) bytes[2] += 0x10;
    if (flags & acLeftBorder) bytes[2] += 0x08;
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

void TMyWriter::WriteByte(std::uint8_t value) {
    buffer_.push_back(static_cast<char>(value));
}

void TMyWriter::WriteWord(std::uint16_t value) {
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    buffer_.append(bytes, 2);
}

void TMyWriter::WriteString(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kWriterFlushSize) Flush();
}

void TMyWriter::WriteDouble(double value) {
    auto bits = std::bit_cast<std::uint64_t>(value);
    char bytes[8];
    for (char& byte : bytes) {
        byte = static_cast<char>(bits & 0xFF);
        bits >>= 8;
    }
    buffer_.append(bytes, 8);
    if (buffer_.size() >= kWriterFlushSize) Flush();
}

void TMyWriter::Flush() {
    sink_.Write(buffer_);
    buffer_.clear();
}

void TXLSfile::ResetSheet() {
    cells_.clear();
    texts_.clear();
}

TCell& TXLSfile::PutCell(std::int64_t column, std::int64_t row, std::uint16_t attributes) {
    if (row < 1 || row > kWorkbookMaxRows) throw Failure(TooManyRowsMessage(row));
    if (column < 1 || column > kWorkbookMaxColumns) throw Failure(TooManyColumnsMessage());
    TCell& cell = cells_.emplace_back();
    cell.Column = static_cast<std::uint16_t>(column - 1);
    cell.Row = static_cast<std::uint16_t>(row - 1);
    cell.Attributes = AttributeBytes(attributes);
    return cell;
}

void TXLSfile::PutNumber(std::int64_t column, std::int64_t row, std::uint16_t attributes,
                         double value) {
    PutCell(column, row, attributes).Value = value;
}

void TXLSfile::PutLabel(std::int64_t column, std::int64_t row, std::uint16_t attributes,
                        std::string_view text) {
    TCell& cell = PutCell(column, row, attributes);
    cell.IsLabel = true;
    cell.TextOffset = texts_.size();
    cell.TextLength = text.size();
    texts_.append(text);
}

void TXLSfile::WriteRecords(ByteSink& sink) const {
    const StoredLabels stored = StoreLabels(cells_, texts_, encoding_);
    auto labelBytes = [&](const TCell& cell, std::size_t labelIndex) {
        if (stored.spans.empty())
            return std::string_view(texts_).substr(cell.TextOffset, cell.TextLength);
        const auto [offset, length] = stored.spans[labelIndex];
        return std::string_view(stored.converted).substr(offset, length);
    };
    std::size_t labelIndex = 0;
    for (const TCell& cell : cells_) {
        if (!cell.IsLabel) continue;
        const std::size_t length = labelBytes(cell, labelIndex++).size();
        if (length > kWorkbookMaxLabelBytes) {
            throw Failure(FormatTranslated(
                "The cell at row %d, column %d holds %d bytes, more than the %d an Excel cell "
                "holds. Convert this report to .csv or .txt, which keep every byte",
                cell.Row + 1, cell.Column + 1, length, kWorkbookMaxLabelBytes));
        }
    }

    TMyWriter writer(sink);
    auto header = [&](std::uint16_t number, std::size_t length) {
        writer.WriteWord(number);
        writer.WriteWord(static_cast<std::uint16_t>(length));
    };
    header(kRecordBof, 6);
    writer.WriteWord(0x0000);
    writer.WriteWord(0x0010);  // a worksheet
    writer.WriteWord(0x0000);
    if (stored.codePage) {
        header(kRecordCodePage, 2);
        writer.WriteWord(*stored.codePage);
    }
    header(kRecordDimension, 8);
    writer.WriteWord(0);
    writer.WriteWord(1000);
    writer.WriteWord(0);
    writer.WriteWord(100);
    labelIndex = 0;
    for (const TCell& cell : cells_) {
        const std::string_view text =
            cell.IsLabel ? labelBytes(cell, labelIndex++) : std::string_view();
        const bool longLabel = text.size() > kWorkbookShortLabelBytes;
        if (!cell.IsLabel) {
            header(kRecordNumber, 15);
        } else {
            header(longLabel ? kRecordLongLabel : kRecordLabel, 8 + text.size());
        }
        writer.WriteWord(cell.Row);
        writer.WriteWord(cell.Column);
        if (longLabel) {
            writer.WriteWord(0);  // index of the default cell format
            writer.WriteWord(static_cast<std::uint16_t>(text.size()));
        } else {
            for (const std::uint8_t byte : cell.Attributes) writer.WriteByte(byte);
            if (cell.IsLabel) writer.WriteByte(static_cast<std::uint8_t>(text.size()));
        }
        if (cell.IsLabel) {
            writer.WriteString(text);
        } else {
            writer.WriteDouble(cell.Value);
        }
    }
    header(kRecordEof, 0);
    writer.Flush();
}

void TXLSfile::WriteWorkbook() const {
    ReplacementFile file(FileName);
    WriteRecords(file);
    file.Commit();
}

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
