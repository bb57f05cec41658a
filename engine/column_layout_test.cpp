/*
 * Checks how report lines are cut into fields, how the fields of the widest lines merge into
 * columns, and how fields then land in cells; line normalisation and the choice of encoding are
 * tested as well. The first half compares worked examples, using small helpers that turn spans and
 * the column-by-column table into plain strings. The second half holds slow, direct versions of
 * the scan and the placement, and runs seeded random reports through them, FieldPlacer and
 * StreamingFieldPlacer, which must agree cell for cell. Field and column positions are 1-based
 * throughout.
 */
#include "engine/column_layout.h"

#include "engine/source_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace colvanta {
namespace {

using Field = std::tuple<std::int64_t, std::int64_t, std::string>;
using Rows = std::vector<std::vector<std::string>>;

// The texts are copied because each span only views buffers that belong to the scanner, and this
// one is gone when the function returns.
std::vector<Field> Fields(std::string_view line, TextEncoding encoding = TextEncoding::SingleByte) {
    LineScanner scanner(encoding);
    std::vector<Field> fields;
    for (const FieldSpan& f : scanner.Scan(line, true)) {
        fields.emplace_back(f.StartPos, f.EndPos, std::string(f.Text));
    }
    return fields;
}

// The detected table by rows, as a reader sees it.
Rows DetectRows(std::vector<std::string> lines, TextEncoding encoding = TextEncoding::SingleByte) {
    // DetectColumns rewrites its lines with their normalised text. They come in by value here, so
    // a shared constant such as kSalesReport stays unchanged.
    const CellTable table = DetectColumns(lines, encoding);
    Rows rows(lines.size());
    // The table does not store its width; it holds columns times lines cells, so the division is
    // exact. No lines would mean dividing by zero, while blank lines give zero columns and empty
    // rows.
    const std::size_t columns = lines.empty() ? 0 : table.size() / lines.size();
    for (std::size_t r = 0; r < lines.size(); ++r) {
        for (std::size_t k = 0; k < columns; ++k) rows[r].push_back(table[k * lines.size() + r]);
    }
    return rows;
}

const std::vector<std::string> kSalesReport = {
    "        SALES REPORT",
    "Item        Qty     Price",
    "Apple        12      1.50",
    "Pear          3     12.00",
    "",
    "Total       15",
};

TEST(ScanLineColumns, FindsFieldsAfterTwoSpaces) {
    struct Case {
        const char* line;
        std::vector<Field> fields;
    };
    // A field closed by two spaces ends on the second of them: "Item" covers 1 to 4 and ends at 6.
    // One that runs to the end of the line ends on its last position, as "Price" does with 25. A
    // field that starts on the last byte ends one past it, {1, 2} for "x", so the end stays above
    // the start.
    const Case cases[] = {
        {"        SALES REPORT", {{9, 20, "SALES REPORT"}}},
        {"Item        Qty     Price", {{1, 6, "Item"}, {13, 17, "Qty"}, {21, 25, "Price"}}},
        {"Apple        12      1.50", {{1, 7, "Apple"}, {14, 17, "12"}, {22, 25, "1.50"}}},
        {"Pear          3     12.00", {{1, 6, "Pear"}, {15, 17, "3"}, {21, 25, "12.00"}}},
        {"Total       15", {{1, 7, "Total"}, {13, 14, "15"}}},
        {"   A  B", {{4, 6, "A"}, {7, 8, "B"}}},     // leading spaces make no empty column
        {"a b  c", {{1, 5, "a b"}, {6, 7, "c"}}},    // one space never splits
        {"ab  cd", {{1, 4, "ab"}, {5, 6, "cd"}}},    // a field running to the end
        {"x", {{1, 2, "x"}}},                        // a field on the last byte
        {"a\tb  \t", {{1, 5, "a\tb"}, {6, 7, ""}}},  // tabs are bytes; a lone tab is an empty field
        {"", {}},
        {"    ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Fields(c.line), c.fields) << '"' << c.line << '"';
}

TEST(DetectColumns, SalesReportExample) {
    // Only the three lines with three fields shape the columns, which become (1,7), (13,17) and
    // (21,25). The title at (9,20) starts after the first column's end and stops before the third,
    // so it falls under "Qty".
    const Rows expected = {
        {"", "SALES REPORT", ""},
        {"Item", "Qty", "Price"},
        {"Apple", "12", "1.50"},
        {"Pear", "3", "12.00"},
        {"", "", ""},
        {"Total", "15", ""},
    };
    EXPECT_EQ(DetectRows(kSalesReport), expected);
}

TEST(DetectColumns, FieldsNoColumnTookGoToTheNearestColumn) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        Rows expected;
    };
    // In the first case the columns are (1,6), (17,22) and (27,30). "Note" at (9,12) lies 3 from
    // the first and 5 from the second, so it joins "Name". In the last case "x" at (6,8) is 2 from
    // the first column and 1 from the second, whose own field "yy" lies further right, hence "x
    // yy".
    const Case cases[] = {
        {"a heading word in the gap joins the nearer column, a word right of the last column "
         "the last one",
         {"Name    Note", "aaaa            bbbb      cccc", "dddd            eeee      ffff",
          "                                Right"},
         {{"Name Note", "", ""},
          {"aaaa", "bbbb", "cccc"},
          {"dddd", "eeee", "ffff"},
          {"", "", "Right"}}},
        {"a page number right of the last column",
         {"SALES              Page 1", "Item   Qty", "Apple   12"},
         {{"SALES", "Page 1"}, {"Item", "Qty"}, {"Apple", "12"}}},
        {"two fields over one column are joined in line order",
         {"                        Page   1", "Name       City         Amount",
          "Smith      Springfield  1,200,000.00"},
         {{"", "", "Page 1"},
          {"Name", "City", "Amount"},
          {"Smith", "Springfield", "1,200,000.00"}}},
        {"a total after the label within the label's column",
         {"Description     Qty   Amount", "Widgets, large  12    1,000", "TOTAL  1E5"},
         {{"Description", "Qty", "Amount"},
          {"Widgets, large", "12", "1,000"},
          {"TOTAL 1E5", "", ""}}},
        {"equally far from two columns: the left one",  // x is 2 from each
         {"aa      bb", "     x"},
         {{"aa", "bb"}, {"x", ""}}},
        {"a leftover before the column's own field comes first",
         {"aa      bbbbbb  cc", "     x  yy"},
         {{"aa", "bbbbbb", "cc"}, {"", "x yy", ""}}},
    };
    for (const Case& c : cases) EXPECT_EQ(DetectRows(c.lines), c.expected) << c.what;
}

TEST(DetectColumns, EmptyAndSingleLineTables) {
    // Not const, since DetectColumns takes its lines by non-const reference.
    std::vector<std::string> blank = {"", "   ", ""};
    EXPECT_TRUE(DetectColumns(blank, TextEncoding::SingleByte).empty());
    EXPECT_EQ(DetectRows({"a  b  c"}), (Rows{{"a", "b", "c"}}));
}

TEST(DetectColumns, EachFieldIsPlacedOnce) {
    // The two widest lines disagree, so the merged columns (1,14) and (7,16) overlap;
    // the short line's one field overlaps both and lands only in the first.
    const std::vector<std::string> lines = {"abcdefghijkl  z", "aaaa  bbbbbbbbb", "   wide   "};
    // "wide" sits at (4,9), inside both columns. In the first line "z" at (15,16) starts beyond
    // the first column's end at 14, so it can only take the second.
    const Rows rows = DetectRows(lines);
    EXPECT_EQ(rows[2], (std::vector<std::string>{"wide", ""}));
    EXPECT_EQ(rows[0], (std::vector<std::string>{"abcdefghijkl", "z"}));
}

// The merger keeps the lowest start and highest end per column, counting only lines with the
// largest number of fields seen so far.
TEST(ColumnBoundsMerger, WidestLinesWidenEachColumn) {
    ColumnBoundsMerger merger;
    merger.AddLine({{5, 12, {}}, {20, 25, {}}});
    merger.AddLine({{1, 3, {}}});  // fewer fields: no part in the bounds
    merger.AddLine({{8, 15, {}}, {18, 24, {}}});
    using Bounds = std::vector<std::pair<std::int64_t, std::int64_t>>;
    // Reads the merger afresh on each call, so the same lambda shows the state after every later
    // AddLine and Merge.
    auto bounds = [&] {
        Bounds b;
        for (const FieldSpan& c : merger.merged().ToNodes()) b.emplace_back(c.StartPos, c.EndPos);
        return b;
    };
    EXPECT_EQ(merger.merged().size(), 2u);
    // The first column takes its start from the first line and its end from the third, giving 5
    // and 15; the second takes 18 from the third and 25 from the first.
    EXPECT_EQ(bounds(), (Bounds{{5, 15}, {18, 25}}));
    merger.AddLine({{1, 2, {}}, {4, 5, {}}, {7, 8, {}}});  // a wider line starts over
    EXPECT_EQ(bounds(), (Bounds{{1, 2}, {4, 5}, {7, 8}}));
    // Columns far apart, and a part merged in as if its lines were added here.
    ColumnBoundsMerger other;
    other.AddLine({{1, 3, {}}, {200, 210, {}}, {1000001, 1000003, {}}});
    // Both sides have three columns here, so they combine column by column instead of one
    // replacing the other: (4,5) with (200,210) gives (4,210). The result overlaps its neighbours,
    // which merged columns may do.
    merger.Merge(other);
    EXPECT_EQ(bounds(), (Bounds{{1, 3}, {4, 210}, {7, 1000003}}));
}

TEST(NormaliseLine, ReplacesFullWidthPunctuationOnCharacterBoundaries) {
    struct Case {
        TextEncoding encoding;
        std::string line;
        std::string expected;
    };
    // The literals are broken up because a hex escape in C++ takes in every hex digit that
    // follows: without the break, the B after \xA1 would become part of the escape. An ideographic
    // space turns into two spaces, while full-width punctuation turns into one byte.
    const Case cases[] = {
        {TextEncoding::Gbk,
         "A\xA1\xA1"
         "B",
         "A  B"},
        {TextEncoding::Gbk,
         "1\xA3\xAC"
         "234\xA3\xAE"
         "5",
         "1,234.5"},
        {TextEncoding::Gbk,
         "a\xA1\xA4"
         "b",
         "a.b"},
        // B0 A1 and A1 B0 are two characters: no ideographic space between them.
        {TextEncoding::Gbk, "\xB0\xA1\xA1\xB0", "\xB0\xA1\xA1\xB0"},
        // In single-byte text the pairs are letters: Latin-1 "¡¡", "£¬", "£®", "¡¤".
        {TextEncoding::SingleByte, "\xB0\xA1\xA1\xB0", "\xB0\xA1\xA1\xB0"},
        {TextEncoding::SingleByte, "\xA1\xA1\xA1\xA4 \xA3\xAC\xA3\xAE",
         "\xA1\xA1\xA1\xA4 \xA3\xAC\xA3\xAE"},
        {TextEncoding::Utf8, "A\u3000B", "A  B"},
        {TextEncoding::Utf8, "1\uFF0C234\uFF0E5\u00B76", "1,234.5.6"},
        {TextEncoding::Utf8, "caf\u00E9", "caf\u00E9"},
    };
    for (const Case& c : cases) {
        std::string buffer;
        EXPECT_EQ(NormaliseLine(c.line, c.encoding, buffer), c.expected) << c.line;
    }
}

TEST(DetectColumns, IdeographicSpaceSeparatesLikeTwoSpaces) {
    const std::vector<std::string> lines = {
        "Name\xA1\xA1"
        "Amount",
        "abcd  1\xA3\xAC"
        "234"};
    // After normalising, the first line reads "Name  Amount", so the one ideographic space is
    // enough to end a field. The comma shrinks to one byte and "1,234" stays a single field.
    const Rows expected = {{"Name", "Amount"}, {"abcd", "1,234"}};
    EXPECT_EQ(DetectRows(lines, TextEncoding::Gbk), expected);
}

TEST(DetectColumns, Utf8ReportAlignsLikeItsAsciiTwin) {
    // Each name has the display width of its ASCII twin; 東京 is two wide characters,
    // "Zoe" + U+0308 carries a zero-width combining mark.
    const std::vector<std::pair<std::string, std::string>> twins = {
        {"Muller", "Müller"}, {"Zoe", "Zoë"}, {"Toky", "東京"}, {"Noe", "Noe\u0308"}};
    const std::vector<std::string> ascii = {
        "   CUSTOMERS",
        "Name      City        Amount",
        "Muller    Toky         1,200",
        "Zoe       Noe             35",
        "Toky      Muller      12,500",
        "",
        "Total                 13,735",
    };
    auto toUtf8 = [&](std::string text) {
        for (const auto& [from, to] : twins) {
            // The search resumes after the inserted text. "Noe" is still the beginning of its own
            // replacement, so searching again from the same place would never finish.
            for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos;
                 at += to.size()) {
                text.replace(at, from.size(), to);
            }
        }
        return text;
    };
    std::vector<std::string> utf8;
    for (const std::string& line : ascii) utf8.push_back(toUtf8(line));
    // A precondition for the comparison below, which scans these lines as UTF-8.
    ASSERT_EQ(ChooseEncoding(utf8, TextEncoding::SingleByte), TextEncoding::Utf8);

