#pragma once

#include "common/byte_buffer.h"
#include "common/byte_sink.h"
#include "common/regional_settings.h"
#include "engine/cell_problems.h"
#include "engine/column_layout.h"
#include "engine/column_typing.h"
#include "engine/report_layout.h"

#include <string>
#include <string_view>
#include <vector>

namespace colvanta {

enum class TableFormat { Xls, Tab, Csv, Xlsx };

// Receives a table row by row, or a cell at a time, and writes it in one destination
// format.
class TableWriter : public CellSink {
  public:
    virtual void WriteRow(const std::vector<std::string_view>& cells) = 0;
    // Writes whatever is still held. Throws Failure.
    virtual void Finish() = 0;
    // The types a layout gives the cells of the rows that follow, by column; none (the
    // default) types each cell as a report without a layout. Only workbooks type cells.
    void SetCellTypes(const std::vector<ColumnType>* types) { types_ = types; }
    // How cells are read. Workbooks need it; text formats take it to write plain
    // numbers.
    void SetTyping(const TableTyping* typing) { typing_ = typing; }
    // Each cell typed also adds its evidence to `evidence` (by column), for a table typed
    // while the evidence of the whole of it is gathered; none: not.
    void ObserveCellsInto(std::vector<ColumnEvidence>* evidence) { observed_ = evidence; }
    // Cells of automatic columns kept as text since only the other decimal separator
    // makes numbers of them; rows counted from this writer's first.
    const CellProblems& decimalWarnings() const { return warnings_; }

  protected:
    ColumnType TypeOf(std::size_t column) const {
        return types_ && column < types_->size() ? (*types_)[column] : ColumnType::Auto;
    }
    // The cell as its column reads it, the warning noted. Needs a typing.
    TypedCell TypeCell(std::size_t column, std::string_view text, std::int64_t row);
    const TableTyping* typing() const { return typing_; }
    void ForgetWarnings() { warnings_ = {}; }

  private:
    const std::vector<ColumnType>* types_ = nullptr;
    const TableTyping* typing_ = nullptr;
    std::vector<ColumnEvidence>* observed_ = nullptr;
    CellProblems warnings_;
};

// The evidence of each column, gathered from the rows it is given.
class ColumnEvidenceWriter : public TableWriter {
  public:
    explicit ColumnEvidenceWriter(const TableTyping& typing) : reader_(typing) {}
    void WriteRow(const std::vector<std::string_view>& cells) override;
    void WriteCell(std::size_t column, std::string_view text) override;
    void EndRow(std::size_t) override {}
    void Finish() override {}
    std::vector<ColumnEvidence>& evidence() { return evidence_; }

  private:
    const TableTyping& reader_;
    std::vector<ColumnEvidence> evidence_;
};

// Tab-delimited or comma-separated lines ending in CR LF, in the source's bytes; only
// the comma format quotes. Cells must have kCellSlack readable bytes after them.
class TextTableWriter : public TableWriter {
  public:
    // Hands the rows to `sink` a megabyte at a time.
    TextTableWriter(ByteSink& sink, TableFormat format);
    // Keeps every row in `rows`, for a caller that writes them later.
    TextTableWriter(ByteBuffer& rows, TableFormat format);
    void WriteRow(const std::vector<std::string_view>& cells) override;
    // A cell or a piece of it at a time: a long row is never held whole.
    void WriteCell(std::size_t column, std::string_view text) override;
    void EndRow(std::size_t columns) override;
    void Finish() override;

  private:
    // A row longer than a flush, written a cell at a time.
    void WriteLongRow(const std::vector<std::string_view>& cells);
    void WriteSeparators(std::size_t count);
    // With plain numbers: the cell's number or date in plain form, or the cell.
    std::string_view Plain(std::size_t column, std::string_view cell);

    ByteSink* sink_ = nullptr;
    bool csv_;
    // Rows are written through raw pointers into room reserved for the longest row
    // they could make, which costs far less than appending cell by cell.
    ByteBuffer ownRows_;
    ByteBuffer& rows_;
    std::size_t column_ = 0;  // the column of the row's next cell, or of its last one
    std::int64_t rowsDone_ = 0;
    std::string plain_;  // a plain number or date, with slack after it
};

}  // namespace colvanta
