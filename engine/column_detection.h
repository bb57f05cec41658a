#pragma once

#include <optional>
#include <string_view>

namespace colvanta {

// How a report's columns are found: "auto" reads the table lines as a person does;
// "classic" splits at two or more spaces and merges the columns of the lines with the
// most fields, as the first versions did.
enum class ColumnDetection { Auto, Classic };

inline std::optional<ColumnDetection> ColumnDetectionByName(std::string_view name) {
    if (name == "auto") return ColumnDetection::Auto;
    if (name == "classic") return ColumnDetection::Classic;
    return std::nullopt;
}

inline std::string_view ColumnDetectionName(ColumnDetection detection) {
    return detection == ColumnDetection::Classic ? "classic" : "auto";
}

}  // namespace colvanta
