#pragma once

#include "common/regional_settings.h"
#include "engine/column_detection.h"
#include "engine/column_typing.h"
#include "engine/report_layout.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace colvanta {

// The first lines of a report as its conversion cuts them, for a person to check a
// layout: made by the conversion's own code, so that what it shows is what is written.
struct ReportPreview {
    struct Line {
        std::string text;      // the line (UTF-8, form feeds out) as its display columns show it
        bool dropped = false;  // a repeated page heading: no row of the table
        bool heading = false;  // a heading that stays: its cells are not typed
        std::vector<std::string> cells;  // its row (UTF-8), as the table gets it
        std::vector<TypedCell> typed;    // how a workbook stores each cell
    };
    bool detected = true;              // the columns were detected, not a layout's breaks
    std::vector<std::int64_t> breaks;  // display columns (1-based) where columns 2.. start
    std::vector<ColumnType> types;     // of the table's columns
    std::vector<Line> lines;
};

// The first `lineCount` lines of the report at `path` (after the layout's skipped
// lines), cut as a conversion under `layout` (or none) cuts them, its columns found by
// `detection` unless the layout says otherwise. The columns are
// detected on the whole report, as a conversion detects them. Throws Failure with the
// conversion's message when the report cannot be converted.
ReportPreview PreviewReport(const std::string& path, const RegionalSettings& regional,
                            const ReportLayout* layout, std::size_t lineCount,
                            ColumnDetection detection = ColumnDetection::Auto);
// The same from the report's first lines only (at most 8 MiB are read), so that a large
// report shows at once; the columns are then detected on those lines, and their
// encoding decided on them.
ReportPreview PreviewReportStart(const std::string& path, const RegionalSettings& regional,
                                 const ReportLayout* layout, std::size_t lineCount,
                                 ColumnDetection detection = ColumnDetection::Auto);

}  // namespace colvanta
