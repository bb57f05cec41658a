#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace colvanta {

// Whether `name` matches a file-name mask of the folder enumeration: "*" any run of
// characters, "?" one character, ASCII letters without regard to case; "*.*" matches
// every name, with or without a dot.
bool MatchesFileMask(std::string_view name, std::string_view mask);

// Whether `name` matches at least one of the words of `words` (separated by ";" or line
// breaks) as a "contains" wildcard mask: a word that does not start with "*" gets one in
// front, and one at the end unless its last "*" is its last character. Masks know "*",
// "?" and sets ("[a-c]", "[!x]"); letter case is ignored and "\" is ordinary. Throws
// Failure("'%s' is an invalid mask at (%d)") for a malformed set or more than 30 "*".
bool MatchesAnyWord(std::string_view name, std::string_view words);

// Splits a word or mask list at ";" and line breaks (CR, LF or CR LF); with
// `keepEmpty`, empty items between separators are kept (a final separator adds none).
std::vector<std::string> SplitWordList(std::string_view text, bool keepEmpty);

}  // namespace colvanta
