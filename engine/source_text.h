#pragma once

#include "common/regional_settings.h"

#include <string>
#include <string_view>
#include <vector>

namespace colvanta {

// The UTF-8 encoding of U+FEFF, the byte-order mark (an invisible character elsewhere).
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsAscii(std::string_view text);
bool IsValidUtf8(std::string_view text);

// `utf8` without its byte-order marks: `utf8` itself when it has none, otherwise a view
// of `buffer`.
std::string_view WithoutByteOrderMarks(std::string_view utf8, std::string& buffer);

// Legacy bytes as UTF-8 in `out`: single-byte text as Windows-1252 (the five bytes it
// leaves undefined as their Latin-1 controls), GBK text as GB18030; nothing is dropped.
void LegacyToUtf8(std::string_view text, TextEncoding encoding, std::string& out);

// A workbook cell's text in UTF-8: legacy bytes converted (in `buffer`), byte-order marks
// inside UTF-8 text (reports joined one after another) left out, as they are invisible.
std::string_view CellTextAsUtf8(std::string_view cell, TextEncoding encoding, std::string& buffer);

// UTF-8 when every line is valid UTF-8, otherwise the locale's legacy encoding.
TextEncoding ChooseEncoding(const std::vector<std::string>& lines, TextEncoding legacy);

// Replaces the full-width space, comma, full stop and middle dot of GBK or UTF-8 text by
// their ASCII forms, matching only on character boundaries; single-byte text is kept. Returns
// `line` itself when there is nothing to replace, otherwise a view of `buffer`.
std::string_view NormaliseLine(std::string_view line, TextEncoding encoding, std::string& buffer);

}  // namespace colvanta
