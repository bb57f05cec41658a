#pragma once

#include "common/regional_settings.h"
#include "engine/column_scan.h"
#include "engine/display_columns.h"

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
    // LineReader's lines do, so that its cells need no copy.
    explicit LineScanner(TextEncoding encoding, bool linesHaveSlack = false)
        : encoding_(encoding), linesHaveSlack_(linesHaveSlack) {}

    // The fields of `rawLine`; with `withText` their trimmed texts too, which stay valid
    // until the next call and are followed by kCellSlack readable bytes.
    const std::vector<TColNode>& Scan(std::string_view rawLine, bool withText);
    // The normalised text of the line last scanned.
    std::string_view normalised() const { return normalised_; }
    // Whether the line last scanned was plain ASCII (and so valid in every encoding).
    bool wasAscii() const { return ascii_; }

  private:
    TextEncoding encoding_;
    bool linesHaveSlack_;
    std::string buffer_;
    std::vector<char> padded_;  // the line with room after it for word-wide reads
    std::string_view normalised_;
    bool ascii_ = true;
    DisplayColumns display_;
    SpaceBitmap spaces_;
    std::vector<TColNode> fields_;
};

// The merged columns of a file, built line by line: for each column index the smallest
// start and the largest end over the lines that have the most fields.
class ColumnBoundsMerger {
  public:
    void AddLine(const std::vector<TColNode>& fields);
    // Takes in the bounds merged over another part of the file, as if its lines had
    // been added here.
    void Merge(const ColumnBoundsMerger& other) { AddLine(other.merged_); }
    const std::vector<TColNode>& merged() const { return merged_; }

  private:
    std::vector<TColNode> merged_;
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
    explicit FieldPlacer(const std::vector<TColNode>& merged) : merged_(merged) {}

    // Fills `row` with one text per merged column (empty where nothing is placed). Joined
    // cells live in the placer until the next call, followed by kCellSlack bytes.
    void Place(const std::vector<TColNode>& fields, std::vector<std::string_view>& row);

  private:
    // The column nearest to a field that no column took.
    std::size_t NearestColumn(const TColNode& field) const;
    // The slow path for a line with fields left over by the sweep.
    void PlaceLeftovers(const std::vector<TColNode>& fields, std::vector<std::string_view>& row);

    struct JoinedCell {
        std::size_t column;
        std::size_t offset;  // into joined_
        std::size_t length;
    };

    const std::vector<TColNode>& merged_;
    std::vector<const TColNode*> placed_;  // the field the sweep put in each column
    std::vector<std::pair<std::size_t, const TColNode*>> leftovers_;  // column, field
    std::string joined_;
    std::vector<JoinedCell> joinedCells_;
};

// Cell texts column by column: the cell of column k and line r is at k * lines + r.
using CellTable = std::vector<std::string>;

// The whole detection on lines held in memory: `lines` are rewritten with their
// normalised text, and the table has one row per line (empty when no line has a field).
CellTable DetectColumns(std::vector<std::string>& lines, TextEncoding encoding);

}  // namespace colvanta
