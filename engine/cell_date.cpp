/*
 * Turns cell text into calendar dates, and dates back into ISO text or a spreadsheet day number.
 * ReadDate trims the text and passes one DateReadings from shape reader to shape reader; each
 * moves a cursor `at` over the text with ReadRun and must end exactly at its end. A reader returns
 * true once the shape fits, even when Valid finds no such day, so an impossible date still counts
 * as shaped. ParseOrderedDate picks from those readings for the regional order, and for a fixed
 * order parses the digits itself. Nothing is kept between calls.
 */
#include "engine/cell_date.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace colvanta {
namespace {

bool IsLeapYear(int year) {
    // 2000 is a leap year and 1900 is not; SpreadsheetDay has to make up for the latter.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // `month` indexes the table, so callers must have checked that it is 1 to 12.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A letter of a month name: ASCII letters and every byte of a UTF-8 character.
bool IsNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           static_cast<unsigned char>(c) >= 0x80;
}

// One byte of a name folded: ASCII letters to lower case, and the second byte of "Ä" to
// that of "ä" (German month names in capitals: "MÄR").
char Folded(std::string_view text, std::size_t at) {
    const char c = text[at];
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    // In UTF-8 "Ä" is C3 84 and "ä" is C3 A4, so only the second byte changes, and only after C3.
    // Other letters beyond ASCII compare byte for byte.
    if (c == '\x84' && at > 0 && text[at - 1] == '\xC3') return '\xA4';
    return c;
}

bool SameName(std::string_view a, std::string_view b) {
    // Folding replaces bytes one for one and never changes a length, so names of different sizes
    // cannot match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Folded(a, i) != Folded(b, i)) return false;
    }
    return true;
}

// Month names besides the regional ones: English and German, short and long.
constexpr std::array<std::pair<std::string_view, int>, 38> kMonthNames = {{
    {"jan", 1},       {"feb", 2},      {"mar", 3},       {"apr", 4},       {"may", 5},
    {"jun", 6},       {"jul", 7},      {"aug", 8},       {"sep", 9},       {"sept", 9},
    {"oct", 10},      {"nov", 11},     {"dec", 12},      {"january", 1},   {"february", 2},
    {"march", 3},     {"april", 4},    {"june", 6},      {"july", 7},      {"august", 8},
    {"september", 9}, {"october", 10}, {"november", 11}, {"december", 12}, {"mär", 3},
    {"mrz", 3},       {"mai", 5},      {"okt", 10},      {"dez", 12},      {"januar", 1},
    {"februar", 2},   {"märz", 3},     {"juni", 6},      {"juli", 7},      {"oktober", 10},
    {"dezember", 12}, {"jänner", 1},   {"jän", 1},
}};

// The month `word` names, 0 when none; `full` when it is a long name.
int MonthOfName(std::string_view word, const RegionalSettings& regional, bool& full) {
    // The longest month names are some twelve bytes, even in UTF-8.
    if (word.size() < 3 || word.size() > 24) return 0;
    // The regional names come before the built-in table, so they decide where both know a word.
    // Empty regional entries are skipped.
    for (int i = 0; i < 12; ++i) {
        if (!regional.longMonthNames[i].empty() && SameName(word, regional.longMonthNames[i])) {
            // A long name of three bytes, such as "May", looks the same as its short form and is
            // formatted as "mmm".
            full = word.size() > 3;
            return i + 1;
        }
        if (!regional.shortMonthNames[i].empty() && SameName(word, regional.shortMonthNames[i])) {
            full = false;
            return i + 1;
        }
    }
    for (const auto& [name, month] : kMonthNames) {
        if (SameName(word, name)) {
            // Sizes are in bytes: "sept", "mär" and "jän" take four and are short names, so long
            // names of four letters have to be listed one by one.
            full = name.size() > 4 || name == "june" || name == "july" || name == "juni" ||
                   name == "juli" || name == "märz";
            return month;
        }
    }
    return 0;
}

