/*
 * Fills a RegionalSettings from the C library's locale: localeconv gives the currency and number
 * separators, nl_langinfo the character set, the formats and the names. Date and time formats
 * first have their composite directives written out, because the later steps look for single
 * fields; then they are turned into the program's pattern language and searched for their
 * separator. The short time is the long one with its seconds cut out before the conversion. The
 * locale has to be set before FromEnvironment is called, as it reads whichever is in force.
 */
#include "common/regional_settings.h"

#include "common/path_helpers.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstring>

namespace colvanta {

// The name is matched whole, after folding its case. "UTF-8" gives SingleByte as well: the result
// serves sources that turned out not to be valid UTF-8.
TextEncoding LegacyEncodingForCodeset(const std::string& codeset) {
    const std::string name = LowerCaseAscii(codeset);
    if (name == "gbk" || name == "gb2312" || name == "gb18030" || name == "cp936") {
        return TextEncoding::Gbk;
    }
    return TextEncoding::SingleByte;
}

// Takes each '%' together with the character after it, so in "%%r" the pair "%%" is copied first
// and the "r" stays plain text.
std::string ExpandStrftimeComposites(const std::string& format, const std::string& ampmTimeFormat) {
    std::string expanded;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A '%' at the very end has no directive to read and is copied as it is.
        if (format[i] != '%' || i + 1 == format.size()) {
            expanded += format[i];
            continue;
        }
        const char directive = format[++i];
        switch (directive) {
            case 'r':  // the locale's 12-hour time, itself a format
                // A 12-hour format that is empty or contains "%r" itself is replaced by the fixed
                // one, or it would expand into itself without end. The recursive call writes out a
                // "%T" or "%R" inside the locale's format; the empty second argument keeps it one
                // level deep.
                expanded += ampmTimeFormat.empty() || ampmTimeFormat.find("%r") != std::string::npos
                                ? "%I:%M:%S %p"
                                : ExpandStrftimeComposites(ampmTimeFormat, "");
                break;
            case 'T':
                expanded += "%H:%M:%S";
                break;
            case 'R':
                expanded += "%H:%M";
                break;
            case 'D':
                expanded += "%m/%d/%y";
                break;
            default:
                // Other pairs pass through unchanged, also the start of a modified one: "%OH" is
                // copied as "%O" and then "H".
                expanded += '%';
                expanded += directive;
        }
    }
    return expanded;
}

// Cuts out the first seconds directive. In "%I:%M:%S %p" the minutes end at 5 and the seconds span
// 6 to 8, so the text between is ":" and the result is "%I:%M" plus " %p".
std::string WithoutSeconds(const std::string& timeFormat) {
    // Where the seconds' directive starts and ends, with its modifiers; and where the
    // directive before it ends.
    std::size_t previousEnd = 0;
    std::size_t start = std::string::npos;
    std::size_t end = 0;
    for (std::size_t i = 0; i < timeFormat.size(); ++i) {
        if (timeFormat[i] != '%') continue;
        std::size_t j = i + 1;
        while (j < timeFormat.size() && std::strchr("EO-_0^#", timeFormat[j])) ++j;
        if (j < timeFormat.size() && timeFormat[j] == 'S') {
            start = i;
            end = j + 1;
            break;
        }
        // This can lie one past the end when the format stops after a '%', but then no seconds
        // were found and the function returns before using it.
        previousEnd = j + 1;
        i = j;
    }
    if (start == std::string::npos) return timeFormat;
    const std::string before = timeFormat.substr(previousEnd, start - previousEnd);
    // Only a run of punctuation counts as a separator. With nothing between the directives, or
    // with a blank or a unit there, the text before the seconds is kept.
    const bool separatorBefore =
        !before.empty() && std::all_of(before.begin(), before.end(), [](char c) {
            return std::ispunct(static_cast<unsigned char>(c)) && c != '%';
        });
    std::string shortened;
    if (separatorBefore) {
        // "%H:%M:%S": the separator goes with the seconds.
        shortened = timeFormat.substr(0, previousEnd) + timeFormat.substr(end);
    } else {
        // "%H时%M分%S秒": the unit after the seconds goes with them.
        std::size_t unitEnd = end;
        // The unit ends at the next directive or blank, so a following "%p" survives. "%H시 %M분
        // %S초" leaves "%H시 %M분 ", whose last blank is trimmed below.
        while (unitEnd < timeFormat.size() && timeFormat[unitEnd] != '%' &&
               timeFormat[unitEnd] != ' ') {
            ++unitEnd;
        }
        shortened = timeFormat.substr(0, start) + timeFormat.substr(unitEnd);
    }
    while (!shortened.empty() && shortened.back() == ' ') shortened.pop_back();
    return shortened;
}

