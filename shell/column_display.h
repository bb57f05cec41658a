#pragma once

#include "engine/report_preview.h"

#include <string>

namespace colvanta {

// What `colvanta --show-columns REPORT` prints: where the columns come from, the
// report's first lines with the column breaks marked above them, and their cells as a
// table. `firstLine` is the report line number of the first line shown.
std::string FormatColumnDisplay(const std::string& report, const std::string& source,
                                const ReportPreview& preview, std::int64_t firstLine);

}  // namespace colvanta
