#pragma once

#include <string>
#include <string_view>

namespace colvanta {

// The text of `s` after the first `startMark` and before the first `endMark` that
// follows it. Used to split destination rules and the "<-words->filter" texts.
// An empty mark is never found. A mark that is not found gives an empty result when
// `strict`; otherwise the search starts at the beginning, or runs to the end.
std::string TextBetween(std::string_view s, std::string_view startMark, std::string_view endMark,
                        bool strict);

}  // namespace colvanta
