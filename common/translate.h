#pragma once

#include <fmt/printf.h>

#include <string>
#include <string_view>

namespace colvanta {

// The current interface language's text for an English message; the message itself
// while no translation is loaded.
std::string Translate(std::string_view text);

// Translates an English "%s"/"%d" message first, then fills in its arguments, so that
// translators see the message as written.
template <typename... Args>
std::string FormatTranslated(std::string_view text, const Args&... args) {
    return fmt::sprintf(Translate(text), args...);
}

}  // namespace colvanta