// Reads a run of digits at `at`: its value and length.
std::size_t ReadRun(std::string_view text, std::size_t& at, int& value) {
    const std::size_t start = at;
    value = 0;
    // Stopping after five digits keeps the value below 100000, so it cannot overflow. Reading a
    // fifth digit lets callers tell a run that is too long from a four-digit year: the "20261" in
    // "1.2.20261" has width 5 and is refused.
    while (at < text.size() && IsDigit(text[at]) && at - start < 5)
        value = value * 10 + (text[at++] - '0');
    return at - start;
}

// Separators between a day, a month name and a year: spaces, "-", "/", ".", ",".
std::string_view ReadSeparators(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    while (at < text.size() && (text[at] == ' ' || text[at] == '-' || text[at] == '/' ||
                                text[at] == '.' || text[at] == ','))
        ++at;
    return text.substr(start, at - start);
}

int FullYear(int value, std::size_t digits) {
    // 49 becomes 2049 and 50 becomes 1950. A four-digit "0026" stays 26, which Valid then refuses.
    return digits == 2 ? (value < 50 ? 2000 + value : 1900 + value) : value;
}

std::optional<CellDate> Valid(int year, int month, int day, std::string format) {
    // The month is tested before DaysInMonth uses it as an index; keep that order.
    if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return std::nullopt;
    return CellDate{year, month, day, std::move(format)};
}

// A number format's literal text: quoted unless it is a plain separator.
std::string Literal(std::string_view text) {
    if (text.find_first_not_of(" -/.,") == std::string_view::npos) return std::string(text);
    return "\"" + std::string(text) + "\"";
}

std::string Field(char letter, std::size_t width) {
    // The repeated letter keeps the written width: "1.02.2026" gives "d.mm.yyyy", so the cell
    // shows its leading zeros as before.
    return std::string(width, letter);
}

// d.m.yyyy, m/d/yy, yyyy-mm-dd: three runs of digits with one separator.
bool ReadNumericDate(std::string_view text, DateReadings& readings) {
    int values[3] = {};
    std::size_t widths[3] = {};
    std::size_t at = 0;
    char separator = 0;
    for (int part = 0; part < 3; ++part) {
        widths[part] = ReadRun(text, at, values[part]);
        if (widths[part] == 0) return false;
        // No separator follows the third run; whatever is left over is caught by the end test
        // after the loop.
        if (part == 2) break;
        if (at >= text.size()) return false;
        const char c = text[at];
        // The first separator sets the one that must follow, so "1.2/2026" is refused.
        if ((c != '/' && c != '.' && c != '-') || (separator != 0 && c != separator)) return false;
        separator = c;
        ++at;
    }
    if (at != text.size()) return false;
    const std::string sep(1, separator);
    // Four digits in front can only be a year, which fixes the order as year, month, day. The
    // result goes into `dayFirst`, which For returns for either column order when `ordered` is
    // set.
    if (widths[0] == 4) {
        if (widths[1] > 2 || widths[2] > 2) return false;
        readings.shaped = readings.ordered = true;
        readings.dayFirst =
            Valid(values[0], values[1], values[2],
                  "yyyy" + sep + Field('m', widths[1]) + sep + Field('d', widths[2]));
        return true;
    }
    if (widths[0] > 2 || widths[1] > 2 || (widths[2] != 2 && widths[2] != 4)) return false;
    readings.shaped = true;
    const int year = FullYear(values[2], widths[2]);
    const std::string yearField = Field('y', widths[2]);
    // Both orders are tried, and Valid drops the impossible one: 13.02.2026 has only a day-first
    // reading, 03.04.2026 has both, and 31.02.2026 has neither though it is shaped.
    readings.dayFirst =
        Valid(year, values[1], values[0],
              Field('d', widths[0]) + sep + Field('m', widths[1]) + sep + yearField);
    readings.monthFirst =
        Valid(year, values[0], values[1],
              Field('m', widths[0]) + sep + Field('d', widths[1]) + sep + yearField);
    return true;
}

