#include "common/regional_settings.h"

#include "common/path_helpers.h"

#include <langinfo.h>
#include <clocale>

namespace colvanta {

TextEncoding LegacyEncodingForCodeset(const std::string& codeset) {
    const std::string name = LowerCaseAscii(codeset);
    if (name == "gbk" || name == "gb2312" || name == "gb18030" || name == "cp936") {
        return TextEncoding::Gbk;
    }
    return TextEncoding::SingleByte;
}

std::string PatternFromStrftime(const std::string& format) {
    std::string pattern;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 == format.size()) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            pattern += letter ? std::string("\"") + c + "\"" : std::string(1, c);
            continue;
        }
        char directive = format[++i];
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
                pattern += "hh";
                break;
            case 'k':
            case 'l':
                pattern += "h";
                break;
            case 'M':
                pattern += "nn";
                break;
            case 'S':
                pattern += "ss";
                break;
            case 'p':
            case 'P':
                pattern += "ampm";
                break;
            case 'D':
                pattern += "mm/dd/yy";
                break;
            case 'T':
                pattern += "hh:nn:ss";
                break;
            case 'R':
                pattern += "hh:nn";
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

std::string SeparatorOfStrftime(const std::string& format, const std::string& fallback) {
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%') {
            ++i;
            continue;
        }
        const char c = format[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == ' ')) {
            return std::string(1, c);
        }
    }
    return fallback;
}

RegionalSettings RegionalSettings::FromEnvironment() {
    RegionalSettings settings;
    if (const std::lconv* conv = std::localeconv()) {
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
    const std::string dateFormat = nl_langinfo(D_FMT);
    const std::string timeFormat = nl_langinfo(T_FMT);
    if (!dateFormat.empty()) {
        settings.shortDateFormat = PatternFromStrftime(dateFormat);
        settings.dateSeparator = SeparatorOfStrftime(dateFormat, "/");
    }
    if (!timeFormat.empty()) {
        settings.longTimeFormat = PatternFromStrftime(timeFormat);
        settings.timeSeparator = SeparatorOfStrftime(timeFormat, ":");
        // The short time is the long one without its seconds.
        std::string shortTime = settings.longTimeFormat;
        if (const std::size_t at = shortTime.find(":ss"); at != std::string::npos)
            shortTime.erase(at, 3);
        settings.shortTimeFormat = shortTime;
    }
    if (*nl_langinfo(AM_STR)) settings.amDesignator = nl_langinfo(AM_STR);
    if (*nl_langinfo(PM_STR)) settings.pmDesignator = nl_langinfo(PM_STR);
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
