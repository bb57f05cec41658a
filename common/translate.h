#pragma once

#include <fmt/printf.h>

#include <string>
#include <string_view>

namespace colvanta {

// The current interface language's text for an English message; the message itself
// while no translation is loaded, or when the catalogue has none for it. Thread-safe.
std::string Translate(std::string_view text);

// Translates an English "%s"/"%d" message first, then fills in its arguments, so that
// translators see the message as written.
template <typename... Args>
std::string FormatTranslated(std::string_view text, const Args&... args) {
    return fmt::sprintf(Translate(text), args...);
}

// Marks an English text for the catalogue template where it is not translated at once
// (tables of captions); it stays the English text.
constexpr const char* N_(const char* text) {
    return text;
}

// Makes `code` ("de", "zh_CN") the current language, its catalogue read from
// `localeFolder`/<code>/LC_MESSAGES/default.mo whatever the system locale is; "en", an
// empty code or a missing catalogue give the English texts.
void UseLanguage(const std::string& localeFolder, const std::string& code);
std::string CurrentLanguage();

// The user's language before the program chooses one, from LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG ("de_DE.UTF-8" gives "de_DE"); "en" under the C locale.
std::string InitialLanguage();

}  // namespace colvanta
