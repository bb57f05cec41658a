#pragma once

#include <string>
#include <string_view>

namespace colvanta {

// A cell as written into a CSV line: enclosed in double quotes, with its double quotes
// doubled, when it holds a double quote or a comma; otherwise unchanged.
std::string CsvQuote(std::string_view cell);
// The same, appended to `line` without a temporary string.
void AppendCsvQuoted(std::string& line, std::string_view cell);

}  // namespace colvanta
