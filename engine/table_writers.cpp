/*
 * Writes table rows as comma-separated or tab-separated text; a second writer only gathers column
 * evidence from the same kind of calls. A row arrives whole, or as single cells followed by the
 * end of the row, and both ways fill one byte buffer that goes to the sink once it holds a
 * megabyte. Whatever is below that size waits for the final call that finishes the table. Cells of
 * a row must come in ascending column order, since separators are counted from the column written
 * last. Without a sink the rows stay in the caller's buffer.
 */
#include "engine/table_writers.h"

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

TypedCell TableWriter::TypeCell(std::size_t column, std::string_view text, std::int64_t row) {
    const ColumnType type = TypeOf(column);
    // A later row may be wider than the first, so the evidence grows on demand, before the element
    // is referenced below.
    if (observed_ && observed_->size() <= column) observed_->resize(column + 1);
    TypedCell typed = observed_ ? typing_->ObserveAndType(column, text, type, (*observed_)[column])
                                : typing_->Type(column, text, type);
    if (typed.contradicts && type == ColumnType::Auto)
        warnings_.Add(row, column, TrimControlAndSpace(text));
    return typed;
}

void ColumnEvidenceWriter::WriteRow(const std::vector<std::string_view>& cells) {
    for (std::size_t k = 0; k < cells.size(); ++k) WriteCell(k, cells[k]);
}

void ColumnEvidenceWriter::WriteCell(std::size_t column, std::string_view text) {
    if (evidence_.size() <= column) evidence_.resize(column + 1);
    reader_.Observe(text, TypeOf(column), evidence_[column]);
}

void TextTableWriter::WriteRow(const std::vector<std::string_view>& cells) {
    if (typing() && typing()->plainNumbers) {
        // Cell by cell: a plain number may be longer than its text.
        WriteLongRow(cells);
        return;
    }
    std::size_t longest = 2 + cells.size() + kCellSlack;  // line break and separators
    // Worst case for CSV: each byte is a quote that doubles, plus the two around the cell, so
    // three quotes may take 8 bytes. The rows are written through a raw pointer, so this sum must
    // never fall short.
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
    ++rowsDone_;
    if (sink_ && rows_.size() >= kFlushSize) Finish();
}

std::string_view TextTableWriter::Plain(std::size_t column, std::string_view cell) {
    const TypedCell typed = TypeCell(column, cell, rowsDone_);
    if (typed.kind == TypedCell::Kind::Number) {
        plain_ = typed.number.PlainText();
    } else if (typed.kind == TypedCell::Kind::Date) {
        plain_ = IsoDateText(typed.date);
    } else {
        return cell;
    }
    const std::size_t size = plain_.size();
    // The slack gives the readable bytes a cell must have after it; the size is taken first so
    // that the view leaves them out. The view lasts until plain_ changes again.
    plain_.append(kCellSlack, '\0');
    return std::string_view(plain_).substr(0, size);
}

void TextTableWriter::WriteLongRow(const std::vector<std::string_view>& cells) {
    for (std::size_t k = 0; k < cells.size(); ++k) {
        // An empty cell needs no call, as the next one makes up its separator: for a, empty, c two
        // separators are written before c.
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
    if (typing() && typing()->plainNumbers) cell = Plain(column, cell);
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
    // The rows, separators and opening quote held so far must reach the sink first, as an unquoted
    // cell goes there past the buffer.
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
    // Makes up the empty columns at the end: with 5 columns and the last cell in column 2, two
    // separators follow. The last written column must be below `columns`, since the difference is
    // unsigned.
    if (columns > 0) WriteSeparators(columns - 1 - column_);
    column_ = 0;
    ++rowsDone_;
    AppendByte(rows_, '\r');
    AppendByte(rows_, '\n');
    if (sink_ && rows_.size() >= kFlushSize) Finish();
}

void TextTableWriter::Finish() {
    if (!sink_) return;
    sink_->Write(rows_.view());
    rows_.Clear();
}

}  // namespace colvanta
