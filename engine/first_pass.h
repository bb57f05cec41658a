#pragma once

#include "common/regional_settings.h"
#include "engine/byte_source.h"
#include "engine/layout_rows.h"
#include "engine/source_layout.h"
#include "engine/table_writers.h"

#include <vector>

namespace colvanta {

// The first pass over a report's parts with the checks that need no destination yet
// (no lines, the format's row and column limits), so that a refused report leaves no
// file. Under a layout (`plan` not null) the plan is settled too: its number syntax,
// columns and first-page headings. The columns are found by `detection`, unless the
// layout names its own. Throws Failure.
SourceLayout ScanConvertibleLayout(TableFormat format, const std::vector<ByteSource*>& parts,
                                   const RegionalSettings& regional, unsigned threads,
                                   std::size_t chunkSize, LayoutPlan* plan = nullptr,
                                   ColumnDetection detection = ColumnDetection::Auto);

}  // namespace colvanta
