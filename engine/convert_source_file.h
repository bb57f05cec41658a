#pragma once

#include "common/regional_settings.h"
#include "engine/prn_table.h"

#include <string>
#include <string_view>

namespace colvanta {

// The single conversion entry: converts `source` into `destination` in the format whose
// code is `formatCodeText`; the destination's folder must exist. With `layout`, the report
// is cut and typed by it.
// Returns the error text, empty on success; it never throws.
std::string ConvertSourceFile(const std::string& source, const std::string& destination,
                              const std::string& formatCodeText, const RegionalSettings& regional,
                              LayoutUse* layout = nullptr);

}  // namespace colvanta
