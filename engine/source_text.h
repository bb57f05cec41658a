#pragma once

#include "common/regional_settings.h"

#include <string>
#include <string_view>
#include <vector>

namespace colvanta {

bool IsAscii(std::string_view text);
bool IsValidUtf8(std::string_view text);

// UTF-8 when every line is valid UTF-8, otherwise the locale's legacy encoding.
TextEncoding ChooseEncoding(const std::vector<std::string>& lines, TextEncoding legacy);

// Replaces the full-width space, comma, full stop and middle dot by their ASCII forms,
// matching only on character boundaries of `encoding`. Returns `line` itself when there
// is nothing to replace, otherwise a view of `buffer`.
std::string_view NormaliseLine(std::string_view line, TextEncoding encoding, std::string& buffer);

}  // namespace colvanta
