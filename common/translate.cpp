/*
 * Holds the process-wide interface language and looks messages up in its catalogue. UseLanguage
 * builds a catalogue and swaps it in, Translate reads whichever is current, and one mutex guards
 * the shared Language. InitialLanguage only reads the environment and changes nothing.
 */
#include "common/translate.h"

#include <boost/locale/generator.hpp>
#include <boost/locale/message.hpp>

#include <cstdlib>
#include <locale>
#include <memory>
#include <mutex>

namespace colvanta {
namespace {

struct Language {
    std::string code = "en";
    std::shared_ptr<const std::locale> catalogue;  // null: English
};

std::mutex& LanguageMutex() {
    static std::mutex mutex;
    return mutex;
}

Language& Current() {
    static Language language;
    return language;
}

// Hands out a share of the catalogue, so a lookup can go on outside the lock while UseLanguage
// replaces it; the old one lives until its last user is done.
std::shared_ptr<const std::locale> Catalogue() {
    const std::lock_guard lock(LanguageMutex());
    return Current().catalogue;
}

}  // namespace

std::string Translate(std::string_view text) {
    const std::shared_ptr<const std::locale> catalogue = Catalogue();
    const std::string english(text);
    if (!catalogue || english.empty()) return english;
    return boost::locale::gettext(english.c_str(), *catalogue);
}

void UseLanguage(const std::string& localeFolder, const std::string& code) {
    std::shared_ptr<const std::locale> catalogue;
    if (!code.empty() && code != "en") {
        boost::locale::generator generator;
        generator.add_messages_path(localeFolder);
        generator.add_messages_domain("default");
        generator.categories(boost::locale::message_facet);
        try {
            catalogue = std::make_shared<const std::locale>(generator(code + ".UTF-8"));
        } catch (const std::exception&) {
            catalogue.reset();  // an unusable code: English
        }
    }
    // The catalogue is built before the lock is taken, so loading it does not hold up Translate;
    // code and catalogue then change together.
    const std::lock_guard lock(LanguageMutex());
    Current().code = code.empty() ? "en" : code;
    Current().catalogue = std::move(catalogue);
}

std::string CurrentLanguage() {
    const std::lock_guard lock(LanguageMutex());
    return Current().code;
}

std::string InitialLanguage() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset, but the first one with a value decides: without
        // LANGUAGE, LC_ALL=POSIX gives "en" even when LANG is "de_DE.UTF-8".
        if (!value || !*value) continue;
        std::string code(value);
        code = code.substr(0, code.find(':'));  // LANGUAGE lists several
        code = code.substr(0, code.find('.'));
        code = code.substr(0, code.find('@'));
        if (code == "C" || code == "POSIX" || code.empty()) return "en";
        return code;
    }
    return "en";
}

}  // namespace colvanta