    // The expected cells come from the ASCII report and are translated afterwards. They match only
    // if columns are measured by display width: 東京 takes six bytes but four columns, like "Toky".
    Rows expected = DetectRows(ascii);
    for (auto& row : expected) {
        for (auto& cell : row) cell = toUtf8(cell);
    }
    EXPECT_EQ(DetectRows(utf8, TextEncoding::Utf8), expected);
    // Pins one translated row, so that the comparison above cannot pass merely because both sides
    // were left in ASCII.
    EXPECT_EQ(expected[2], (std::vector<std::string>{"Müller", "東京", "1,200"}));
}

TEST(ChooseEncoding, InvalidUtf8FallsBackToTheLegacyEncoding) {
    // One malformed line is enough to reject UTF-8 for the whole text. The bytes C3 A9 also form a
    // valid GBK character, so UTF-8 wins when both would fit. A lone E9 starts a three-byte
    // sequence that never continues.
    EXPECT_EQ(ChooseEncoding({"plain", "caf\xC3\xA9"}, TextEncoding::Gbk), TextEncoding::Utf8);
    EXPECT_EQ(ChooseEncoding({"plain", "caf\xE9"}, TextEncoding::Gbk), TextEncoding::Gbk);
    EXPECT_EQ(ChooseEncoding({"\xC0\xAF"}, TextEncoding::SingleByte),
              TextEncoding::SingleByte);  // overlong
    EXPECT_EQ(ChooseEncoding({"\xED\xA0\x80"}, TextEncoding::SingleByte),
              TextEncoding::SingleByte);  // surrogate
}

}  // namespace
}  // namespace colvanta

