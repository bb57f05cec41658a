/*
 * Writes a date and time by a pattern, taking names, separators and the short and long forms from
 * the regional settings. The formatter goes through the pattern by runs of one repeated character
 * and appends what each run stands for; runs that stand for a regional pattern call it again on
 * that pattern. The choice of a 12-hour clock is shared by these nested calls, while the last
 * letter seen belongs to one pattern. Month must be 1 to 12 and weekday 0 to 6, as they index the
 * name lists.
 */
#include "common/date_time_format.h"

#include <fmt/format.h>
#include <ctime>

namespace colvanta {
namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `prefix` must be in lower case, since the text alone is lowered. `at` must not lie past the end,
// or the unsigned subtraction wraps round.
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
    if (text.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[at + i]) != prefix[i]) return false;
    }
    return true;
}

// The length of the am/pm marker at `at`, or 0.
std::size_t AmPmMarkerAt(std::string_view pattern, std::size_t at) {
    if (StartsWithNoCase(pattern, at, "am/pm")) return 5;
    if (StartsWithNoCase(pattern, at, "a/p")) return 3;
    if (StartsWithNoCase(pattern, at, "ampm")) return 4;
    return 0;
}

// Whether an "h" run at `from` is followed, before the next "h", by an am/pm marker.
bool HourRunIsTwelveHour(std::string_view pattern, std::size_t from) {
    for (std::size_t i = from; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // Quoted text is jumped over, so an "h" or "a" inside it decides nothing. An unclosed
        // quote makes the rest literal, which leaves no marker to find.
        if (c == '"' || c == '\'') {
            const std::size_t close = pattern.find(c, i + 1);
            if (close == std::string_view::npos) return false;
            i = close;
        } else if (Lower(c) == 'h') {
            return false;
        } else if (Lower(c) == 'a') {
            // The first "a" outside quotes settles it: in "h aaa" it begins a day name, so the
            // answer is no.
            return AmPmMarkerAt(pattern, i) != 0;
        }
    }
    return false;
}

class Formatter {
  public:
    Formatter(const LocalTime& t, const RegionalSettings& regional) : t_(t), r_(regional) {}

    // Calls itself for the regional patterns, so these must not lead back to themselves: a short
    // date pattern containing "c" would not come to an end.
    std::string Format(std::string_view p) {
        std::string out;
        char lastLetter = 0;
        for (std::size_t i = 0; i < p.size();) {
            const char c = p[i];
            if (c == '"' || c == '\'') {
                const std::size_t close = p.find(c, i + 1);
                // A quote that is not closed takes everything up to the end of the pattern.
                const std::size_t end = close == std::string_view::npos ? p.size() : close;
                out.append(p.substr(i + 1, end - i - 1));
                i = end == p.size() ? end : end + 1;
                continue;
            }
            std::size_t run = 1;
            while (i + run < p.size() && p[i + run] == c) ++run;
            const char letter = Lower(c);
            switch (letter) {
                case 'c':
                    out += Format(r_.shortDateFormat);
                    // At exactly midnight the date stands alone; milliseconds do not count.
                    if (t_.hour != 0 || t_.minute != 0 || t_.second != 0) {
                        out += ' ';
                        out += Format(r_.longTimeFormat);
                    }
                    // Takes one letter at a time, so "cc" writes the whole value twice.
                    run = 1;
                    break;
                case 'd':
                    out += Day(run);
                    break;
                case 'm':
                    // Right after an hour, "m" or "mm" means minutes: "hh:mm" gives 15:04 where
                    // "mm" alone gives the month. Noting "n" afterwards makes a further "mm" the
                    // month again.
                    if (run <= 2 && lastLetter == 'h') {
                        out += Number(t_.minute, run);
                        lastLetter = 'n';
                        i += run;
                        continue;
                    }
                    out += run <= 2 ? Number(t_.month, run)
                                    : (run == 3 ? r_.shortMonthNames[t_.month - 1]
                                                : r_.longMonthNames[t_.month - 1]);
                    break;
                case 'y':
                case 'e':
                    out += Year(letter, run);
                    break;
                case 'h': {
                    // The marker usually follows the hour, so the pattern is searched ahead before
                    // the hour is written.
                    twelveHour_ = twelveHour_ || HourRunIsTwelveHour(p, i + run);
                    int hour = t_.hour;
                    // 0 and 12 both become 12, and 15 becomes 3.
                    if (twelveHour_) hour = hour % 12 == 0 ? 12 : hour % 12;
                    out += Number(hour, run);
                    break;
                }
                case 'n':
                    out += Number(t_.minute, run);
                    break;
                case 's':
                    out += Number(t_.second, run);
                    break;
                case 'z':
                    // The run sets the least width, up to three, and cuts nothing: 7 gives "7",
                    // "07" or "007", while 123 is written whole even for "z".
                    out += fmt::format("{:0{}}", t_.millisecond, std::min<std::size_t>(run, 3));
                    break;
                case 't':
                    out += Format(run == 1 ? r_.shortTimeFormat : r_.longTimeFormat);
                    break;
                case 'a':
                    // Replaces the run by what was really taken: "am/pm" starts with a run of one
                    // but uses five characters.
                    run = AmPm(p, i, out);
                    break;
                case 'g':
                    out += r_.eraName;
                    // One or two letters give one era name, so "ggg" gives two.
                    run = std::min<std::size_t>(run, 2);
                    break;
                case '/':
                    for (std::size_t k = 0; k < run; ++k) out += r_.dateSeparator;
                    break;
                case ':':
                    for (std::size_t k = 0; k < run; ++k) out += r_.timeSeparator;
                    break;
                default:
                    out.append(p.substr(i, run));
                    break;
            }
            // Separators and quoted text leave the last letter alone, which is how the "mm" of
            // "hh:mm" still sees the "h".
            if ((letter >= 'a' && letter <= 'z')) lastLetter = letter;
            i += run;
        }
        return out;
    }

