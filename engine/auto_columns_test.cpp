// The automatic detection on small reports shaped as real programs print them: each case
// is one way a report's columns used to be misread.
#include "engine/auto_columns.h"
#include "engine/conversion_test_support.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace colvanta {
namespace {

using testing::ConvertBytes;
using testing::kUs;

// The report's rows as cells, read back from its .tab conversion (no cell holds a tab).
std::vector<std::vector<std::string>> Rows(const std::string& report) {
    const std::string tab = ConvertBytes(TableFormat::Tab, report, kUs, ColumnDetection::Auto);
    std::vector<std::vector<std::string>> rows;
    // A row begins with one empty cell, so back() is valid from the first character on, and a
    // blank line comes out as a single empty cell.
    std::vector<std::string> row(1);
    for (std::size_t i = 0; i < tab.size(); ++i) {
        // Only a CRLF pair ends a row. compare clamps its two characters to the end of the text,
        // so testing the last character is valid too. Trailing empty cells are dropped before the
        // row is stored, but an empty cell before a filled one stays: expected rows spell out
        // inner gaps and leave out blank tails.
        if (tab.compare(i, 2, "\r\n") == 0) {
            while (row.size() > 1 && row.back().empty()) row.pop_back();
            rows.push_back(row);
            row.assign(1, {});
            // Moves on to the line feed, which the loop's own increment then passes.
            ++i;
        } else if (tab[i] == '\t') {
            row.emplace_back();
        } else {
            row.back() += tab[i];
        }
    }
    return rows;
}

using Row = std::vector<std::string>;

TEST(AutoColumns, EachPatternOfRealReportsGivesThePrintedCells) {
    struct Case {
        const char* pattern;
        std::string report;
        std::vector<std::pair<std::size_t, Row>> rows;  // line index, cells
    };
    // The spacing inside these strings is the test data, so realigning a line changes its case. In
    // the balance list, for instance, "Receivables" fills display columns 9 to 19 and "256253.19"
    // fills 20 to 28: over all the lines together no blank column is left between name and
    // balance, yet the two must stay apart. In the debit and credit list no line shows both
    // amounts, so a missing debit has to appear as an empty cell before the credit.
    const Case cases[] = {
        {"one space between columns that fill their width",
         "2023-01-03 Blue Shield      assets:bank:checking   $-412.50\n"
         "2023-01-04 Acme Payroll     income:salary        $3,200.00\n"
         "2023-01-09 City Water       expenses:utilities      $-61.20\n"
         "2023-01-12 Northwind Foods  expenses:food           $-88.90\n",
         {{0, {"2023-01-03", "Blue Shield", "assets:bank:checking", "$-412.50"}},
          {1, {"2023-01-04", "Acme Payroll", "income:salary", "$3,200.00"}}}},
        {"a listing whose columns are one space apart",
         "-rw-r--r-- 1 root root    17 2023-01-01 08:00 Q1 report.xlsx\n"
         "-rw-r--r-- 1 anna staff 2048 2023-02-11 09:30 notes.txt\n"
         "drwxr-xr-x 2 root root  4096 2023-03-05 10:15 archive\n",
         {{0, {"-rw-r--r--", "1", "root", "root", "17", "2023-01-01", "08:00", "Q1 report.xlsx"}},
          {1, {"-rw-r--r--", "1", "anna", "staff", "2048", "2023-02-11", "09:30", "notes.txt"}}}},
        {"a number wider than its column stays in its cell",
         "Account  Name         Balance\n"
         "1000     Cash         1234.50\n"
         "1200     Receivables   304.00\n"
         "1300     Stock      256253.19\n"
         "2000     Payables     -812.75\n"
         "3000     Equity       4000.00\n",
         {{3, {"1300", "Stock", "256253.19"}}, {4, {"2000", "Payables", "-812.75"}}}},
        {"debit and credit are never filled on one line",
         "Date        Text          Debit     Credit\n"
         "02.01.2026  Rent        1,200.00\n"
         "05.01.2026  Refund                  42.10\n"
         "07.01.2026  Paper          15.00\n"
         "09.01.2026  Interest                 3.20\n",
         {{1, {"02.01.2026", "Rent", "1,200.00"}}, {2, {"05.01.2026", "Refund", "", "42.10"}}}},
        {"headings wider than their numbers",
         "12:00:01 AM kbmemfree   kbavail kbmemused  %memused\n"
         "12:10:01 AM    183548    725012    611244     62.07\n"
         "12:20:01 AM    183012    724800    611780     62.12\n"
         "12:30:01 AM    182990    724611    611802     62.13\n",
         {{0, {"12:00:01", "AM", "kbmemfree", "kbavail", "kbmemused", "%memused"}},
          {1, {"12:10:01", "AM", "183548", "725012", "611244", "62.07"}}}},
        {"a bordered table gives its cells without bars",
         "+-------------+-------+\n"
         "| Name        | Total |\n"
         "+-------------+-------+\n"
         "| Müller GmbH |  12.5 |\n"
         "| Zeta AG     |     3 |\n"
         "+-------------+-------+\n",
         {{1, {"Name", "Total"}}, {3, {"Müller GmbH", "12.5"}}, {4, {"Zeta AG", "3"}}}},
        {"a cell that fills its bordered column stays apart from the next",
         "|Name|Qty|\n"
         "|----|---|\n"
         "|Anna|  1|\n"
         "|Bert| 22|\n",
         {{0, {"Name", "Qty"}}, {2, {"Anna", "1"}}, {3, {"Bert", "22"}}}},
        {"a table drawn with box lines",
         "┌──────┬─────┐\n"
         "│ Item │ Qty │\n"
         "├──────┼─────┤\n"
         "│ Tea  │   4 │\n"
         "│ Milk │  12 │\n"
         "└──────┴─────┘\n",
         {{1, {"Item", "Qty"}}, {3, {"Tea", "4"}}, {4, {"Milk", "12"}}}},
        {"a title stays one cell",
         "            SALES REPORT\n"
         "Item        Qty     Price\n"
         "Apple        12      1.50\n"
         "Pear          3     12.00\n"
         "Plum         40      0.75\n",
         {{0, {"", "SALES REPORT"}}, {2, {"Apple", "12", "1.50"}}}},
    };
    for (const Case& c : cases) {
        const auto rows = Rows(c.report);
        for (const auto& [line, cells] : c.rows) {
            // ASSERT leaves the whole test here, since rows[line] below would read past the end; a
            // plain mismatch of cells is reported and the remaining cases still run.
            ASSERT_LT(line, rows.size()) << c.pattern;
            // Works on a copy because leading cells may be erased. They are erased only when the
            // expected row starts with text; the title case expects an empty first cell, so its
            // indentation is compared as it stands.
            Row got = rows[line];
            while (!got.empty() && got.front().empty() && !cells.empty() && !cells.front().empty())
                got.erase(got.begin());  // a border's empty first column
            EXPECT_EQ(got, cells) << c.pattern << ", line " << line;
        }
    }
}

TEST(AutoColumns, FieldsThatDoNotLineUpArePartedByTheirSpaces) {
    // A list typed by hand: two spaces between fields, no column lined up.
    std::string report;
    const char* const names[][2] = {{"Anna", "Berlin"},
                                    {"Bob", "Rome"},
                                    {"Christiane", "Oslo"},
                                    {"Dan", "Lisbon"},
                                    {"Eve", "Vienna"}};
    for (int i = 0; i < 15; ++i)
        report += std::string(names[i % 5][0]) + "  " + names[i % 5][1] + "  " +
                  std::to_string(i * 7) + "\n";
    const auto rows = Rows(report);
    EXPECT_EQ(rows[0], (Row{"Anna", "Berlin", "0"}));
    EXPECT_EQ(rows[2], (Row{"Christiane", "Oslo", "14"}));
    // Comparing the complete outputs shows that all fifteen lines are read as the classic way
    // reads them, beyond the two rows checked above.
    EXPECT_EQ(ConvertBytes(TableFormat::Tab, report, kUs, ColumnDetection::Auto),
              ConvertBytes(TableFormat::Tab, report, kUs, ColumnDetection::Classic));
}

TEST(AutoColumns, ReportsItCannotCountAreReadTheClassicWay) {
    // Lines of hundreds of different shapes make a text, not a table.
    AutoColumnCounter counter;
    LineScanner scanner(TextEncoding::Utf8);
    // Each line has `fields` fields and fields + extra words, so no two share a shape, and the
    // largest, 16 fields and 35 words, stays below the counter's last buckets, where different
    // shapes would fall together. Twelve field counts give 12 * 20 = 240 shapes and the thirteenth
    // brings 260, past the bound of 256. The outer loop stops once the counter has given up.
    for (int fields = 1; fields <= 16 && !counter.gaveUp(); ++fields) {
        for (int extra = 0; extra < 20; ++extra) {
            std::string line = "w";
            for (int w = 0; w < extra; ++w) line += " x";
            for (int f = 1; f < fields; ++f) line += "  w";
            // The scanner is reused, and each line has to be prepared before AddLine, which counts
            // whatever the scanner holds at that moment.
            scanner.PrepareColumns(line);
            counter.AddLine(scanner);
        }
    }
    EXPECT_TRUE(counter.gaveUp());
    // A line wider than the counts reach: the whole report is read the classic way.
    std::string wide = "a b  c\nd e  f\n";
    // The pieces add up to 40 + 450 + 5400 + 3500 = 9390 characters, well over
    // kAutoDetectionWidestLine. The two short lines before them show that one such line decides
    // for the whole report.
    for (int i = 0; i < 1500; ++i) wide += "g" + std::to_string(i) + "  ";
    wide += "\n";
    EXPECT_EQ(ConvertBytes(TableFormat::Tab, wide, kUs, ColumnDetection::Auto),
              ConvertBytes(TableFormat::Tab, wide, kUs, ColumnDetection::Classic));
}

TEST(AutoColumns, AFewStrayLinesCannotMoveTheColumnsOfManyTableLines) {
    std::string report = "A title long enough to run over every column of the table below it\n";
    // Every table line is 15 columns wide with its gaps at display columns 5 and 9, and the title
    // has letters at both. The lines have three words, so table lines are those with two to six;
    // the title has 14 and the note 13, which keeps both out.
    for (int i = 0; i < 1000; ++i) {
        report += "item" + std::to_string(i % 10) + " " + std::to_string(100 + i % 900) + " " +
                  (i % 2 ? "north" : "south") + "\n";
    }
    report += "Note: totals are in thousands, rounded, and exclude the returns of the year\n";
    const auto rows = Rows(report);
    // The title is row 0, so row n comes from i = n - 1: row 1000 has i = 999, giving "item9", 100
    // + 999 % 900 = 199 and, as i is odd, "north".
    EXPECT_EQ(rows[1], (Row{"item0", "100", "south"}));
    EXPECT_EQ(rows[1000], (Row{"item9", "199", "north"}));
    EXPECT_EQ(rows[500], (Row{"item9", "599", "north"}));
    EXPECT_EQ(rows[0].size(), 1u);  // the title whole, in the first column
}

// Every character of a line but spaces (and the bars of a table's borders) lands in exactly
// one cell, in order.
TEST(AutoColumns, NoCharacterIsLostOrRepeated) {
    // In the first report the text of account 8400 runs on into the debit column: its "17" stands
    // at display columns 22 and 23, inside the 17 to 24 that "1.200,00" takes.
    const std::string reports[] = {
        "Kto  Name            Soll       Haben\n"
        "4000 Büromiete   1.200,00\n"
        "8400 Gutschrift Kunde 17      315,50\n"
        "  Summe          1.200,00     315,50  (geprüft)\n",
        // A "+" where another line has a border bar is content, not a border.
        "a  +x|y  1\n"
        "b  +z|w  2\n"
        "c  +q+r|t  3\n",
    };
    for (const std::string& report : reports) {
        const auto rows = Rows(report);
        std::size_t at = 0;
        for (std::size_t line = 0; line < rows.size(); ++line) {
            // Walks the report in step with its rows, one line to a row; each report must end in a
            // newline for its last line to be found.
            const std::size_t end = report.find('\n', at);
            std::string expected;
            // Spaces are left out on both sides because padding need not survive, and bars because
            // a border is no cell content. A "+" is kept, so losing one as a border fails: "a
            // +x|y  1" must give "a+xy1".
            for (const char c : report.substr(at, end - at))
                if (c != ' ' && c != '|') expected += c;
            std::string cells;
            // Joining the cells from left to right makes a swapped or repeated piece show up as
            // well as a lost one.
            for (const std::string& cell : rows[line])
                for (const char c : cell)
                    if (c != ' ' && c != '|') cells += c;
            EXPECT_EQ(cells, expected) << "line " << line << " of\n" << report;
            at = end + 1;
        }
    }
}

TEST(AutoColumns, ABorderNeverCutsADoubleByteCharacter) {
    // In GBK text a character's second byte may be "|": here 0x81 0x7C stands where the
    // other lines have a border, and stays whole.
    RegionalSettings gbk = kUs;
    gbk.legacyEncoding = TextEncoding::Gbk;
    // The bars of the other lines stand at columns 0, 4 and 8, and the byte 0x7C also falls at 4.
    // The space after \x7C matters to the compiler too: a hex escape takes in every hex digit that
    // follows, so a 3 directly behind it would become part of it.
    const std::string report =
        "| a | 1 |\r\n"
        "| b | 2 |\r\n"
        "| x\x81\x7C 3 |\r\n"
        "| c | 4 |\r\n";
    const std::string tab = ConvertBytes(TableFormat::Tab, report, gbk, ColumnDetection::Auto);
    // The three bytes must follow one another in the output; a cut at column 4 would separate or
    // drop the second byte of the character.
    EXPECT_NE(tab.find("x\x81\x7C"), std::string::npos) << tab;
}

}  // namespace
}  // namespace colvanta
