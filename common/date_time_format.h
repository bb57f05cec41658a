#pragma once

#include "common/regional_settings.h"

#include <string>
#include <string_view>

namespace colvanta {

// A moment of local time, read once and passed on, so that tests can fix the clock.
struct LocalTime {
    int year = 2000;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int weekday = 6;  // 0 = Sunday

    static LocalTime Now();
};

// Formats `t` by a date-and-time pattern, letters without regard to case:
// c, d dd ddd dddd ddddd dddddd+, m mm mmm mmmm+ (minutes right after an h), y yy yyy+,
// h hh, n nn, s ss, z zz zzz, t tt, am/pm a/p ampm (which put earlier and later h on the
// 12-hour clock), aaa aaaa, e ee eee+, g gg, "/" and ":" as the locale's separators, text
// in double or single quotes as written; every other character as it stands.
std::string FormatDateTime(std::string_view pattern, const LocalTime& t,
                           const RegionalSettings& regional);

}  // namespace colvanta
