#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace colvanta {

// The writers below move cells sixteen bytes at a time. They may read up to this many
// bytes past a cell's end and write as many past what they return, so callers keep
// that much room on both sides (LineScanner's texts have it).
inline constexpr std::size_t kCellSlack = 16;

// A cell as written into a CSV line: enclosed in double quotes, with its double quotes
// doubled, when it holds a double quote or a comma; otherwise unchanged.
std::string CsvQuote(std::string_view cell);

// Whether a CSV cell must be enclosed in double quotes: it holds one, or a comma.
bool NeedsCsvQuotes(std::string_view cell);
// `text` with its double quotes doubled, at `out`, which has room for twice the text;
// for writing a long quoted cell a piece at a time. No slack is needed.
char* WriteCsvEscaped(char* out, std::string_view text);

// CsvQuote written at `out`, which has room for twice the cell, two quotes and the
// slack; returns the end of what was written.
char* WriteCsvQuoted(char* out, std::string_view cell);
// The cell unchanged at `out`, which has room for it and the slack.
char* WriteCell(char* out, std::string_view cell);

}  // namespace colvanta
