/*
 * Tests the format helpers on literal strings, and FromEnvironment under the C locale and under
 * real ones. For the real ones the fixture compiles locales into a temporary folder, loads one at
 * a time through LOCPATH and makes it the thread's locale while the settings are read. The
 * settings then go through FormatDateTime, so the last test covers the whole way from the C
 * library's format to the printed time.
 */
#include "common/regional_settings.h"

#include "common/date_time_format.h"
#include "testing/temp_folder.h"

#include <locale.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

// glibc's newlocale builds a list of the LOCPATH folders and keeps it; the leak
// checker of the sanitizer build is told so, for this test program only.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:__argz_add_sep\n";
}

namespace colvanta {
namespace {

// The mixed spellings show that case does not matter. "ANSI_X3.4-1968" is what glibc calls the
// character set of the C locale.
TEST(RegionalSettings, ChineseCodesetsReadSourcesByTheDoubleByteWalk) {
    const std::pair<const char*, TextEncoding> cases[] = {
        {"GBK", TextEncoding::Gbk},
        {"gb2312", TextEncoding::Gbk},
        {"GB18030", TextEncoding::Gbk},
        {"UTF-8", TextEncoding::SingleByte},
        {"ISO-8859-1", TextEncoding::SingleByte},
        {"ANSI_X3.4-1968", TextEncoding::SingleByte},
    };
    for (const auto& [codeset, encoding] : cases) {
        EXPECT_EQ(LegacyEncodingForCodeset(codeset), encoding) << codeset;
    }
}

// The C locale has an empty thousands separator, so the "," expected here is the default of the
// struct.
TEST(RegionalSettings, CLocaleFallsBackToCommaAndPoint) {
    std::setlocale(LC_ALL, "C");
    const RegionalSettings settings = RegionalSettings::FromEnvironment();
    EXPECT_EQ(settings.currencySymbol, "");
    EXPECT_EQ(settings.thousandsSeparator, ",");
    EXPECT_EQ(settings.decimalSeparator, ".");
    EXPECT_EQ(settings.legacyEncoding, TextEncoding::SingleByte);
}

// Covers both ways of cutting: a separator before the seconds and a unit after them. A format
// without seconds must come back unchanged, and modified directives such as "%OS" must be
// recognised.
TEST(RegionalSettings, ShortTimeLeavesOutTheSecondsAndWhatBelongsToThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"%H:%M:%S", "%H:%M"},
        {"%I:%M:%S %p", "%I:%M %p"},
        {"%H.%M.%S", "%H.%M"},
        {"%H时%M分%S秒", "%H时%M分"},
        {"%p %I时%M分%S秒", "%p %I时%M分"},
        {"%H시 %M분 %S초", "%H시 %M분"},
        {"%H:%M", "%H:%M"},
        {"%OH:%OM:%OS", "%OH:%OM"},
    };
    for (const auto& [format, shortened] : cases) EXPECT_EQ(WithoutSeconds(format), shortened);
    EXPECT_EQ(ExpandStrftimeComposites("%r", "%I:%M:%S %p"), "%I:%M:%S %p");
    // "%%r" is a literal percent sign and an "r", so it must not be expanded.
    EXPECT_EQ(ExpandStrftimeComposites("%T %%r", ""), "%H:%M:%S %%r");
}

// Real locales, compiled for the test with localedef, so that the time formats are the
// C library's own (en_US writes its time as "%r").
class LocaleTimes : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Made once for the whole suite and shared by its tests, since compiling locales is slow.
        folder_ = new testing::TempFolder;
        for (const char* name : kLocales) {
            // The status is not examined here: a locale that could not be made shows up as an
            // empty result of SettingsIn.
            int status = -1;
            testing::RunCommand(std::string("localedef -i ") + name + " -f UTF-8 '" +
                                    (*folder_ / (std::string(name) + ".UTF-8")) + "' 2>&1",
                                &status);
        }
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    // The settings as the program reads them in locale `name`.
    static std::optional<RegionalSettings> SettingsIn(const std::string& name) {
        const char* previous = std::getenv("LOCPATH");
        // Copied before setenv, which may invalidate the pointer that getenv returned.
        const std::string saved = previous ? previous : "";
        setenv("LOCPATH", folder_->path().c_str(), 1);
        locale_t locale = newlocale(LC_ALL_MASK, (name + ".UTF-8").c_str(), nullptr);
        // Put back before the result is checked, so that a locale that fails to load leaves the
        // environment as it was too.
        previous ? setenv("LOCPATH", saved.c_str(), 1) : unsetenv("LOCPATH");
        if (!locale) return std::nullopt;
        // Changes the locale of this thread alone; localeconv and nl_langinfo follow it.
        const locale_t before = uselocale(locale);
        RegionalSettings settings = RegionalSettings::FromEnvironment();
        uselocale(before);
        // Freed only after the earlier locale is back in use. The settings hold their own strings
        // and outlive it.
        freelocale(locale);
        return settings;
    }

    static constexpr const char* kLocales[] = {"en_US", "en_CA", "de_DE", "zh_CN", "ko_KR"};
    static testing::TempFolder* folder_;
};

testing::TempFolder* LocaleTimes::folder_ = nullptr;

TEST_F(LocaleTimes, TimesOfEveryLocaleHaveTheirFields) {
    struct Case {
        const char* locale;
        const char* shortTime;    // "t"
        const char* longTime;     // "tt"
        const char* dateAndTime;  // "c"
    };
    const Case cases[] = {
        {"en_US", "02:05 PM", "02:05:09 PM", "12/15/2026 02:05:09 PM"},
        {"en_CA", "02:05 PM", "02:05:09 PM", "2026-12-15 02:05:09 PM"},
        {"de_DE", "14:05", "14:05:09", "15.12.2026 14:05:09"},
        {"zh_CN", "14时05分", "14时05分09秒", "2026年12月15日 14时05分09秒"},
        {"ko_KR", "14시 05분", "14시 05분 09초", "2026년 12월 15일 14시 05분 09초"},
    };
    // A Tuesday afternoon chosen to tell formats apart: hour 14 prints as 02 with PM on a 12-hour
    // clock, day 15 cannot be a month, and minute 5 and second 9 show the leading zeros.
    LocalTime t;
    t.year = 2026;
    t.month = 12;
    t.day = 15;
    t.hour = 14;
    t.minute = 5;
    t.second = 9;
    t.weekday = 2;
    for (const Case& c : cases) {
        const std::optional<RegionalSettings> settings = SettingsIn(c.locale);
        if (!settings) {
            ADD_FAILURE() << "localedef made no " << c.locale << " (package locales missing?)";
            // Goes on, so that one missing locale does not hide the results of the others.
            continue;
        }
        EXPECT_EQ(FormatDateTime("t", t, *settings), c.shortTime) << c.locale;
        EXPECT_EQ(FormatDateTime("tt", t, *settings), c.longTime) << c.locale;
        EXPECT_EQ(FormatDateTime("c", t, *settings), c.dateAndTime) << c.locale;
    }
}

}  // namespace
}  // namespace colvanta
