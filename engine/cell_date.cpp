#include "engine/cell_date.h"

#include <cctype>
#include <cstdio>

namespace colvanta {
namespace {

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Reads between `minDigits` and `maxDigits` digits at `at`.
bool ReadDigits(std::string_view text, std::size_t& at, std::size_t minDigits,
                std::size_t maxDigits, int& value) {
    std::size_t count = 0;
    value = 0;
    while (at < text.size() && count < maxDigits &&
           std::isdigit(static_cast<unsigned char>(text[at]))) {
        value = value * 10 + (text[at] - '0');
        ++at;
        ++count;
    }
    return count >= minDigits;
}

// `text` against a pattern of d, dd, m, mm, yy, yyyy and literal separators; patterns
// with other fields (month names, weekdays) read nothing.
std::optional<CellDate> ParseByPattern(std::string_view text, std::string_view pattern,
                                       bool& shaped) {
    CellDate date;
    bool sawDay = false, sawMonth = false, sawYear = false;
    std::size_t at = 0;
    for (std::size_t p = 0; p < pattern.size();) {
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[p])));
        std::size_t run = 1;
        while (p + run < pattern.size() &&
               std::tolower(static_cast<unsigned char>(pattern[p + run])) == letter)
            ++run;
        if (letter == 'd' || letter == 'm' || letter == 'y') {
            int value = 0;
            if (letter == 'd' && run <= 2) {
                if (sawDay || !ReadDigits(text, at, run, 2, value)) return std::nullopt;
                date.day = value;
                sawDay = true;
            } else if (letter == 'm' && run <= 2) {
                if (sawMonth || !ReadDigits(text, at, run, 2, value)) return std::nullopt;
                date.month = value;
                sawMonth = true;
            } else if (letter == 'y' && (run == 2 || run == 4)) {
                if (sawYear || !ReadDigits(text, at, run, run, value)) return std::nullopt;
                date.year = run == 2 ? (value < 50 ? 2000 + value : 1900 + value) : value;
                sawYear = true;
            } else {
                return std::nullopt;
            }
            p += run;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(pattern[p])) || pattern[p] == '"' ||
            pattern[p] == '\'')
            return std::nullopt;
        if (at >= text.size() || text[at] != pattern[p]) return std::nullopt;
        ++at;
        ++p;
    }
    if (at != text.size() || !sawDay || !sawMonth || !sawYear) return std::nullopt;
    shaped = true;
    if (date.year < 1900 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > DaysInMonth(date.year, date.month))
        return std::nullopt;
    return date;
}

// The spreadsheet format of a pattern: the same letters, in lower case.
std::string NumberFormatOf(std::string_view pattern) {
    std::string format;
    for (const char c : pattern)
        format += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return format;
}

}  // namespace

std::optional<CellDate> ParseCellDate(std::string_view text, const RegionalSettings& regional,
                                      bool* shapedLikeADate) {
    bool shaped = false;
    if (shapedLikeADate) *shapedLikeADate = false;
    // Cheap refusals first: every date holds a digit and is short.
    if (text.empty() || text.size() > 10 || !std::isdigit(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    for (const std::string_view pattern :
         {std::string_view(regional.shortDateFormat), std::string_view("yyyy-mm-dd")}) {
        if (auto date = ParseByPattern(text, pattern, shaped)) {
            date->numberFormat = NumberFormatOf(pattern);
            return date;
        }
    }
    if (shapedLikeADate) *shapedLikeADate = shaped;
    return std::nullopt;
}

std::optional<CellDate> ParseOrderedDate(std::string_view text, DateOrder order,
                                         const RegionalSettings& regional) {
    if (order == DateOrder::Regional) return ParseCellDate(text, regional);
    if (text.empty() || text.size() > 10 || !std::isdigit(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    bool shaped = false;
    for (const char separator : {'/', '.', '-'}) {
        const std::string s(1, separator);
        for (const std::string_view year : {"yyyy", "yy"}) {
            std::string pattern;
            switch (order) {
                case DateOrder::DMY:
                    pattern = "d" + s + "m" + s + std::string(year);
                    break;
                case DateOrder::MDY:
                    pattern = "m" + s + "d" + s + std::string(year);
                    break;
                default:
                    pattern = std::string(year) + s + "m" + s + "d";
                    break;
            }
            if (auto date = ParseByPattern(text, pattern, shaped)) {
                date->numberFormat = "yyyy-mm-dd";
                return date;
            }
        }
    }
    if (order == DateOrder::YMD) {
        if (auto date = ParseByPattern(text, "yyyymmdd", shaped)) {
            date->numberFormat = "yyyy-mm-dd";
            return date;
        }
    }
    return std::nullopt;
}

std::string IsoDateText(const CellDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

}  // namespace colvanta