namespace colvanta {
namespace {

// The placement exactly as described: for each column, the first unplaced non-empty
// field of the line that overlaps it, one comparison at a time; then each field left
// over to the nearest column (distance 0 when it overlaps, else the positions between
// them, the leftmost on a tie), the texts of a cell joined in line order.
std::vector<std::string> PlaceNaively(const std::vector<FieldSpan>& columns,
                                      const std::vector<FieldSpan>& fields) {
    std::vector<std::vector<std::size_t>> cellFields(columns.size());
    std::vector<bool> placed(fields.size(), false);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        for (std::size_t f = 0; f < fields.size(); ++f) {
            // Ends are exclusive when testing overlap: a field that starts exactly at a column's
            // end does not touch it.
            if (!placed[f] && !fields[f].Text.empty() && fields[f].StartPos < columns[c].EndPos &&
                fields[f].EndPos > columns[c].StartPos) {
                cellFields[c].push_back(f);
                placed[f] = true;
                break;
            }
        }
    }
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (placed[f] || fields[f].Text.empty()) continue;
        // Column 0 is the fallback, so a field left over needs at least one column. Callers meet
        // this by building the columns from the same lines as the fields.
        std::size_t best = 0;
        std::int64_t bestDistance = INT64_MAX;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            std::int64_t distance = 0;
            if (fields[f].EndPos <= columns[c].StartPos) {
                distance = columns[c].StartPos - fields[f].EndPos;
            } else if (fields[f].StartPos >= columns[c].EndPos) {
                distance = fields[f].StartPos - columns[c].EndPos;
            }
            // Strictly less, so on a tie the column found first, the left one, is kept.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = c;
            }
        }
        cellFields[best].push_back(f);
    }
    std::vector<std::string> row;
    for (std::vector<std::size_t>& cell : cellFields) {
        // Leftovers were appended after the column's own field even when they stand to its left,
        // so line order has to be restored.
        std::sort(cell.begin(), cell.end(), [&](std::size_t a, std::size_t b) {
            return fields[a].StartPos < fields[b].StartPos;
        });
        std::string text;
        for (const std::size_t f : cell)
            text += (text.empty() ? "" : " ") + std::string(fields[f].Text);
        row.push_back(text);
    }
    return row;
}

