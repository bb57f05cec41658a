#pragma once

#include "engine/column_scan.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace colvanta {

// A column of the table as a span of display columns [start, end), 1-based.
struct ColumnSpan {
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// The spans of the columns a layout's breaks make: [1, b1), [b1, b2), ... [bn, ∞).
std::vector<ColumnSpan> SpansOfBreaks(const std::vector<std::int64_t>& breaks);
// The spans of detected columns.
std::vector<ColumnSpan> SpansOfColumns(const std::vector<FieldSpan>& columns);

// A line as page headings are compared: control characters (a form feed) left out, each
// run of digits read as one "#" (so "Page 2" is "Page 1"), trailing spaces dropped.
std::string HeadingKey(std::string_view line);
// Whether `line` has that key, without making it.
bool HasHeadingKey(std::string_view line, std::string_view key);

// Nothing but spaces and control characters.
bool IsBlankLine(std::string_view line);
// A line that rules off headings: only "-", "=", "_", "*", "+", "|" and spaces.
bool IsRuleLine(std::string_view line);

// How a line lies against the columns: its fields match them, one in each column, and
// it holds no number (the column titles), or it matches and holds a number (data).
enum class LineShape { Other, Titles, Data };

// Whether the fields of a line (in display columns: `columnText`, one byte per column,
// and the field bounds ForEachFieldBound gives) match detected columns: one field in
// each column, none reaching into another.
bool FieldsMatchColumns(std::string_view columnText, const std::vector<FieldSpan>& fields,
                        const std::vector<ColumnSpan>& columns);
// Whether a line cut at fixed columns fills each of them and no cut splits a word.
bool CutMatchesColumns(std::string_view columnText, const std::vector<ColumnSpan>& columns);

// Where a page's headings end. The heading lines of a page are its lines up to and
// including its column titles (the first line whose fields match the columns), and the
// rule lines right after them (the dashes under the titles). A page whose first
// matching line is data has no headings.
class HeadingZone {
  public:
    // At a page's first line.
    void Restart() {
        matched_ = false;
        open_ = true;
    }
    bool open() const { return open_; }
    // Whether the page's column titles were found.
    bool matched() const { return matched_; }
    // Whether `line` (of `shape`) is a heading line; the zone closes at the first line
    // after the headings.
    bool Take(std::string_view line, LineShape shape) {
        if (!open_) return false;
        if ((matched_ && !IsRuleLine(line)) || (!matched_ && shape == LineShape::Data)) {
            open_ = false;
            return false;
        }
        if (shape == LineShape::Titles) matched_ = true;
        return true;
    }

  private:
    bool matched_ = false;
    bool open_ = false;
};

// A form feed in a line: whether the line has one, and whether text follows the last one
// (then the line starts the page; otherwise the next line does).
struct FormFeedMark {
    bool present = false;
    bool textAfter = false;
};
// Looks for form feeds in `line` and, when there are any, puts the line without them
// into `buffer` and `line`.
FormFeedMark TakeFormFeeds(std::string_view& line, std::string& buffer);

// What the first page of a report says about its headings.
struct FirstPageHeadings {
    std::vector<std::string> keys;  // of its non-blank heading lines
    std::int64_t headingLines = 0;  // its first lines that are headings
    std::string firstLineKey;       // the key of its first non-blank line
    bool formFeedPages = false;     // pages begin at form feeds (the report has some)

    bool IsHeading(std::string_view line) const;
};

// Which page a line is on, line after line, as one part of a report sees it. A part
// begins at a page's first line.
class PageWalker {
  public:
    PageWalker(const FirstPageHeadings& first, bool firstPart)
        : first_(first), onFirstPage_(firstPart) {
        zone_.Restart();
    }

    enum class Role { Data, Heading, Repeated };
    // The role of the next line, its form feeds already taken out (`mark`). `shape`
    // gives its LineShape; it is asked only inside a zone.
    template <typename Shape>
    Role Next(std::string_view line, FormFeedMark mark, Shape&& shape) {
        if (StartsPage(line, mark)) {
            onFirstPage_ = false;
            zone_.Restart();
        }
        if (first_.formFeedPages && mark.present && !mark.textAfter) nextStartsPage_ = true;
        ++lineOfPart_;
        if (!zone_.open()) return Role::Data;
        if (!zone_.Take(line, shape())) return Role::Data;
        if (onFirstPage_) return Role::Heading;
        if (IsBlankLine(line) || !first_.IsHeading(line)) return Role::Data;
        return Role::Repeated;
    }

  private:
    bool StartsPage(std::string_view line, FormFeedMark mark) {
        if (first_.formFeedPages) {
            const bool starts = nextStartsPage_ || (mark.present && mark.textAfter);
            nextStartsPage_ = false;
            return starts && lineOfPart_ > 0;  // a part begins at a page start
        }
        // Without form feeds a page begins where the report's first line comes again.
        if (first_.firstLineKey.empty() || !HasHeadingKey(line, first_.firstLineKey)) return false;
        const bool again = seenFirstLine_;
        seenFirstLine_ = true;
        return again;
    }

    const FirstPageHeadings& first_;
    bool onFirstPage_;
    bool nextStartsPage_ = false;
    bool seenFirstLine_ = false;
    std::int64_t lineOfPart_ = 0;
    HeadingZone zone_;
};

}  // namespace colvanta
