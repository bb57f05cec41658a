#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>
#include <system_error>

namespace colvanta {

// The one parser of whole numbers: `text` must be an optional sign and digits of `base`,
// nothing before or after. Nothing for anything else, or for a number T cannot hold.
template <std::integral T>
std::optional<T> ParseWholeNumber(std::string_view text, int base = 10) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    T value{};
    const char* end = text.data() + text.size();
    const auto [parsedTo, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc() || parsedTo != end) return std::nullopt;
    return value;
}

// The same for text that must be decimal digits only: no sign, as counts and sizes are
// written.
template <std::integral T>
std::optional<T> ParseDigits(std::string_view text) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    return ParseWholeNumber<T>(text);
}

}  // namespace colvanta