// Collects the cells handed on one at a time into a row, checking their order.
struct RowOfCells : CellSink {
    void WriteCell(std::size_t column, std::string_view text) override {
        // The row's size is one past the last column written, so a repeated or falling column
        // fails here.
        EXPECT_TRUE(row.size() <= column) << "columns must rise";
        // Growing the row fills skipped columns with empty strings; EndRow does the same for those
        // after the last cell.
        row.resize(column + 1);
        // Copied at once, as the text is valid only during the call.
        row[column] = std::string(text);
    }
    void EndRow(std::size_t columns) override { row.resize(columns); }
    std::vector<std::string> row;
};

// The field scan exactly as described, byte by byte with 1-based positions.
std::vector<std::pair<std::int64_t, std::int64_t>> ScanNaively(const std::string& line) {
    std::vector<std::pair<std::int64_t, std::int64_t>> fields;
    const auto len = static_cast<std::int64_t>(line.size());
    auto at = [&](std::int64_t i) { return line[static_cast<std::size_t>(i - 1)]; };
    std::int64_t i = 1;
    while (i <= len) {
        // The first field may start after any number of spaces, even none; later ones need two
        // spaces before them. The test for i >= 3 keeps at(i - 2) inside the line.
        if (at(i) != ' ' && (fields.empty() || (i >= 3 && at(i - 1) == ' ' && at(i - 2) == ' '))) {
            std::int64_t p = i + 1;
            while (p < len && !(at(p - 1) == ' ' && at(p) == ' ')) ++p;
            fields.emplace_back(i, p);
            // When p is the second of two spaces, the next field can start right after it. At the
            // end of the line this ends the loop.
            i = p + 1;
        } else {
            ++i;
        }
    }
    return fields;
}

