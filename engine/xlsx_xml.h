#pragma once

#include "engine/cell_number.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace colvanta {

// Pieces of the XML of an .xlsx workbook.

// Appends a cell's UTF-8 text as the content of a <t> element: the XML specials as
// entities; the characters XML cannot hold (control characters, a carriage return that a
// reader would make a line feed, U+FFFE and U+FFFF) as _xHHHH_, and a literal _xHHHH_ of
// the text as _x005F_xHHHH_, so that a reader gives back the text as written.
void AppendCellText(std::string& out, std::string_view utf8);
// Whether AppendCellText would append the text as it stands (most texts).
bool IsPlainCellText(std::string_view utf8);
// Appends text as an attribute's value between double quotes.
void AppendAttributeText(std::string& out, std::string_view utf8);
// Whether a <t> of this text needs xml:space="preserve": space at either end.
bool NeedsSpacePreserved(std::string_view utf8);

// Appends the shortest text that reads back as the same double ("76157.43", "1e-300").
void AppendShortestNumber(std::string& out, double value);
// The longest text the two below write.
inline constexpr std::size_t kMostNumberChars = 40;
// The same at `out`, with room for kMostNumberChars; returns where the text ends.
char* WriteShortestNumber(char* out, double value);
// Writes at `out` (room for kMostNumberChars) the shortest text of a number read from a
// cell, which reads back as its value; returns where it ends.
char* WriteCellNumber(char* out, const CellNumber& number);
// A column width in characters as the <col> element gives it: with the padding of the
// cell's margins in the default font, as spreadsheet programs store it.
double StoredColumnWidth(double characters);

}  // namespace colvanta
