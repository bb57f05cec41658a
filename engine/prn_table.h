#pragma once

#include "common/byte_sink.h"
#include "common/folder_sync.h"
#include "common/regional_settings.h"
#include "engine/byte_source.h"
#include "engine/report_layout.h"
#include "engine/table_writers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace colvanta {

// How a file conversion spreads over threads: the file is cut at line starts into
// parts of about `partBytes`, which up to `threads` threads scan and write at once; the
// parts' rows are written in order. Lines are independent once the columns are known,
// so the result is the same as from one pass, and each thread holds one part's rows.
struct ParallelPlan {
    unsigned threads = 1;
    std::int64_t partBytes = std::int64_t{2} << 20;

    unsigned PartsFor(std::int64_t size) const;
    // One thread per processor, up to four, or fewer when COLVANTA_THREADS says so.
    static ParallelPlan ForThisMachine();
};

// The layout a conversion follows and how it writes numbers; and what it found: cells of
// the layout's number columns that are no numbers (an error of the conversion), cells
// kept as text for their decimal separator (a warning); each empty when there were none.
struct LayoutUse {
    LayoutUse(const ReportLayout* followed = nullptr) : layout(followed) {}

    const ReportLayout* layout = nullptr;
    std::string cellProblems;
    // Text formats write numbers and dates in plain form; a layout's key decides over it.
    bool plainNumbers = false;
    // How columns are found; a layout's key decides over it.
    ColumnDetection detection = ColumnDetection::Auto;
    // Where the destination's folder goes to be put on disk at the end of the run; none:
    // the destination is on disk before the conversion returns.
    FolderSync* syncLater = nullptr;
    std::string decimalWarnings;
    // The conversion failed for what the report holds: trying again gives the same answer.
    bool refusedForTheReport = false;
};

// "xls", "tab", "csv" or "xlsx".
std::optional<TableFormat> TableFormatByName(std::string_view name);

// Both passes over `source` on this thread, the table written to `sink` in `format`.
// Throws Failure: EmptyReport for a source without lines, the workbook limits.
void ConvertPrnStream(TableFormat format, ByteSource& source, ByteSink& sink,
                      const RegionalSettings& regional, std::size_t chunkSize = 1 << 20,
                      LayoutUse* layout = nullptr);

// Converts the PRN file `source` into `destination`; the error text, empty on success.
// The destination is written through a temporary file, so it is either the complete
// new table or left as it was; it is not touched when the source cannot be converted.
std::string ConvertPrnTable(std::string_view formatName, const std::string& source,
                            const std::string& destination, const RegionalSettings& regional,
                            const ParallelPlan& plan = ParallelPlan::ForThisMachine(),
                            LayoutUse* layout = nullptr);
std::string ConvertPrnToXls(const std::string& source, const std::string& destination,
                            const RegionalSettings& regional);
std::string ConvertPrnToTab(const std::string& source, const std::string& destination,
                            const RegionalSettings& regional);
std::string ConvertPrnToCsv(const std::string& source, const std::string& destination,
                            const RegionalSettings& regional);
std::string ConvertPrnToXlsx(const std::string& source, const std::string& destination,
                             const RegionalSettings& regional);

}  // namespace colvanta
