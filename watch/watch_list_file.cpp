/*
 * Turns the text of the watch list file into records of seven fields and back. ReadWatchFile
 * fetches the bytes and passes them to ParseWatchFile, which splits them into lines, learns from
 * the header how many lines make a record and groups them. Damage is reported in `problem` beside
 * the records found, while `readable` is false only when the bytes could not be had. KeepAside
 * copies the bytes of a damaged file under a dated name.
 */
#include "watch/watch_list_file.h"

#include "common/date_time_format.h"
#include "common/failure.h"
#include "common/path_helpers.h"
#include "common/replacement_file.h"
#include "common/small_file.h"
#include "common/translate.h"
#include "common/whole_number.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace colvanta {
namespace {

// A list of a hundred thousand watches is a few megabytes; beyond this it is no list.
constexpr off_t kLargestListFile = 64 << 20;

// A break ends a line, so a final one adds no empty line, while text after the last break still
// counts. "a\r\n\nb" gives "a", "" and "b".
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        // CR LF is one break; taken as two it would put an empty line after each field and shift
        // the records.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

// Groups `lines` from `first` into records of `per` lines, the missing trailing fields
// empty. A last group of empty lines only (a blank line added by hand) is no record.
std::vector<WatchRecord> Group(const std::vector<std::string>& lines, std::size_t first,
                               std::size_t per, bool& incomplete) {
    std::vector<WatchRecord> records;
    incomplete = false;
    for (std::size_t start = first; start < lines.size(); start += per) {
        const std::size_t end = std::min(start + per, lines.size());
        // Only the last group can be short. With six lines per record, eight lines give one full
        // record and one with two fields set.
        if (end - start < per) {
            if (std::all_of(lines.begin() + static_cast<std::ptrdiff_t>(start), lines.end(),
                            [](const std::string& line) { return line.empty(); }))
                break;
            incomplete = true;
        }
        WatchRecord record;
        for (std::size_t i = start; i < end; ++i) record[i - start] = lines[i];
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace

WatchFileContent ParseWatchFile(std::string_view bytes) {
    WatchFileContent content;
    // Left in place, the mark would hide the header and the file would be taken for the oldest
    // layout.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    const std::vector<std::string> lines = SplitLines(bytes);
    if (lines.empty()) return content;
    // Lower case serves the comparison only; the count is cut from the line as written, after the
    // 14 or 13 characters of the prefix.
    const std::string header = LowerCaseAscii(lines[0]);
    bool incomplete = false;
    std::size_t per = 6;
    std::string countText;
    if (header.rfind("record count3=", 0) == 0) {
        countText = lines[0].substr(14);
        per = 7;
    } else if (header.rfind("record count2=", 0) == 0) {
        countText = lines[0].substr(14);
    } else if (header.rfind("record count=", 0) == 0) {
        // The older layout's records were shorter: the count says how long, when it can.
        countText = lines[0].substr(13);
        // Count 2 with ten lines after the header gives 10 / 2 = 5 lines per record. More than 6
        // is cut to 6, as this layout has no layout name. A count that is zero, no number or
        // larger than the number of lines falls back to 5.
        const std::size_t count = ParseDigits<std::size_t>(countText).value_or(0);
        per = count > 0 && (lines.size() - 1) / count > 0
                  ? std::min<std::size_t>((lines.size() - 1) / count, 6)
                  : 5;
    } else {
        content.records = Group(lines, 0, 4, incomplete);  // the oldest layout: no header
        if (incomplete) content.problem = Translate("its last watch is incomplete");
        return content;
    }
    content.records = Group(lines, 1, per, incomplete);
    // Only the first problem found is reported. A wrong count comes before an incomplete last
    // watch, since missing lines often cause both.
    const std::optional<std::size_t> count = ParseDigits<std::size_t>(countText);
    if (!count) {
        content.problem = FormatTranslated("its count \"%s\" is not a number", countText);
    } else if (*count != content.records.size()) {
        content.problem = FormatTranslated("it counts %s watches but holds %s", countText,
                                           std::to_string(content.records.size()));
    } else if (incomplete) {
        content.problem = Translate("its last watch is incomplete");
    }
    return content;
}

WatchFileContent ReadWatchFile(const std::string& path) {
    WatchFileContent content;
    std::string bytes;
    try {
        bytes = ReadSmallRegularFile(path, kLargestListFile, std::strerror(EFBIG));
    } catch (const FileUnreadable& unreadable) {
        // A missing file stays readable and empty, so a first save can create it. Any other error
        // clears `readable`, which makes SaveWatchList refuse to write.
        if (unreadable.error == ENOENT) return content;  // no list yet
        content.readable = false;
        content.problem = unreadable.reason;
        return content;
    }
    content = ParseWatchFile(bytes);
    // Set after parsing, because the assignment above replaces the whole struct. The records own
    // copies of their text, so the bytes can be moved.
    content.bytes = std::move(bytes);
    return content;
}

// One layout name anywhere gives all records a seventh line, empty where no layout is named.
// Fields must hold no line break, because records are told apart by counting lines.
std::string FormatWatchFile(const std::vector<WatchRecord>& records) {
    const bool layouts = std::any_of(records.begin(), records.end(),
                                     [](const WatchRecord& record) { return !record[6].empty(); });
    const std::size_t per = layouts ? 7 : 6;
    std::string text =
        (layouts ? "record count3=" : "record count2=") + std::to_string(records.size()) + "\r\n";
    for (const WatchRecord& record : records) {
        for (std::size_t i = 0; i < per; ++i) text += record[i] + "\r\n";
    }
    return text;
}

// Callers hold the folder lock, as a name is first tested and then created. The names tried are
// the base, then "-2" up to "-999". The date is part of the name, so equal bytes are recognised
// only among copies of the same day.
std::pair<std::string, bool> KeepAside(const std::string& path, const std::string& bytes) {
    const LocalTime now = LocalTime::Now();
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", now.year, now.month, now.day);
    const std::string base = path + ".bad-" + date;
    for (int number = 1; number < 1000; ++number) {
        const std::string aside = number == 1 ? base : base + "-" + std::to_string(number);
        struct stat st {};
        if (stat(aside.c_str(), &st) == 0) {
            // Only the bytes matter here, not whether they parse. A file that cannot be read gives
            // empty bytes, differs from the damaged ones and sends the search to the next number.
            if (ReadWatchFile(aside).bytes == bytes) return {aside, false};
            continue;
        }
        ReplacementFile file(aside);
        file.Write(bytes);
        file.Commit();
        return {aside, true};
    }
    throw Failure(FormatTranslated("Cannot create file %s", base));
}

}  // namespace colvanta
