/*
 * Cuts the piece between two marks out of a text and returns it as a string of its own.
 */
#include "common/text_between.h"

namespace colvanta {

std::string TextBetween(std::string_view s, std::string_view startMark, std::string_view endMark,
                        bool strict) {
    std::size_t begin = 0;
    const std::size_t start = startMark.empty() ? std::string_view::npos : s.find(startMark);
    if (start != std::string_view::npos) {
        begin = start + startMark.size();
    } else if (strict) {
        return {};
    }
    // Searching from `begin` skips end marks before the start: "[B]x[A]y" with [A] and [B] finds
    // none from 7 on, so non-strict gives "y".
    const std::size_t end = endMark.empty() ? std::string_view::npos : s.find(endMark, begin);
    if (end == std::string_view::npos) {
        return strict ? std::string() : std::string(s.substr(begin));
    }
    return std::string(s.substr(begin, end - begin));
}

}  // namespace colvanta