// Translates field by field: "%d.%m.%Y" becomes "dd.mm.yyyy". Composites must be expanded
// beforehand, since a directive without a case here adds nothing to the pattern.
std::string PatternFromStrftime(const std::string& format) {
    std::string pattern;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 == format.size()) {
            // Plain ASCII letters are quoted one by one so that they are not taken for fields. The
            // bytes of characters such as 年 are outside both ranges and pass unquoted.
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            pattern += letter ? std::string("\"") + c + "\"" : std::string(1, c);
            continue;
        }
        char directive = format[++i];
        // The size check stops at the last character: a format ending in a modifier leaves that
        // modifier as the directive, which adds nothing.
        while ((directive == 'E' || directive == 'O' || directive == '-' || directive == '_' ||
                directive == '0') &&
               i + 1 < format.size()) {
            directive = format[++i];  // modifiers and flags change nothing here
        }
        switch (directive) {
            case 'd':
                pattern += "dd";
                break;
            case 'e':
                pattern += "d";
                break;
            case 'm':
                pattern += "mm";
                break;
            case 'y':
                pattern += "yy";
                break;
            case 'Y':
                pattern += "yyyy";
                break;
            case 'b':
            case 'h':
                pattern += "mmm";
                break;
            case 'B':
                pattern += "mmmm";
                break;
            case 'a':
                pattern += "ddd";
                break;
            case 'A':
                pattern += "dddd";
                break;
            case 'H':
            case 'I':
                // The 12-hour and the 24-hour directive give the same field; what marks a 12-hour
                // time is the "ampm" that %p adds.
                pattern += "hh";
                break;
            case 'k':
            case 'l':
                pattern += "h";
                break;
            case 'M':
                // Minutes are "nn" because "mm" is already the month.
                pattern += "nn";
                break;
            case 'S':
                pattern += "ss";
                break;
            case 'p':
            case 'P':
                pattern += "ampm";
                break;
            case 'n':
            case 't':
                pattern += " ";
                break;
            case '%':
                pattern += "%";
                break;
            default:
                break;
        }
    }
    return pattern;
}

// Skips each '%' with the character after it and returns the first character left that is no ASCII
// letter, digit or blank. In "%OH:%OM" the "H" remains after the skip, but as a letter it is
// passed over and ":" is found.
std::string SeparatorOfStrftime(const std::string& format, const std::string& fallback) {
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%') {
            ++i;
            continue;
        }
        const char c = format[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == ' ')) {
            // A UTF-8 character whole, with its continuation bytes.
            std::size_t end = i + 1;
            // A lead byte takes its continuation bytes along: "%Y年%m月%d日" gives all three bytes of
            // 年, not a broken first one.
            if (static_cast<unsigned char>(c) >= 0xC0) {
                while (end < format.size() &&
                       (static_cast<unsigned char>(format[end]) & 0xC0) == 0x80)
                    ++end;
            }
            return format.substr(i, end - i);
        }
    }
    return fallback;
}

// Starts from the defaults of the struct and overwrites what the locale supplies. The long date
// format and the era name are not read here and keep their defaults.
RegionalSettings RegionalSettings::FromEnvironment() {
    RegionalSettings settings;
    if (const std::lconv* conv = std::localeconv()) {
        // Copied even when empty, since an empty symbol means that the locale has none; empty
        // separators, in contrast, leave the defaults in place.
        if (conv->currency_symbol) settings.currencySymbol = conv->currency_symbol;
        if (conv->thousands_sep && *conv->thousands_sep) {
            settings.thousandsSeparator = conv->thousands_sep;
        }
        if (conv->decimal_point && *conv->decimal_point) {
            settings.decimalSeparator = conv->decimal_point;
        }
    }
    if (const char* codeset = nl_langinfo(CODESET)) {
        settings.legacyEncoding = LegacyEncodingForCodeset(codeset);
    }
    // Copied into strings at once, because a later nl_langinfo call may overwrite the text an
    // earlier one returned.
    const std::string ampmTimeFormat = nl_langinfo(T_FMT_AMPM);
    const std::string dateFormat = ExpandStrftimeComposites(nl_langinfo(D_FMT), ampmTimeFormat);
    const std::string timeFormat = ExpandStrftimeComposites(nl_langinfo(T_FMT), ampmTimeFormat);
    if (!dateFormat.empty()) {
        settings.shortDateFormat = PatternFromStrftime(dateFormat);
        settings.dateSeparator = SeparatorOfStrftime(dateFormat, "/");
    }
    if (!timeFormat.empty()) {
        settings.longTimeFormat = PatternFromStrftime(timeFormat);
        // The seconds must go before the conversion, as WithoutSeconds looks for "%S". A locale
        // time of "%r" that expands to "%I:%M:%S %p" gives "hh:nn:ss ampm" as the long and "hh:nn
        // ampm" as the short time.
        settings.shortTimeFormat = PatternFromStrftime(WithoutSeconds(timeFormat));
        settings.timeSeparator = SeparatorOfStrftime(timeFormat, ":");
    }
    // Locales with a 24-hour clock often have no designators; "AM" and "PM" then stay.
    if (*nl_langinfo(AM_STR)) settings.amDesignator = nl_langinfo(AM_STR);
    if (*nl_langinfo(PM_STR)) settings.pmDesignator = nl_langinfo(PM_STR);
    // DAY_1 and ABDAY_1 are Sunday, which matches index 0 of the arrays. Adding to them relies on
    // the constants being consecutive, as are those of the months below.
    for (int i = 0; i < 7; ++i) {
        settings.shortDayNames[i] = nl_langinfo(static_cast<nl_item>(ABDAY_1 + i));
        settings.longDayNames[i] = nl_langinfo(static_cast<nl_item>(DAY_1 + i));
    }
    for (int i = 0; i < 12; ++i) {
        settings.shortMonthNames[i] = nl_langinfo(static_cast<nl_item>(ABMON_1 + i));
        settings.longMonthNames[i] = nl_langinfo(static_cast<nl_item>(MON_1 + i));
    }
    return settings;
}

}  // namespace colvanta
