#pragma once

#include "common/regional_settings.h"
#include "common/user_interface.h"

#include <string>
#include <string_view>

namespace colvanta {

// `path` with every "[" replaced by "(" and every "]" by ")".
std::string SanitizeBrackets(std::string_view path);

// Copies `from` to a new file `to`, or to a free "~N~" name beside it when `to` exists:
// a copy never overwrites a file. Returns the path written, empty when no copy was made.
std::string CopyWhenUnlocked(const std::string& from, const std::string& to);

// The single conversion entry: converts `source` into `destination` in the format whose
// code is `formatCodeText`. Brackets in either path become parentheses (a source with
// brackets is read through a temporary copy); the destination's folder must exist. The
// options text is accepted for the callers' sake and changes nothing. Returns the error
// text, empty on success.
std::string ConvertSourceFile(const std::string& source, const std::string& destination,
                              const std::string& formatCodeText, const std::string& options,
                              UserInterface& ui, const RegionalSettings& regional);

}  // namespace colvanta
