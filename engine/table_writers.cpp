#include "engine/table_writers.h"

#include "engine/cell_number.h"
#include "engine/column_scan.h"
#include "engine/csv_quote.h"
#include "engine/source_text.h"

#include <algorithm>

namespace colvanta {
namespace {
constexpr std::size_t kFlushSize = 1 << 20;
constexpr std::size_t kPieceSize = 1 << 16;

void AppendByte(ByteBuffer& buffer, char c) {
    char* out = buffer.Reserve(1);
    *out++ = c;
    buffer.CommitUpTo(out);
}
}  // namespace

TextTableWriter::TextTableWriter(ByteSink& sink, TableFormat format)
    : sink_(&sink), csv_(format == TableFormat::Csv), rows_(ownRows_) {}

TextTableWriter::TextTableWriter(ByteBuffer& rows, TableFormat format)
    : csv_(format == TableFormat::Csv), rows_(rows) {}

void TextTableWriter::WriteRow(const std::vector<std::string_view>& cells) {
    std::size_t longest = 2 + cells.size() + kCellSlack;  // line break and separators
    for (const std::string_view cell : cells) longest += csv_ ? 2 * cell.size() + 2 : cell.size();
    if (sink_ && longest > kFlushSize) {
        WriteLongRow(cells);
        return;
    }
    char* out = rows_.Reserve(longest);
    const char separator = csv_ ? ',' : '\t';
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (k > 0) *out++ = separator;
        out = csv_ ? WriteCsvQuoted(out, cells[k]) : colvanta::WriteCell(out, cells[k]);
    }
    *out++ = '\r';
    *out++ = '\n';
    rows_.CommitUpTo(out);
    if (sink_ && rows_.size() >= kFlushSize) Finish();
}

void TextTableWriter::WriteLongRow(const std::vector<std::string_view>& cells) {
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (!cells[k].empty()) WriteCell(k, cells[k]);
    }
    EndRow(cells.size());
}

void TextTableWriter::WriteSeparators(std::size_t count) {
    const char separator = csv_ ? ',' : '\t';
    while (count > 0) {
        const std::size_t now = std::min(count, kPieceSize);
        rows_.CommitUpTo(std::fill_n(rows_.Reserve(now), now, separator));
        count -= now;
        if (sink_ && rows_.size() >= kFlushSize) Finish();
    }
}

void TextTableWriter::WriteCell(std::size_t column, std::string_view cell) {
    WriteSeparators(column - column_);
    column_ = column;
    if (cell.size() < kPieceSize || !sink_) {
        char* out = rows_.Reserve(2 * cell.size() + 2 + kCellSlack);
        out = csv_ ? WriteCsvQuoted(out, cell) : colvanta::WriteCell(out, cell);
        rows_.CommitUpTo(out);
        if (sink_ && rows_.size() >= kFlushSize) Finish();
        return;
    }
    // A long cell goes to the sink as it stands, or escaped a piece at a time.
    const bool quoted = csv_ && NeedsCsvQuotes(cell);
    if (quoted) AppendByte(rows_, '"');
    Finish();
    if (!quoted) {
        sink_->Write(cell);
        return;
    }
    for (std::size_t at = 0; at < cell.size(); at += kPieceSize) {
        const std::string_view piece = cell.substr(at, kPieceSize);
        rows_.CommitUpTo(WriteCsvEscaped(rows_.Reserve(2 * piece.size()), piece));
        Finish();
    }
    AppendByte(rows_, '"');
}

void TextTableWriter::EndRow(std::size_t columns) {
    if (columns > 0) WriteSeparators(columns - 1 - column_);
    column_ = 0;
    AppendByte(rows_, '\r');
    AppendByte(rows_, '\n');
    if (sink_ && rows_.size() >= kFlushSize) Finish();
}

void TextTableWriter::Finish() {
    if (!sink_) return;
    sink_->Write(rows_.view());
    rows_.Clear();
}

WorkbookTableWriter::WorkbookTableWriter(ByteSink& sink, TextEncoding encoding,
                                         const RegionalSettings& regional)
    : sink_(sink), regional_(regional), encoding_(encoding) {
    workbook_.SetTextEncoding(encoding);
}

void WorkbookTableWriter::WriteRow(const std::vector<std::string_view>& cells) {
    for (std::size_t k = 0; k < cells.size(); ++k) WriteCell(k, cells[k]);
    EndRow(cells.size());
}

void WorkbookTableWriter::WriteCell(std::size_t k, std::string_view cell) {
    // A byte-order mark inside the text (reports joined one after another) is invisible
    // and no code page holds it.
    if (encoding_ == TextEncoding::Utf8 && !IsAscii(cell))
        cell = WithoutByteOrderMarks(cell, bomless_);
    if (TrimControlAndSpace(cell).empty()) return;
    const auto column = static_cast<std::int64_t>(k + 1);
    const std::int64_t row = rowsDone_ + 1;
    const ColumnType type = TypeOf(k);
    const bool mayBeNumber = type != ColumnType::Text && type != ColumnType::Date;
    if (const auto number = mayBeNumber ? ParseCellNumber(cell, regional_) : std::nullopt) {
        workbook_.PutNumber(column, row, 0, number->value);
    } else if (encoding_ == TextEncoding::Utf8 && !IsAscii(cell)) {
        // Composed, so that "e" and a combining accent find their code page as "é".
        workbook_.PutLabel(column, row, 0, ComposeUtf8(cell, composed_));
    } else {
        workbook_.PutLabel(column, row, 0, cell);
    }
}

void WorkbookTableWriter::EndRow(std::size_t) {
    ++rowsDone_;
}

void WorkbookTableWriter::Finish() {
    workbook_.WriteRecords(sink_);
}

}  // namespace colvanta
