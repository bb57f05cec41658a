/*
 * Scans a report's layout and refuses, by exception, a report that is empty or too large for the
 * chosen workbook format. Without a plan the scanned column count is checked as it stands. With
 * one, the scan follows the layout's rules and its result fills the plan in steps: number syntax,
 * detected columns, kept columns, then headings. The caller must set the plan's layout and form
 * feed flag first, as both steer the scan.
 */
#include "engine/first_pass.h"

#include "common/failure.h"
#include "common/translate.h"
#include "engine/line_reader.h"
#include "engine/xls_table_writer.h"
#include "engine/xlsx_table_writer.h"

#include <string>

namespace colvanta {
namespace {

// The checks that need no destination yet, so that a refused source leaves no file.
void CheckConvertible(TableFormat format, const SourceLayout& layout, std::size_t columnCount) {
    // Applies to every format; the limits below concern workbooks only.
    if (layout.lineCount == 0) throw EmptyReport();
    const auto columns = static_cast<std::int64_t>(columnCount);
    if (format == TableFormat::Xls) {
        if (layout.lineCount > kXlsMaxRows)
            throw ReportRefused(TooManyRowsMessage(layout.lineCount));
        if (columns > kXlsMaxColumns) throw ReportRefused(TooManyColumnsMessage());
    }
    if (format == TableFormat::Xlsx &&
        (layout.lineCount > kXlsxMaxRows || columns > kXlsxMaxColumns)) {
        throw ReportRefused(FormatTranslated(
            "This report has %s lines and %s columns; an .xlsx sheet holds at most 1,048,576 "
            "rows and 16,384 columns. Convert it to .csv or .txt, which have no such limit",
            std::to_string(layout.lineCount), std::to_string(columnCount)));
    }
}

}  // namespace

SourceLayout ScanConvertibleLayout(TableFormat format, const std::vector<ByteSource*>& parts,
                                   const RegionalSettings& regional, unsigned threads,
                                   std::size_t chunkSize, LayoutPlan* plan,
                                   ColumnDetection detection) {
    if (!plan) {
        FirstPassRules pass;
        pass.detection = detection;
        SourceLayout layout =
            ScanSourceLayout(parts, regional.legacyEncoding, threads, chunkSize, pass);
        CheckConvertible(format, layout, layout.ColumnCount());
        return layout;
    }
    const ReportLayout& rules = *plan->layout;
    FirstPassRules pass{plan->reportHasFormFeeds, rules.breaks.empty(),
                        rules.detection.value_or(detection)};
    SourceLayout layout =
        ScanSourceLayout(parts, regional.legacyEncoding, threads, chunkSize, pass);
    plan->regional =
        rules.numbers ? RegionalForLayout(regional, *rules.numbers, layout.encoding) : regional;
    // With breaks these two fields stay as they were, since the breaks alone give the spans.
    if (!plan->byBreaks()) {
        plan->detected = layout.columns.ToNodes();
        plan->autoColumns = layout.autoColumns;
    }
    PlanColumns(*plan, layout.ColumnCount());
    // Skipped columns do not count against the limit: 300 found with 50 skipped are checked as
    // 250.
    CheckConvertible(format, layout, plan->keptColumns.size());
    // Comes last because matching lines against the columns reads the spans and number syntax set
    // above.
    if (plan->needsHeadings()) plan->firstPage = LearnFirstPage(*parts[0], *plan, layout.encoding);
    return layout;
}

}  // namespace colvanta
