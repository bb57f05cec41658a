/*
 * Turns report lines into keys that stay the same from page to page, and tests how a line lies
 * against the table's columns. MakeKey builds a key, HeadingKey and IsHeading use it, and
 * HasHeadingKey walks a line by the same rules without building one, so a change to either walk
 * must be made in both. Column spans are 1-based and half-open while the text is indexed from 0,
 * which is why the two column tests subtract 1 before indexing. The only state kept between calls
 * is a scratch key per thread.
 */
#include "engine/page_headings.h"

#include "engine/csv_quote.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace colvanta {
namespace {

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Appends the key of `line` to `key`.
void MakeKey(std::string_view line, std::string& key) {
    bool space = false;  // a run of spaces waits to be written as one
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        // Dropped without touching `space`, so a control character between two words neither adds
        // a space nor cancels a waiting one.
        if (IsControl(c)) {
            ++i;
            continue;
        }
        if (c == ' ') {
            // Leading spaces are lost because the key is still empty, and trailing ones because
            // nothing follows to write them: "  Page  12 " gives "Page #". This needs `key` to be
            // empty when the call starts.
            space = !key.empty();
            ++i;
            continue;
        }
        if (space) key += ' ';
        space = false;
        if (IsDigit(c)) {
            while (i < line.size() && IsDigit(line[i])) ++i;
            key += '#';
        } else {
            key += c;
            ++i;
        }
    }
}

}  // namespace

// Breaks {10, 20} give [1, 10), [10, 20) and [20, max). With no breaks, one span covers the whole
// line.
std::vector<ColumnSpan> SpansOfBreaks(const std::vector<std::int64_t>& breaks) {
    std::vector<ColumnSpan> spans;
    std::int64_t start = 1;
    for (const std::int64_t next : breaks) {
        spans.push_back({start, next});
        start = next;
    }
    spans.push_back({start, std::numeric_limits<std::int64_t>::max()});
    return spans;
}

std::vector<ColumnSpan> SpansOfColumns(const std::vector<FieldSpan>& columns) {
    std::vector<ColumnSpan> spans;
    spans.reserve(columns.size());
    // A column's EndPos may be the last column of a line's last field: it is inside.
    for (const FieldSpan& column : columns) spans.push_back({column.StartPos, column.EndPos + 1});
    return spans;
}

std::string HeadingKey(std::string_view line) {
    std::string key;
    MakeKey(line, key);
    return key;
}

bool HasHeadingKey(std::string_view line, std::string_view key) {
    // MakeKey, compared as it goes: most lines differ at their first character.
    std::size_t k = 0;
    bool space = false;
    auto next = [&](char c) { return k < key.size() && key[k++] == c; };
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (IsControl(c) || c == ' ') {
            // `k > 0` stands for MakeKey's test that the key is not empty: something has already
            // been matched.
            space = space || (c == ' ' && k > 0);
            ++i;
            continue;
        }
        if (space && !next(' ')) return false;
        space = false;
        if (IsDigit(c)) {
            while (i < line.size() && IsDigit(line[i])) ++i;
            if (!next('#')) return false;
        } else {
            if (!next(c)) return false;
            ++i;
        }
    }
    // A line that ends early matches only part of the key: "Page" does not have the key "Page #".
    return k == key.size();
}

bool IsBlankLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || IsControl(c); });
}

bool IsRuleLine(std::string_view line) {
    bool rule = false;
    for (const char c : line) {
        if (c == '-' || c == '=' || c == '_' || c == '*') {
            rule = true;
        } else if (c != '+' && c != '|' && c != ' ' && !IsControl(c)) {
            return false;
        }
    }
    // At least one drawing character is needed, so a blank line or one of bars and pluses alone is
    // not a rule.
    return rule;
}

bool FieldsMatchColumns(std::string_view columnText, const std::vector<FieldSpan>& fields,
                        const std::vector<ColumnSpan>& columns) {
    if (fields.size() != columns.size()) return false;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const FieldSpan& field = fields[k];
        // The field's text ends at its last non-space column.
        auto end = std::min<std::int64_t>(field.EndPos, std::ssize(columnText));
        while (end >= field.StartPos && columnText[static_cast<std::size_t>(end - 1)] == ' ') --end;
        // `end` is a 1-based inclusive column and the span's end is exclusive: in the span [5, 9),
        // text ending at column 8 fits and text ending at column 9 does not.
        if (field.StartPos < columns[k].start || end >= columns[k].end) return false;
    }
    return true;
}

bool CutMatchesColumns(std::string_view columnText, const std::vector<ColumnSpan>& columns) {
    const auto length = std::ssize(columnText);
    for (const ColumnSpan& column : columns) {
        // A line too short to reach a column cannot fill it; returning here also keeps `first`
        // inside the text for the lines below.
        if (column.start > length) return false;
        const auto first = static_cast<std::size_t>(column.start - 1);
        // For the span [5, 9) this takes indexes 4 to 7. The minimum also cuts the open end of the
        // last span to the line's length.
        const auto last = static_cast<std::size_t>(std::min(column.end - 1, length));
        if (columnText.substr(first, last - first).find_first_not_of(' ') == std::string_view::npos)
            return false;
        // A word the cut splits: no space on either side of it.
        if (first > 0 && columnText[first - 1] != ' ' && columnText[first] != ' ') return false;
    }
    return true;
}

// When a form feed is found, `line` becomes a view into `buffer`, so it lasts only until the
// buffer changes. The line passed in must not lie in `buffer` already, as that is cleared before
// the line is copied.
FormFeedMark TakeFormFeeds(std::string_view& line, std::string& buffer) {
    const void* first = std::memchr(line.data(), '\f', line.size());
    if (!first) return {};
    FormFeedMark mark;
    mark.present = true;
    const std::size_t last = line.rfind('\f');
    mark.textAfter = !IsBlankLine(line.substr(last + 1));
    buffer.clear();
    for (const char c : line) {
        if (c != '\f') buffer += c;
    }
    const std::size_t size = buffer.size();
    buffer.append(kCellSlack, '\0');  // as a reader's line has
    line = std::string_view(buffer.data(), size);
    return mark;
}

bool FirstPageHeadings::IsHeading(std::string_view line) const {
    if (keys.empty()) return false;
    // Keeps its capacity between calls, so testing many lines does not allocate a key for each.
    thread_local std::string key;
    key.clear();
    MakeKey(line, key);
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace colvanta