  private:
    static std::string Number(int value, std::size_t run) {
        return run >= 2 ? fmt::format("{:02}", value) : std::to_string(value);
    }

    // One or two letters give the number, three and four the day's name, five the short date and
    // six or more the long date.
    std::string Day(std::size_t run) {
        if (run <= 2) return Number(t_.day, run);
        if (run == 3) return r_.shortDayNames[t_.weekday];
        if (run == 4) return r_.longDayNames[t_.weekday];
        if (run == 5) return Format(r_.shortDateFormat);
        return Format(r_.longDateFormat);
    }

    // "y"/"yy" and "e"/"ee" give two digits ("e" alone without a leading zero); longer
    // runs the whole year. Without an alternative calendar, "e" is the ordinary year.
    std::string Year(char letter, std::size_t run) {
        if (run >= 3) return fmt::format("{:04}", t_.year);
        const int shortYear = t_.year % 100;
        return letter == 'e' && run == 1 ? std::to_string(shortYear)
                                         : fmt::format("{:02}", shortYear);
    }

    // An "a" at `at`: a marker, a day name, or itself. Returns how many characters it took.
    std::size_t AmPm(std::string_view p, std::size_t at, std::string& out) {
        const bool afternoon = t_.hour >= 12;
        if (StartsWithNoCase(p, at, "am/pm")) {
            // Copied from the pattern, so its letter case is kept: at 15 hours "AM/PM" gives "PM"
            // and "am/pm" gives "pm". Noon already counts as afternoon.
            out.append(p.substr(at + (afternoon ? 3 : 0), 2));
            twelveHour_ = true;
            return 5;
        }
        if (StartsWithNoCase(p, at, "a/p")) {
            out.append(p.substr(at + (afternoon ? 2 : 0), 1));
            twelveHour_ = true;
            return 3;
        }
        if (StartsWithNoCase(p, at, "ampm")) {
            out += afternoon ? r_.pmDesignator : r_.amDesignator;
            twelveHour_ = true;
            return 4;
        }
        // Tried before "aaa", which would match the same text and leave an "a" over.
        if (StartsWithNoCase(p, at, "aaaa")) {
            out += r_.longDayNames[t_.weekday];
            return 4;
        }
        if (StartsWithNoCase(p, at, "aaa")) {
            out += r_.shortDayNames[t_.weekday];
            return 3;
        }
        out += p[at];
        return 1;
    }

    const LocalTime& t_;
    const RegionalSettings& r_;
    // Once set it stays set, so hours later in the pattern, or in a nested one, use the 12-hour
    // clock too.
    bool twelveHour_ = false;
};

}  // namespace

LocalTime LocalTime::Now() {
    timespec now{};
    // One reading supplies both the seconds and the milliseconds, so they belong to the same
    // instant.
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm parts{};
    localtime_r(&now.tv_sec, &parts);
    // The C library counts years from 1900 and months from 0; weekdays stay as they come, with
    // Sunday as 0.
    return {parts.tm_year + 1900,
            parts.tm_mon + 1,
            parts.tm_mday,
            parts.tm_hour,
            parts.tm_min,
            parts.tm_sec,
            static_cast<int>(now.tv_nsec / 1000000),
            parts.tm_wday};
}

std::string FormatDateTime(std::string_view pattern, const LocalTime& t,
                           const RegionalSettings& regional) {
    // A new formatter for every call keeps the 12-hour choice of one pattern out of the next.
    return Formatter(t, regional).Format(pattern);
}

}  // namespace colvanta
