#include "engine/cell_date.h"

#include <cctype>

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
    // Three runs of digits with one and the same separator between them.
    int values[3] = {};
    std::size_t digits[3] = {};
    char separator = 0;
    std::size_t at = 0;
    for (int part = 0; part < 3; ++part) {
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) &&
               digits[part] < 4) {
            values[part] = values[part] * 10 + (text[at++] - '0');
            ++digits[part];
        }
        if (digits[part] == 0) break;
        if (part == 2 || at >= text.size()) break;
        const char c = text[at];
        if ((c != '/' && c != '.' && c != '-') || (separator != 0 && c != separator)) break;
        separator = c;
        ++at;
    }
    int year = 0, month = 0, day = 0;
    std::size_t yearDigits = 0;
    if (digits[2] > 0 && at == text.size()) {
        const int y = order == DateOrder::YMD ? 0 : 2;
        const int m = order == DateOrder::MDY ? 0 : 1;
        const int d = order == DateOrder::DMY ? 0 : 2 - (order == DateOrder::MDY ? 1 : 0);
        if (digits[m] > 2 || digits[d] > 2) return std::nullopt;
        year = values[y];
        yearDigits = digits[y];
        month = values[m];
        day = values[d];
    } else if (order == DateOrder::YMD && text.size() == 8 && digits[0] == 4 && at == 4) {
        // yyyymmdd: the first run stopped after four digits.
        int rest = 0;
        for (std::size_t i = 4; i < 8; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
            rest = rest * 10 + (text[i] - '0');
        }
        year = values[0];
        yearDigits = 4;
        month = rest / 100;
        day = rest % 100;
    } else {
        return std::nullopt;
    }
    if (yearDigits == 2) {
        year += year < 50 ? 2000 : 1900;
    } else if (yearDigits != 4) {
        return std::nullopt;
    }
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return std::nullopt;
    return CellDate{year, month, day, "yyyy-mm-dd"};
}

std::string IsoDateText(const CellDate& date) {
    std::string text = "0000-00-00";
    auto put = [&](std::size_t end, int value, int width) {
        for (int i = 0; i < width; ++i, value /= 10)
            text[end - i] = static_cast<char>('0' + value % 10);
    };
    put(3, date.year, 4);
    put(6, date.month, 2);
    put(9, date.day, 2);
    return text;
}

}  // namespace colvanta