// dd-Mon-yy, dd Mon yyyy, 12. Januar 2026.
bool ReadDayMonthName(std::string_view text, const RegionalSettings& regional,
                      DateReadings& readings) {
    std::size_t at = 0;
    int day = 0, year = 0;
    const std::size_t dayWidth = ReadRun(text, at, day);
    if (dayWidth == 0 || dayWidth > 2) return false;
    // For "12. Januar 2026" the separators are ". " and " ", and the format becomes "dd. mmmm
    // yyyy".
    const std::string_view first = ReadSeparators(text, at);
    const std::size_t nameStart = at;
    while (at < text.size() && IsNameByte(text[at])) ++at;
    const std::string_view name = text.substr(nameStart, at - nameStart);
    const std::string_view second = ReadSeparators(text, at);
    const std::size_t yearWidth = ReadRun(text, at, year);
    if (first.empty() || second.empty() || at != text.size() || (yearWidth != 2 && yearWidth != 4))
        return false;
    // The name last: the shape refuses most texts more cheaply.
    bool full = false;
    const int month = MonthOfName(name, regional, full);
    if (month == 0) return false;
    // A two-digit year only as dd-Mon-yy: "28 Feb 17" is a size and a day in a listing.
    if (yearWidth == 2 && !((first == "-" && second == "-") || (first == "/" && second == "/")))
        return false;
    // The readings are written only after the last refusal, so a reader that returns false leaves
    // them untouched for the next one.
    readings.shaped = readings.ordered = true;
    readings.dayFirst = Valid(FullYear(year, yearWidth), month, day,
                              Field('d', dayWidth) + Literal(first) + (full ? "mmmm" : "mmm") +
                                  Literal(second) + Field('y', yearWidth));
    return true;
}

// Mon dd yyyy, Mon dd, yyyy, January 12, 2026.
bool ReadMonthNameDay(std::string_view text, const RegionalSettings& regional,
                      DateReadings& readings) {
    std::size_t at = 0;
    while (at < text.size() && IsNameByte(text[at])) ++at;
    const std::string_view name = text.substr(0, at);
    const std::string_view first = ReadSeparators(text, at);
    int day = 0, year = 0;
    const std::size_t dayWidth = ReadRun(text, at, day);
    const std::string_view second = ReadSeparators(text, at);
    const std::size_t yearWidth = ReadRun(text, at, year);
    // The year needs four digits here, whatever the separators. "January 12, 2026" passes and
    // gives "mmmm dd, yyyy".
    if (first.empty() || dayWidth == 0 || dayWidth > 2 || second.empty() || at != text.size() ||
        yearWidth != 4)
        return false;
    bool full = false;
    const int month = MonthOfName(name, regional, full);
    if (month == 0) return false;
    readings.shaped = readings.ordered = true;
    readings.dayFirst = Valid(FullYear(year, yearWidth), month, day,
                              std::string(full ? "mmmm" : "mmm") + Literal(first) +
                                  Field('d', dayWidth) + Literal(second) + Field('y', yearWidth));
    return true;
}

// 2026年1月12日.
bool ReadChineseDate(std::string_view text, DateReadings& readings) {
    std::size_t at = 0;
    int year = 0, month = 0, day = 0;
    if (ReadRun(text, at, year) != 4 || !text.substr(at).starts_with("年")) return false;
    // The mark's size is counted in bytes, three in UTF-8, as the cursor is.
    at += std::string_view("年").size();
    const std::size_t monthWidth = ReadRun(text, at, month);
    if (monthWidth == 0 || monthWidth > 2 || !text.substr(at).starts_with("月")) return false;
    at += std::string_view("月").size();
    const std::size_t dayWidth = ReadRun(text, at, day);
    if (dayWidth == 0 || dayWidth > 2) return false;
    // The closing mark may be left out, and the number format then omits it too.
    const bool dayMark = text.substr(at).starts_with("日");
    if (dayMark) at += std::string_view("日").size();
    if (at != text.size()) return false;
    readings.shaped = readings.ordered = true;
    readings.dayFirst = Valid(year, month, day,
                              "yyyy\"年\"" + Field('m', monthWidth) + "\"月\"" +
                                  Field('d', dayWidth) + (dayMark ? "\"日\"" : ""));
    return true;
}

}  // namespace

