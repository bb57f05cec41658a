#pragma once

#include "common/regional_settings.h"
#include "engine/column_bounds.h"
#include "engine/column_scan.h"
#include "engine/display_columns.h"
#include "engine/page_headings.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace colvanta {

// Normalises one source line and cuts it into fields, reusing its buffers from line to
// line so that no string is allocated per field.
class LineScanner {
  public:
    // `linesHaveSlack`: every line scanned has kCellSlack readable bytes after it, as
    // LineReader's lines do, so that a long line's cells need no copy.
    explicit LineScanner(TextEncoding encoding, bool linesHaveSlack = false)
        : encoding_(encoding), linesHaveSlack_(linesHaveSlack) {}

    // The fields of `rawLine`; with `withText` their trimmed texts too, which stay valid
    // until the next call and are followed by kCellSlack readable bytes.
    const std::vector<FieldSpan>& Scan(std::string_view rawLine, bool withText);

    // The same a field at a time, for lines of any number of fields: Prepare reads the
    // line and returns how many fields it has; then ForEachFieldBound calls
    // onField(StartPos, EndPos), and ForEachField onField(field) with its text, for each field
    // left to right.
    std::size_t Prepare(std::string_view rawLine);
    // Prepare without counting the fields: for the automatic detection, which finds words.
    void PrepareColumns(std::string_view rawLine);
    template <typename OnField>
    void ForEachFieldBound(OnField&& onField) const {
        colvanta::ForEachFieldBound(columnCount_, spaces_, onField);
    }
    template <typename OnField>
    void ForEachField(OnField&& onField) {
        KeepTextWithSlack();
        colvanta::ForEachFieldBound(columnCount_, spaces_,
                                    [&](std::int64_t start, std::int64_t end) {
                                        onField(FieldSpan{start, end, FieldText(start, end)});
                                    });
    }

    // Prepares a line for Cut only: its fields are not found.
    void PrepareForCut(std::string_view rawLine);
    // The line last prepared cut at fixed columns: one cell per span, each the trimmed
    // text of the characters that start in it. Cells are followed by kCellSlack bytes.
    void Cut(const std::vector<ColumnSpan>& spans, std::vector<std::string_view>& row);
    // The line last prepared as display columns, one byte each (spaces as spaces).
    std::string_view columnText() const { return columnText_; }

    // The line last prepared: its display columns, its space bitmap, and the bytes of
    // its 1-based columns `first`..`last` (calls in rising order are cheapest).
    std::size_t columnCount() const { return columnCount_; }
    const SpaceBitmap& spaces() const { return spaces_; }
    std::string_view Bytes(std::int64_t first, std::int64_t last) {
        return display_.Bytes(normalised_, first, last);
    }
    // Whether 0-based column `column` of the line last prepared is the second byte of a
    // double-byte character (GBK text, whose second bytes may look like "|").
    bool InsideCharacter(std::size_t column) const;
    // The same, followed by kCellSlack readable bytes, for a cell.
    std::string_view CellBytes(std::int64_t first, std::int64_t last) {
        KeepTextWithSlack();
        return display_.Bytes(normalised_, first, last);
    }

    // The normalised text of the line last scanned.
    std::string_view normalised() const { return normalised_; }
    // Whether the line last scanned was plain ASCII (and so valid in every encoding).
    bool wasAscii() const { return ascii_; }

  private:
    // Normalises `rawLine` (unless it is ASCII) and maps its display columns.
    void MapLine(std::string_view rawLine, bool ascii);
    // Makes sure that the normalised line has kCellSlack readable bytes after it.
    void KeepTextWithSlack();
    std::string_view FieldText(std::int64_t start, std::int64_t end) {
        const std::int64_t last = std::min(end, static_cast<std::int64_t>(columnCount_));
        return TrimControlAndSpace(display_.Bytes(normalised_, start, last));
    }

    TextEncoding encoding_;
    bool linesHaveSlack_;
    std::string buffer_;
    std::vector<char> padded_;  // the line with room after it for word-wide reads
    std::string_view rawLine_;
    std::string_view normalised_;
    std::size_t columnCount_ = 0;  // display columns of the line
    std::string_view columnText_;
    bool ascii_ = true;
    DisplayColumns display_;
    SpaceBitmap spaces_;
    std::vector<FieldSpan> fields_;
};

// Puts the fields of a line into the merged columns: each column takes the first field,
// left to right, that overlaps it and is not placed yet. Starts and ends of merged
// columns both rise strictly from column to column, so the fields a column can take form
// a run that moves right, and one sweep over columns and fields places a line. A field
// that no column took then goes to the nearest column (one it overlaps, else the fewest
// positions away, the left one on a tie); a cell that receives several fields holds
// their texts in line order, joined by one space. So no text of a line is lost.
class FieldPlacer {
  public:
    explicit FieldPlacer(const std::vector<FieldSpan>& merged) : merged_(merged) {}

    // Fills `row` with one text per merged column (empty where nothing is placed). Joined
    // cells live in the placer until the next call, followed by kCellSlack bytes.
    void Place(const std::vector<FieldSpan>& fields, std::vector<std::string_view>& row);

  private:
    // The column nearest to a field that no column took.
    std::size_t NearestColumn(const FieldSpan& field) const;
    // The slow path for a line with fields left over by the sweep.
    void PlaceLeftovers(const std::vector<FieldSpan>& fields, std::vector<std::string_view>& row);

    struct JoinedCell {
        std::size_t column;
        std::size_t offset;  // into joined_
        std::size_t length;
    };

    const std::vector<FieldSpan>& merged_;
    std::vector<const FieldSpan*> placed_;  // the field the sweep put in each column
    std::vector<std::pair<std::size_t, const FieldSpan*>> leftovers_;  // column, field
    std::string joined_;
    std::vector<JoinedCell> joinedCells_;
};

// Receives the cells of a row one at a time, columns rising; columns without a cell are
// empty.
class CellSink {
  public:
    virtual ~CellSink() = default;
    // `text` has kCellSlack readable bytes after it and is valid only during the call.
    virtual void WriteCell(std::size_t column, std::string_view text) = 0;
    // Ends the row of `columns` columns.
    virtual void EndRow(std::size_t columns) = 0;
};

// Places the fields of a line exactly as FieldPlacer does, for tables too wide to hold a
// row of: each cell is handed on, in column order, as soon as no later field of the line
// can reach its column. Fields a column reaches lie in line order, and the leftmost
// column a field can reach never moves left from field to field, so only the columns
// between that one and the last one taken wait.
class StreamingFieldPlacer {
  public:
    explicit StreamingFieldPlacer(const ColumnBounds& columns) : columns_(columns) {}

    // Places the line that `scanner` has prepared.
    void Place(LineScanner& scanner, CellSink& sink);

  private:
    struct Waiting {
        std::size_t column;
        std::string_view text;
    };
    // Hands on the waiting cells of the columns before `limit`.
    void HandOnBefore(std::size_t limit, CellSink& sink);

    const ColumnBounds& columns_;
    std::vector<Waiting> waiting_;  // by column, then in line order, from waitingBegin_
    std::size_t waitingBegin_ = 0;
    std::string joined_;
};

// Cell texts column by column: the cell of column k and line r is at k * lines + r.
using CellTable = std::vector<std::string>;

// The whole detection on lines held in memory: `lines` are rewritten with their
// normalised text, and the table has one row per line (empty when no line has a field).
CellTable DetectColumns(std::vector<std::string>& lines, TextEncoding encoding);

}  // namespace colvanta
