/*
 * Checks date and time formatting against fixed moments, so that no result depends on the clock.
 * Each test runs a table of patterns with their expected text and names the pattern when one
 * fails. The first table varies the hour under formats set in the test; the second keeps one
 * moment and changes the separators.
 */
#include "common/date_time_format.h"

#include <gtest/gtest.h>

namespace colvanta {
namespace {

// 7 March 2024, 09:04:05.006, a Thursday.
constexpr LocalTime kClock{2024, 3, 7, 9, 4, 5, 6, 4};

TEST(FormatDateTime, PatternTable) {
    // The two time formats differ by the seconds, so the output tells which one a field took: t
    // gives 2:04 PM, tt gives 2:04:05 PM.
    RegionalSettings regional;
    regional.shortDateFormat = "m/d/yyyy";
    regional.longDateFormat = "dddd, mmmm dd, yyyy";
    regional.longTimeFormat = "h:nn:ss ampm";
    regional.shortTimeFormat = "h:nn ampm";
    const LocalTime afternoon{2024, 3, 7, 14, 4, 5, 6, 4};
    // At a time of zero, c prints the date alone, and hour 0 becomes 12 on the 12-hour clock.
    const LocalTime midnight{2024, 3, 7, 0, 0, 0, 0, 4};
    struct Case {
        const char* pattern;
        LocalTime time;
        const char* output;
    };
    // In the pattern with hh:mm, hh-mm and yyyy, mm is 04 after an hour but 03 after the year; the
    // doubled backslash is one character.
    const Case cases[] = {
        {"d dd ddd dddd", kClock, "7 07 Thu Thursday"},
        {"ddddd", kClock, "3/7/2024"},
        {"dddddd", kClock, "Thursday, March 07, 2024"},
        {"m mm mmm mmmm mmmmm", kClock, "3 03 Mar March March"},
        {"hh:mm hh-mm yyyy\\mm", kClock, "09:04 09-04 2024\\03"},
        {"y yy yyy yyyy", kClock, "24 24 2024 2024"},
        {"h hh hhh n nn s ss", kClock, "9 09 09 4 04 5 05"},
        {"z zz zzz zzzz", kClock, "6 06 006 006"},
        {"t tt", afternoon, "2:04 PM 2:04:05 PM"},
        {"c", kClock, "3/7/2024 9:04:05 AM"},
        {"c", midnight, "3/7/2024"},
        {"h am/pm", afternoon, "2 pm"},
        {"h AM/PM", kClock, "9 AM"},
        {"hh a/p", afternoon, "02 p"},
        {"hh ampm", midnight, "12 AM"},
        {"hh", afternoon, "14"},
        {"ampm hh", afternoon, "PM 02"},              // every later hour on the 12-hour clock
        {"hh 'am/pm' hh", afternoon, "14 am/pm 14"},  // quoted markers count for nothing
        {"aaa aaaa ax", kClock, "Thu Thursday ax"},
        {"e ee eee", LocalTime{2005, 1, 1, 0, 0, 0, 0, 6}, "5 05 2005"},
        {"g gg", kClock, "AD AD"},
        {"\"dir1\"\\yyyy", kClock, "dir1\\2024"},
        {"'open quote yyyy", kClock, "open quote yyyy"},
        {"report*", kClock, "r24por9:04 AM*"},  // e and t are fields
        {"*_-.", kClock, "*_-."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatDateTime(c.pattern, c.time, regional), c.output) << c.pattern;
    }
}

TEST(FormatDateTime, SeparatorsAreTheLocalesAndMonthsFollowingHoursAreMinutes) {
    RegionalSettings german;
    // The separators differ from the pattern's own and from each other, so a swap or a literal
    // copy would show.
    german.dateSeparator = ".";
    german.timeSeparator = "-";
    struct Case {
        const char* pattern;
        const char* output;
    };
    const Case cases[] = {
        {"dd/mm/yyyy", "07.03.2024"},
        {"hh:nn:ss", "09-04-05"},
        {"yyyy//mm", "2024..03"},  // each separator once per character
        {"h:m", "9-4"},            // m right after h is the minute
        {"h \\m", "9 \\4"},        // with only text between, too
        {"h d m", "9 7 3"},        // another field between: the month
        {"\"/\"", "/"},            // quoted separators stay as written
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(c.pattern, kClock, german), c.output) << c.pattern;
}

}  // namespace
}  // namespace colvanta
