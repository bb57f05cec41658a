#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace colvanta {

// A column span: one field of a line, or a merged column of the whole file (no text).
// Positions are 1-based display columns; EndPos is where the scan of the field stopped,
// the second of two spaces after it, the line length, or one beyond a last-byte field.
struct TColNode {
    std::int64_t StartPos = 0;
    std::int64_t EndPos = 0;
    std::string_view Text;  // trimmed; points into the scanned line
};

// Splits a column text into fields: a field starts at the first non-space and, after
// that, only after two or more spaces, so one space never splits a field. Fills only
// the positions; `fields` is cleared first.
void ScanLineColumns(std::string_view columns, std::vector<TColNode>& fields);

// `text` without its leading and trailing bytes up to 0x20.
std::string_view TrimControlAndSpace(std::string_view text);

}  // namespace colvanta
