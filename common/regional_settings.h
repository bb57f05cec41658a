#pragma once

#include <array>
#include <string>

namespace colvanta {

// How the bytes of a source text are read.
enum class TextEncoding {
    Utf8,        // display columns by character width
    SingleByte,  // every byte a character
    Gbk,         // double-byte walk by lead bytes (GBK, GB2312, GB18030 locales)
};

// The user's regional settings as the conversion needs them. Read once from the
// C library locale; tests build their own so that no result depends on the machine.
struct RegionalSettings {
    std::string currencySymbol;  // empty when the locale has none
    std::string thousandsSeparator = ",";
    std::string decimalSeparator = ".";
    // How sources that are not valid UTF-8 are read.
    TextEncoding legacyEncoding = TextEncoding::SingleByte;

    // Dates and times. The formats are written in the program's date-and-time pattern
    // language ("dd", "mmmm", "yyyy", "hh", "nn", "ss", "ampm"; see FormatDateTime).
    std::string shortDateFormat = "mm/dd/yy";
    std::string longDateFormat = "dddd, mmmm d, yyyy";
    std::string shortTimeFormat = "hh:nn";
    std::string longTimeFormat = "hh:nn:ss";
    std::string dateSeparator = "/";
    std::string timeSeparator = ":";
    std::string amDesignator = "AM";
    std::string pmDesignator = "PM";
    std::string eraName = "AD";
    std::array<std::string, 7> shortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> longDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    std::array<std::string, 12> shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> longMonthNames{"January",   "February", "March",    "April",
                                               "May",       "June",     "July",     "August",
                                               "September", "October",  "November", "December"};
    // Set by a layout, never by a locale: "(1,234.50)" and "1,234.50-" are negative
    // numbers too, and only the separators and currency above make numbers (otherwise
    // "$" and "," are tried as well).
    bool accountingNegatives = false;
    bool onlyRegionalNumbers = false;

    // From the locale the program runs in (after setlocale(LC_ALL, "")).
    static RegionalSettings FromEnvironment();
};

// The legacy encoding for a locale character set name such as "GB18030" or "UTF-8".
TextEncoding LegacyEncodingForCodeset(const std::string& codeset);

// `format` with the composite directives %r (the locale's 12-hour time, `ampmTimeFormat`),
// %T, %R and %D written out, so that every field is a directive of its own.
std::string ExpandStrftimeComposites(const std::string& format, const std::string& ampmTimeFormat);
// A time format without its seconds and what belongs to them: the separator before
// ("%H:%M:%S" gives "%H:%M") or the unit after ("%H时%M分%S秒" gives "%H时%M分").
std::string WithoutSeconds(const std::string& timeFormat);

// A C library date or time format ("%m/%d/%y") in the program's pattern language
// ("mm/dd/yy"); letters that are not fields are quoted.
std::string PatternFromStrftime(const std::string& format);
// The first separator character of a C library date or time format ("/" in "%m/%d/%y").
std::string SeparatorOfStrftime(const std::string& format, const std::string& fallback);

}  // namespace colvanta