TEST(FieldPlacer, AgreesWithTheOneByOneScanAndPlacementOnRandomReports) {
    // A fixed seed makes each run produce the same reports, so a failure can be repeated from its
    // report number.
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        // The lowest bits of such a generator repeat after very few steps, so they are dropped
        // before the remainder is taken.
        return (seed >> 8) % bound;
    };
    for (int report = 0; report < 300; ++report) {
        std::vector<std::string> lines;
        const std::uint32_t lineCount = 1 + next(12);
        for (std::uint32_t l = 0; l < lineCount; ++l) {
            std::string line;
            const std::uint32_t length = next(200);  // across 64-byte boundaries too
            // Half spaces, so that runs of one, two and more spaces all occur.
            for (std::uint32_t i = 0; i < length; ++i)
                line.push_back(next(2) ? ' ' : "xyz\t"[next(4)]);
            lines.push_back(line);
        }
        LineScanner scanner(TextEncoding::SingleByte);
        ColumnBoundsMerger merger;
        // All lines must be merged before any is placed, since a later line with more fields
        // starts the columns over.
        for (const std::string& line : lines) merger.AddLine(scanner.Scan(line, false));
        const std::vector<FieldSpan> columns = merger.merged().ToNodes();
        // The placer keeps a reference to `columns`, which therefore has to outlive it.
        FieldPlacer placer(columns);
        StreamingFieldPlacer streamingPlacer(merger.merged());
        std::vector<std::string_view> row;
        for (const std::string& line : lines) {
            const std::vector<FieldSpan> fields = scanner.Scan(line, true);
            std::vector<std::pair<std::int64_t, std::int64_t>> positions;
            for (const FieldSpan& f : fields) positions.emplace_back(f.StartPos, f.EndPos);
            ASSERT_EQ(positions, ScanNaively(line)) << "'" << line << "'";
            placer.Place(fields, row);
            // Copied into strings before the scanner prepares the line again below, because the
            // cells may view buffers that this overwrites.
            const std::vector<std::string> placed(row.begin(), row.end());
            std::string spans;
            for (const FieldSpan& c : columns)
                spans += "(" + std::to_string(c.StartPos) + "," + std::to_string(c.EndPos) + ")";
            ASSERT_EQ(placed, PlaceNaively(columns, fields))
                << "report " << report << ": '" << line << "' columns " << spans;

            // The cell-at-a-time placement of wide tables gives the same row.
            RowOfCells streamed;
            // The streaming placer draws its fields from the scanner itself, so the line must be
            // prepared first.
            scanner.Prepare(line);
            streamingPlacer.Place(scanner, streamed);
            ASSERT_EQ(streamed.row, placed) << "report " << report << ": '" << line << "'";
        }
    }
}

}  // namespace
}  // namespace colvanta