DateReadings ReadDate(std::string_view text, const RegionalSettings& regional) {
    DateReadings readings;
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // Cheap refusals first: every date holds a digit and is short.
    if (text.size() < 5 || text.size() > 32) return readings;
    // The first byte picks the readers. Among those for a leading digit, the month-name one comes
    // last because it may search the name tables.
    if (IsDigit(text[0])) {
        if (ReadNumericDate(text, readings) || ReadChineseDate(text, readings) ||
            ReadDayMonthName(text, regional, readings))
            return readings;
    } else if (IsNameByte(text[0]) && std::any_of(text.begin(), text.end(), IsDigit)) {
        // The result can be ignored: after a refusal `shaped` is still false, which tells the
        // caller the same.
        ReadMonthNameDay(text, regional, readings);
    }
    return readings;
}

bool RegionalDayFirst(const RegionalSettings& regional) {
    const std::string& pattern = regional.shortDateFormat;
    const std::size_t day = pattern.find_first_of("dD");
    const std::size_t month = pattern.find_first_of("mM");
    // "dd.MM.yyyy" gives true, "M/d/yyyy" and "yyyy-MM-dd" give false. A pattern without a day or
    // month letter counts as month first.
    return day != std::string::npos && month != std::string::npos && day < month;
}

std::optional<CellDate> ParseOrderedDate(std::string_view text, DateOrder order,
                                         const RegionalSettings& regional) {
    if (order == DateOrder::Regional)
        return ReadDate(text, regional).For(RegionalDayFirst(regional));
    // Unlike ReadDate, the fixed orders do not trim, so a leading space is refused. Ten bytes hold
    // the longest form, "2026-12-24". The cast matters because isdigit is undefined for negative
    // char values.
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
        // Failures leave the loop instead of returning, because yyyymmdd also ends here: in
        // "20261224" the first run stops at four digits and the next byte is no separator. The
        // branches below sort out the cases.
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
        // Positions of the fields among the three runs: YMD gives 0, 1, 2 for year, month, day;
        // DMY gives 2, 1, 0; MDY gives 2, 0, 1.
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
        // "1224" was read as 1224, which splits into month 12 and day 24.
        month = rest / 100;
        day = rest % 100;
    } else {
        return std::nullopt;
    }
    // The same window as in FullYear; change both together. Years of one or three digits are
    // refused.
    if (yearDigits == 2) {
        year += year < 50 ? 2000 : 1900;
    } else if (yearDigits != 4) {
        return std::nullopt;
    }
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return std::nullopt;
    // The format is fixed, not taken from the text. As CellDate's equality includes
    // `numberFormat`, the same day read by ReadDate from "24.12.2026" compares unequal.
    return CellDate{year, month, day, "yyyy-mm-dd"};
}

std::string IsoDateText(const CellDate& date) {
    std::string text = "0000-00-00";
    // Writes digits backwards from index `end`, padding with zeros and dropping digits beyond
    // `width`. The dashes at 4 and 7 are never touched. Values must not be negative.
    auto put = [&](std::size_t end, int value, int width) {
        for (int i = 0; i < width; ++i, value /= 10)
            text[end - i] = static_cast<char>('0' + value % 10);
    };
    put(3, date.year, 4);
    put(6, date.month, 2);
    put(9, date.day, 2);
    return text;
}

double SpreadsheetDay(const CellDate& date) {
    const auto daysFromCivil = [](int y, int m, int d) {
        // Years are counted from March, so January and February belong to the year before and a
        // leap day falls at the very end.
        y -= m <= 2;
        // An era is 400 years, or 146097 days, after which the calendar repeats. Subtracting 399
        // makes the division round down for negative years.
        const int era = (y >= 0 ? y : y - 399) / 400;
        const int yearOfEra = y - era * 400;
        // With March as month 0, the formula gives the days before a month: 31 for April (155 / 5)
        // and 61 for May (308 / 5).
        const int dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
        return era * 146097 + dayOfEra;
    };
    // Both counts start from the same day, so that origin cancels out and only the distance
    // remains.
    const int serial = daysFromCivil(date.year, date.month, date.day) - daysFromCivil(1899, 12, 30);
    // 1 March 1900 is 61 days after the base and stays 61, while 28 February is 60 and becomes 59.
    // The number 60 is left for the day that never was, and 1 January 1900 becomes 1.
    return serial < 61 ? serial - 1 : serial;
}

}  // namespace colvanta
