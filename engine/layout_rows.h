#pragma once

#include "common/regional_settings.h"
#include "engine/auto_cell_cutter.h"
#include "engine/auto_columns.h"
#include "engine/byte_source.h"
#include "engine/cell_problems.h"
#include "engine/column_layout.h"
#include "engine/column_typing.h"
#include "engine/page_headings.h"
#include "engine/report_layout.h"
#include "engine/table_writers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace colvanta {

// Everything a conversion under a layout settles before its second pass.
struct LayoutPlan {
    const ReportLayout* layout = nullptr;
    RegionalSettings regional;               // with the layout's number syntax
    std::vector<FieldSpan> detected;         // the detected columns; empty with breaks
    std::optional<AutoColumns> autoColumns;  // found by the automatic detection
    std::vector<ColumnSpan> spans;           // every column of the report, before skipping
    FirstPageHeadings firstPage;
    bool reportHasFormFeeds = false;
    std::vector<std::size_t> keptColumns;  // the report's columns that are written
    std::vector<ColumnType> keptTypes;     // their types
    bool typed = false;                    // a kept column has a type other than auto
    // How cells are read, once the columns have decided; none before.
    const TableTyping* typing = nullptr;

    bool byBreaks() const { return !layout->breaks.empty(); }
    // Pages are followed line by line: their repeated headings are dropped.
    bool walksPages() const { return layout->dropRepeatedHeadings; }
    // The first page's headings are needed: to drop them later, or to leave them untyped.
    bool needsHeadings() const { return walksPages() || typed; }
    // A kept column is a number column: its cells are checked.
    bool checksNumbers() const;
};

// Settles the columns of a plan: the spans, the kept columns and their types. Throws
// Failure when the layout types columns the report does not have.
void PlanColumns(LayoutPlan& plan, std::size_t detectedColumns);

// How the line `scanner` has prepared lies against the plan's columns. Uses `fields`
// and `cells` as its buffers.
LineShape ShapeOfLine(LineScanner& scanner, const LayoutPlan& plan, std::vector<FieldSpan>& fields,
                      std::vector<std::string_view>& cells);

// Reads the first page of a report (its first part, at most its first 1,000 lines) and
// notes its headings: its lines up to and including the first whose fields match the
// columns, and the rule lines after it. A page without such a line has no headings.
FirstPageHeadings LearnFirstPage(ByteSource& firstPart, const LayoutPlan& plan,
                                 TextEncoding encoding);

// The key of the first non-blank line of `firstPart`: where pages begin when the report
// has no form feeds.
std::string FirstLineKey(ByteSource& firstPart);

// Whether a form feed is anywhere in the parts.
bool HasFormFeed(const std::vector<ByteSource*>& parts);

// The rows of one part of a report under a layout: page headings dropped or left
// untyped, lines cut at the breaks or placed into the detected columns, columns skipped,
// dates made ISO, cells of number columns checked.
class LayoutRowMaker {
  public:
    LayoutRowMaker(const LayoutPlan& plan, TextEncoding encoding, bool firstPart);

    // Writes the row of `line` to `writer`, unless it is a repeated heading; whether
    // it wrote one.
    bool Line(std::string_view line, TableWriter& writer);

    std::int64_t rows() const { return rows_; }
    // Whether the last line written was a heading, left untyped.
    bool lastWasHeading() const { return lastHeading_; }
    const CellProblems& problems() const { return problems_; }

  private:
    LineShape Shape();
    bool IsNumberOfColumn(std::size_t column, std::string_view cell) const;
    void WriteShaped(TableWriter& writer, bool heading);

    const LayoutPlan& plan_;
    LineScanner scanner_;
    FieldPlacer placer_;
    std::optional<AutoCellCutter> cutter_;
    PageWalker walker_;
    bool firstPart_;
    std::int64_t lines_ = 0;
    std::int64_t rows_ = 0;
    bool lastHeading_ = false;
    std::string formFeedFree_;
    std::vector<std::string_view> row_;
    std::vector<std::string_view> shaped_;
    std::string dates_;  // the ISO texts of the row's date cells
    std::vector<std::pair<std::size_t, std::size_t>> dateCells_;  // column, offset
    std::vector<FieldSpan> fields_;
    std::vector<std::string_view> cells_;
    CellProblems problems_;
};

}  // namespace colvanta
