/*
 * Tests translation against a small German catalogue compiled on the spot, and the reading of the
 * environment separately. Both parts change process-wide state, the current language and the
 * environment variables, so each puts it back: the fixture in its destructor, the environment test
 * at its end.
 */
#include "common/translate.h"

#include "testing/temp_folder.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

namespace colvanta {
namespace {

// A "de" catalogue with two messages, compiled by msgfmt into a fresh locale folder.
class TranslateTest : public ::testing::Test {
  protected:
    TranslateTest() {
        std::filesystem::create_directories(folder_ / "locale/de/LC_MESSAGES");
        testing::WriteFileBytes(
            folder_ / "de.po",
            "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
            "\nmsgid \"Error\"\nmsgstr \"Fehler\"\n"
            "\nmsgid \"Cannot open file %s\"\n"
            "msgstr \"Datei %s kann nicht geöffnet werden\"\n");
        int status = 0;
        testing::RunCommand("msgfmt -o '" + (folder_ / "locale/de/LC_MESSAGES/default.mo") + "' '" +
                                (folder_ / "de.po") + "'",
                            &status);
        // A constructor cannot use the ASSERT macros, so a failed msgfmt is only recorded here and
        // the test body still runs.
        EXPECT_EQ(status, 0);
    }
    // This body runs before folder_ is destroyed, so the language is reset while the folder object
    // still exists.
    ~TranslateTest() override { UseLanguage("", "en"); }
    std::string Locale() const { return folder_ / "locale"; }

    testing::TempFolder folder_;
};

TEST_F(TranslateTest, TheCatalogueOfTheChosenLanguageWhateverTheSystemLocale) {
    std::setlocale(LC_ALL, "C");
    UseLanguage(Locale(), "de");
    EXPECT_EQ(CurrentLanguage(), "de");
    EXPECT_EQ(Translate("Error"), "Fehler");
    EXPECT_EQ(Translate("Not in the catalogue"), "Not in the catalogue");
    // Translated first, then filled in: the argument is never looked up.
    EXPECT_EQ(FormatTranslated("Cannot open file %s", "Error"),
              "Datei Error kann nicht geöffnet werden");
    UseLanguage(Locale(), "de_AT");  // falls back to the language's own catalogue
    EXPECT_EQ(Translate("Error"), "Fehler");

    // German is current when the loop begins, so the first pass also shows that its catalogue is
    // dropped. "en" and "" load nothing; the folder holds no catalogue for "fr" and "xx_YY".
    for (const char* english : {"en", "", "fr", "xx_YY"}) {
        UseLanguage(Locale(), english);
        EXPECT_EQ(Translate("Error"), "Error") << english;
    }
    EXPECT_EQ(CurrentLanguage(), "xx_YY");  // kept, though nothing translates it
}

TEST(InitialLanguage, FromTheEnvironmentInItsOrder) {
    struct Case {
        const char* language;
        const char* all;
        const char* messages;
        const char* lang;
        const char* code;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, "en"},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
        {nullptr, nullptr, nullptr, "C.UTF-8", "en"},
        {nullptr, "POSIX", nullptr, "de_DE.UTF-8", "en"},
        {nullptr, nullptr, "fr_FR@euro", "de_DE.UTF-8", "fr_FR"},
        {"zh_CN:en", "de_DE.UTF-8", nullptr, nullptr, "zh_CN"},
        {"", nullptr, nullptr, "pt_BR.UTF-8", "pt_BR"},
    };
    const char* const names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // Copies, because setenv may invalidate what getenv returned; `had` tells an unset variable
    // from an empty one.
    std::string saved[4];
    bool had[4];
    for (int i = 0; i < 4; ++i) {
        const char* value = std::getenv(names[i]);
        had[i] = value != nullptr;
        if (value) saved[i] = value;
    }
    for (const Case& c : cases) {
        const char* values[] = {c.language, c.all, c.messages, c.lang};
        // Each case sets or removes all four variables, so nothing is left over from the case
        // before or from the caller's environment.
        for (int i = 0; i < 4; ++i) {
            if (values[i]) {
                setenv(names[i], values[i], 1);
            } else {
                unsetenv(names[i]);
            }
        }
        // EXPECT lets the loop go on after a mismatch, so the restoring code below is still
        // reached.
        EXPECT_EQ(InitialLanguage(), c.code) << (c.lang ? c.lang : "-");
    }
    for (int i = 0; i < 4; ++i) {
        if (had[i]) {
            setenv(names[i], saved[i].c_str(), 1);
        } else {
            unsetenv(names[i]);
        }
    }
}

}  // namespace
}  // namespace colvanta
