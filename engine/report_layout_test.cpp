// Report layouts: how their files are read, and what they change in a conversion.
#include "engine/report_layout.h"

#include "common/failure.h"
#include "engine/cell_number.h"
#include "engine/conversion_test_support.h"
#include "engine/page_headings.h"
#include "engine/prn_table.h"
#include "testing/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace colvanta {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::kUs;
using testing::TempFolder;
using testing::WriteFileBytes;

// `report` as CSV under the layout of `layoutText`.
std::string CsvWithLayout(const std::string& layoutText, std::string_view report,
                          std::string* cellProblems = nullptr,
                          const RegionalSettings& regional = kUs) {
    // The layout is a local that the LayoutUse points to, so it has to stay alive until the
    // conversion has ended.
    const ReportLayout layout = ParseReportLayout(layoutText, "layouts/test.ini");
    LayoutUse use{&layout};
    // This is the conversion's own choice of detection. The expected tables of layouts without
    // breaks rest on it, so changing it here can move their columns.
    use.detection = ColumnDetection::Classic;
    MemorySource input(report);
    StringSink output;
    ConvertPrnStream(TableFormat::Csv, input, output, regional, 1 << 20, &use);
    // The conversion reports its odd cells through the LayoutUse, so they are copied out only
    // after it has run.
    if (cellProblems) *cellProblems = use.cellProblems;
    return output.bytes();
}

// One text gathers the forms a hand-written layout may take: spaces after the commas of a list,
// comments behind values, a quoted value, a section name in lower case and a key nobody knows,
// which must not make the parser fail.
TEST(ReportLayoutFile, ReadsEveryKeyWithCommentsAfterValues) {
    const ReportLayout layout = ParseReportLayout(
        "[Layout]\n"
        "Mask=GL*.prn;ledger_*.txt   ; reports whose file name matches\n"
        "Breaks=12, 24,40,55          ; display columns\n"
        "SkipLines=2\n"
        "RepeatedHeadings=Drop\n"
        "PageBreak=none\n"
        "Unknown=ignored\n"
        "[Numbers]\n"
        "Decimal=,\n"
        "Thousands=\".\"\n"
        "Currency=€\n"
        "AccountingNegatives=yes\n"
        "[Column1]\n"
        "Type=text\n"
        "[column3]\n"
        "Type=date\n"
        "DateOrder=DMY ; day first\n"
        "[Column5]\n"
        "Type=skip\n",
        "/cfg/layouts/GL.ini");
    // The name comes from the path argument, not from the text: the folder and ".ini" are taken
    // off "/cfg/layouts/GL.ini".
    EXPECT_EQ(layout.name, "GL");
    EXPECT_THAT(layout.masks, ElementsAre("GL*.prn", "ledger_*.txt"));
    EXPECT_THAT(layout.breaks, ElementsAre(12, 24, 40, 55));
    EXPECT_EQ(layout.skipLines, 2);
    EXPECT_TRUE(layout.dropRepeatedHeadings);
    EXPECT_FALSE(layout.formFeedPages);
    ASSERT_TRUE(layout.numbers);
    EXPECT_EQ(layout.numbers->decimalSeparator, ",");
    // The quotes around the value are syntax and do not become part of the separator.
    EXPECT_EQ(layout.numbers->thousandsSeparator, ".");
    EXPECT_EQ(layout.numbers->currencySymbol, "€");
    EXPECT_TRUE(layout.numbers->accountingNegatives);
    EXPECT_EQ(layout.RuleOf(1).type, ColumnType::Text);
    // Column 2 has no section, so RuleOf must answer with the default rule instead of failing or
    // giving a neighbour's.
    EXPECT_EQ(layout.RuleOf(2).type, ColumnType::Auto);
    EXPECT_EQ(layout.RuleOf(3).type, ColumnType::Date);
    EXPECT_EQ(layout.RuleOf(3).dateOrder, DateOrder::DMY);
    EXPECT_EQ(layout.RuleOf(5).type, ColumnType::Skip);

    // An empty text is a valid layout that holds the defaults. Number syntax stays unset rather
    // than being an empty NumberSyntax, so the regional one remains in force.
    const ReportLayout empty = ParseReportLayout("", "x/plain.ini");
    EXPECT_TRUE(empty.breaks.empty());
    EXPECT_FALSE(empty.dropRepeatedHeadings);
    EXPECT_TRUE(empty.formFeedPages);
    EXPECT_FALSE(empty.numbers);
}

// The writer and the parser are checked against each other: whatever FormatReportLayout writes
// must parse to an equal layout. The comparison covers every member, so a new field that only one
// of the two knows fails here as soon as a layout below sets it.
TEST(ReportLayoutFile, AWrittenLayoutReadsBackAsItWas) {
    ReportLayout full;
    full.masks = {"GL*.prn", "ledger_*.txt"};
    full.breaks = {12, 24, 40};
    full.skipLines = 3;
    full.encoding = "CP850";
    full.dropRepeatedHeadings = true;
    full.formFeedPages = false;
    // A separator that is a single space, and a symbol with spaces around it, are lost if the
    // writer leaves them bare and the parser trims its values.
    full.numbers = NumberSyntax{",", " ", " € ", true};
    full.columns[1] = {ColumnType::Date, DateOrder::DMY};
    full.columns[2] = {ColumnType::Text, DateOrder::Regional};
    full.columns[4] = {ColumnType::Skip, DateOrder::Regional};
    // Here some keys are given and others are not. An unset key must read back as unset, and
    // accountingNegatives set to false must not turn into unset, since a given value decides and
    // an unset one does not.
    ReportLayout partial;
    partial.numbers = NumberSyntax{std::nullopt, "'", std::nullopt, false};
    partial.columns[3] = {ColumnType::Date, DateOrder::Regional};
    for (const ReportLayout& layout : {full, partial, ReportLayout{}}) {
        ReportLayout read = ParseReportLayout(FormatReportLayout(layout), "x.ini");
        // The parser takes name and path from its second argument, "x.ini", and the written text
        // does not carry them, so both are cleared before comparing.
        read.name.clear();
        read.path.clear();
        EXPECT_EQ(read, layout) << FormatReportLayout(layout);
    }
}

// Each case pairs a layout text with pieces that must all occur in the failure's message: the
// section, the key with its value and, where it helps, the values that are allowed. The last case
// needs two keys together: two breaks make three columns, so a rule for column 4 can never apply.
TEST(ReportLayoutFile, ABrokenLayoutNamesItsFileAndKey) {
    struct Case {
        const char* text;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"[Layout]\nBreaks=12,x\n", {"[Layout] Breaks=12,x", "\"x\""}},
        {"[Layout]\nBreaks=24,12\n", {"[Layout] Breaks=24,12", "rise"}},
        {"[Layout]\nBreaks=1,5\n", {"[Layout] Breaks=1,5", "\"1\""}},
        {"[Layout]\nBreaks=5,,9\n", {"[Layout] Breaks="}},
        {"[Layout]\nSkipLines=-1\n", {"[Layout] SkipLines=-1"}},
        {"[Layout]\nSkipLines=two\n", {"[Layout] SkipLines=two"}},
        {"[Layout]\nEncoding=NO-SUCH-CODEPAGE\n",
         {"[Layout] Encoding=NO-SUCH-CODEPAGE", "iconv -l"}},
        // Values no report needs, refused before they make a table that cannot be held.
        {"[Layout]\nBreaks=9000000000000000000\n",
         {"[Layout] Breaks=9000000000000000000", "from 2 to 1000000"}},
        {"[Layout]\nBreaks=5,1000001\n", {"\"1000001\""}},
        {"[Layout]\nSkipLines=100000001\n", {"[Layout] SkipLines=100000001", "to 100000000"}},
        {nullptr, {"[Layout] Breaks=2,3,", "more than 16384 breaks"}},
        {"[Layout]\nRepeatedHeadings=maybe\n", {"[Layout] RepeatedHeadings=maybe", "keep | drop"}},
        {"[Layout]\nPageBreak=yes\n", {"[Layout] PageBreak=yes", "formfeed | none"}},
        {"[Numbers]\nDecimal=\n", {"[Numbers] Decimal="}},
        {"[Numbers]\nDecimal=,\nThousands=,\n", {"[Numbers] Thousands=,"}},
        {"[Numbers]\nDecimal=1\n", {"[Numbers] Decimal=1"}},
        {"[Numbers]\nAccountingNegatives=perhaps\n", {"[Numbers] AccountingNegatives=perhaps"}},
        {"[Column0]\nType=text\n", {"[Column0]"}},
        {"[ColumnX]\nType=text\n", {"[ColumnX]"}},
        {"[Column2]\nType=money\n", {"[Column2] Type=money", "auto | text | number | date | skip"}},
        {"[Column2]\nType=text\nDateOrder=DMY\n", {"[Column2] DateOrder=DMY", "Type=date"}},
        {"[Column2]\nType=date\nDateOrder=DYM\n", {"[Column2] DateOrder=DYM"}},
        {"[Layout]\nBreaks=10,20\n[Column4]\nType=text\n", {"[Column4]", "3 columns"}},
    };
    // This builds the text for the case whose text is null. The breaks run from 2 to 16386, which
    // is 16385 of them, one more than allowed. They rise and lie within the permitted range, so
    // their number is the only thing left to refuse.
    std::string tooManyBreaks = "[Layout]\nBreaks=2";
    for (int column = 3; column <= 16386; ++column) tooManyBreaks += "," + std::to_string(column);
    for (const Case& c : cases) {
        const std::string text = c.text ? c.text : tooManyBreaks + "\n";
        try {
            ParseReportLayout(text, "/cfg/layouts/broken.ini");
            // Reached only when the parser did not throw. The text is cut to 80 characters because
            // the one with too many breaks would flood the log.
            ADD_FAILURE() << "accepted: " << text.substr(0, 80);
        } catch (const Failure& failure) {
            const std::string message = failure.what();
            EXPECT_THAT(message, HasSubstr("/cfg/layouts/broken.ini")) << text.substr(0, 80);
            for (const std::string& part : c.said)
                EXPECT_THAT(message, HasSubstr(part)) << text.substr(0, 80);
        }
    }
}

TEST(ReportLayoutFile, AFileThatCannotBeReadIsNamed) {
    const TempFolder folder;
    const std::string aFolder = folder.path() + "/folder.ini";
    // An assertion, because without the folder this path would merely be a second file that does
    // not exist. A folder is a case of its own: on Linux it can be opened for reading, and only
    // the read itself fails.
    ASSERT_EQ(mkdir(aFolder.c_str(), 0700), 0);
    for (const std::string& path : {folder.path() + "/missing.ini", aFolder}) {
        try {
            ReadReportLayout(path);
            ADD_FAILURE() << path;
        } catch (const Failure& failure) {
            EXPECT_THAT(failure.what(), HasSubstr(path));
        }
    }
}

// Each case is one layout, one report and the exact CSV expected. With Breaks=6,10 the line
// "abcdefghijklmnop" gives columns 1-5, 6-9 and the rest: abcde, fghi, jklmnop. With Breaks=4, 京
// in "東京x" takes display columns 3 and 4; it starts before the break, so it stays in the first
// cell and x opens the second. In the date case 1/2/26 is day first and becomes 2026-02-01, while
// 31.02.2026 is no day of the calendar and keeps its text.
TEST(LayoutConversion, EachRuleGivesItsTable) {
    struct Case {
        const char* name;
        std::string layout;
        std::string report;
        std::string csv;
    };
    const Case cases[] = {
        {"an empty layout changes nothing", "", "Item   Qty\r\nApple  12\r\n",
         "Item,Qty\r\nApple,12\r\n"},
        {"breaks cut every line, touching fields too, and keep what lies outside them",
         "[Layout]\nBreaks=6,10\n", "CODE DESCAMT\r\nAB12 box 12.5\r\n  x\r\nabcdefghijklmnop\r\n",
         "CODE,DESC,AMT\r\nAB12,box,12.5\r\nx,,\r\nabcde,fghi,jklmnop\r\n"},
        {"breaks count display columns, and a wide character stays whole where it starts",
         "[Layout]\nBreaks=4\n", "東京x\r\nab東京\r\n", "東京,x\r\nab東,京\r\n"},
        {"a named code page is read as such: CP850's o umlaut is one character",
         "[Layout]\nEncoding=CP850\n", "Ort       Betrag\r\nK\x94ln     12\r\nM\x81nchen   7\r\n",
         "Ort,Betrag\r\nK\xC3\xB6ln,12\r\nM\xC3\xBCnchen,7\r\n"},
        {"skipped lines are left out before anything else", "[Layout]\nSkipLines=2\n",
         "REPORT OF 2026\r\nsecond title line\r\nItem   Qty\r\nApple  12\r\n",
         "Item,Qty\r\nApple,12\r\n"},
        {"a skipped column leaves the table", "[Layout]\nBreaks=6,12\n[Column2]\nType=skip\n",
         "Code Name  Qty\r\nA1   apple 3\r\n", "Code,Qty\r\nA1,3\r\n"},
        {"date columns become ISO dates in their order; other cells stay as they are",
         "[Layout]\nBreaks=12\n[Column1]\nType=date\nDateOrder=DMY\n",
         "Date       Amount\r\n24.12.2026 5\r\n1/2/26     6\r\n31.02.2026 7\r\nsoon       8\r\n",
         "Date,Amount\r\n2026-12-24,5\r\n2026-02-01,6\r\n31.02.2026,7\r\nsoon,8\r\n"},
        {"month first and year first",
         "[Layout]\nBreaks=12\n[Column1]\nType=date\nDateOrder=MDY\n[Column2]\nType=date\n"
         "DateOrder=YMD\n",
         "When       Since\r\n12/24/2026 2026/1/5\r\n", "When,Since\r\n2026-12-24,2026-01-05\r\n"},
        {"form feeds are page breaks, not characters", "[Layout]\nPageBreak=formfeed\n",
         "A    B\r\n1    2\r\n\fA    B\r\n3    4\r\n\f\r\n", "A,B\r\n1,2\r\nA,B\r\n3,4\r\n,\r\n"},
        {"with PageBreak=none a form feed stays a character, as without a layout",
         "[Layout]\nPageBreak=none\n", "A    B\r\n\fA    B\r\n", "A,B\r\nA,B\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CsvWithLayout(c.layout, c.report), c.csv) << c.name;
    }
}

// A ledger line: date, account, description and a right-aligned amount, in the columns
// 1-10, 13-16, 19-35 and 38-46.
std::string LedgerLine(const std::string& date, const std::string& account,
                       const std::string& description, const std::string& amount) {
    // The larger of the two sizes is used because resize would otherwise cut a text longer than
    // its field; such a text pushes the later fields to the right instead.
    auto pad = [](std::string text, std::size_t width) {
        text.resize(std::max(text.size(), width), ' ');
        return text;
    };
    // The first three fields take 12, 6 and 19 characters, so the amount field begins at column 38
    // and ends at 46. An amount may have at most nine characters, because the subtraction is
    // unsigned; "42.10" gets four spaces in front.
    return pad(date, 12) + pad(account, 6) + pad(description, 19) +
           std::string(9 - amount.size(), ' ') + amount + "\r\n";
}

// Three pages, each with the title (its page number changing), a blank line, the
// column titles and their rule; the last ends with a total.
std::string ThreePageLedger(const std::string& beforePage) {
    // One entry for each page, found by page - 1 below. The line of nine dashes fills the amount
    // field and has nothing in the other columns, as has the total apart from its label.
    const std::string rows[] = {LedgerLine("2026-01-02", "4000", "Office rent", "1,200.00") +
                                    LedgerLine("2026-01-05", "4100", "Paper", "42.10"),
                                LedgerLine("2026-01-09", "4000", "Cleaning", "310.00"),
                                LedgerLine("2026-01-12", "4200", "Travel", "820.40") +
                                    LedgerLine("", "", "", "---------") +
                                    LedgerLine("", "", "Total", "2,372.50")};
    std::string report;
    for (int page = 1; page <= 3; ++page) {
        // The separator goes between pages only, never before the first. An empty one gives a
        // report whose pages can be told apart by nothing but the title coming again.
        if (page > 1) report += beforePage;
        // Eight characters and 29 spaces make 37, so the page number starts at column 38, where
        // the amounts start. That is why the title's row reads "ACME LTD,,,Page 1" in the expected
        // tables.
        report += "ACME LTD" + std::string(29, ' ') + "Page " + std::to_string(page) + "\r\n";
        report += "\r\n";
        report += LedgerLine("Date", "Acct", "Description", "Amount");
        report += LedgerLine("----------", "----", "-----------------", "---------");
        report += rows[page - 1];
    }
    return report;
}

TEST(LayoutConversion, SkippedLinesEndWhereTheReaderEndsThem) {
    // A CR LF split between two reads, a lone CR and a lone LF.
    const std::string longLine(65535, 'x');
    // The 65535 letters put the CR in the last byte of the first 64 KiB and the LF in the first
    // byte after it. Were that LF taken for another line end, an empty row would come before
    // "A,1".
    EXPECT_EQ(CsvWithLayout("[Layout]\nSkipLines=1\n", longLine + "\r\nA   1\r\n"), "A,1\r\n");
    // The lone CR ends the first line and the lone LF the second, so skipping two lines leaves
    // just the row.
    EXPECT_EQ(CsvWithLayout("[Layout]\nSkipLines=2\n", "t\rs\nA   1\r\n"), "A,1\r\n");
    // A CR LF counts as one line end: only "t" is skipped, and the empty line after it stays as an
    // empty row.
    EXPECT_EQ(CsvWithLayout("[Layout]\nSkipLines=1\n", "t\r\n\r\nA   1\r\n"), ",\r\nA,1\r\n");
}

TEST(LayoutConversion, BreaksNeverSplitADoubleByteCharacter) {
    // 东京 in GBK: two characters of two bytes and two columns each; the break at column
    // 4 falls inside the second, which stays whole in the column where it starts.
    RegionalSettings gbk = kUs;
    gbk.legacyEncoding = TextEncoding::Gbk;
    // In the first line the two characters fill columns 1 to 4, so x at column 5 is alone in the
    // second cell. The table keeps the GBK bytes of the report, unlike a report whose layout names
    // its code page, which comes out as UTF-8.
    EXPECT_EQ(CsvWithLayout("[Layout]\nBreaks=4\n", "\xB6\xAB\xBE\xA9x\r\nab\xB6\xAB\xBE\xA9\r\n",
                            nullptr, gbk),
              "\xB6\xAB\xBE\xA9,x\r\nab\xB6\xAB,\xBE\xA9\r\n");
}

// The key is what makes headings of different pages equal. A run of digits becomes one "#", so
// "Page 1" and "Page 12" agree; runs of spaces shrink to one, and spaces and form feeds at the
// ends go. A date and time such as 15.12.2026 10:45 becomes "#.#.# #:#".
TEST(PageHeadings, LinesAreComparedWithoutDigitsControlsAndSpacing) {
    struct Case {
        const char* line;
        const char* key;
    };
    const Case cases[] = {
        {"ACME LTD        Page 1", "ACME LTD Page #"},
        {"\fACME LTD       Page 12  ", "ACME LTD Page #"},
        {"   Run 15.12.2026 10:45", "Run #.#.# #:#"},
        {"", ""},
        {"  \f ", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HeadingKey(c.line), c.key) << c.line;
        // HasHeadingKey answers for a line and a key what comparing HeadingKey's result would, so
        // both functions must follow the same rules. The longer key on the next line shows that
        // matching only the beginning of a key is not enough.
        EXPECT_TRUE(HasHeadingKey(c.line, c.key)) << c.line;
        EXPECT_FALSE(HasHeadingKey(c.line, std::string(c.key) + "x")) << c.line;
    }
    // The line ends before the key's "#", and in the next check a space of the key has no
    // counterpart: the amount of spacing is ignored, but not whether there is any.
    EXPECT_FALSE(HasHeadingKey("ACME LTD Page", "ACME LTD Page #"));
    EXPECT_FALSE(HasHeadingKey("ACMELTD Page 1", "ACME LTD Page #"));
}

// Four ways of separating pages share one expected table as far as they can. The first page keeps
// its title, column titles and rule; on later pages these go, while the rows, the total and the
// empty lines stay.
TEST(LayoutConversion, RepeatedPageHeadingsAreKeptOnce) {
    const std::string once =
        "ACME LTD,,,Page 1\r\n"
        ",,,\r\n"
        "Date,Acct,Description,Amount\r\n"
        "----------,----,-----------------,---------\r\n"
        "2026-01-02,4000,Office rent,\"1,200.00\"\r\n"
        "2026-01-05,4100,Paper,42.10\r\n";
    const std::string page2 = "2026-01-09,4000,Cleaning,310.00\r\n";
    const std::string page3 =
        "2026-01-12,4200,Travel,820.40\r\n"
        ",,,---------\r\n"
        ",,Total,\"2,372.50\"\r\n";
    // The empty line under each title is not dropped with the headings, so one empty row stands
    // before the rows of every later page. Form feeds on lines of their own add a second.
    const std::string blank = ",,,\r\n";
    const std::string later = blank + page2 + blank + page3;
    struct Case {
        const char* name;
        std::string layout;
        std::string report;
        std::string csv;
    };
    // These breaks are where LedgerLine starts the account, the description and the amount, so a
    // change to its widths must be made here too.
    const std::string breaks = "[Layout]\nBreaks=13,19,38\nRepeatedHeadings=drop\n";
    const Case cases[] = {
        {"form feeds, detected columns", "[Layout]\nRepeatedHeadings=drop\n", ThreePageLedger("\f"),
         once + later},
        {"form feeds on lines of their own", breaks, ThreePageLedger("\f\r\n"),
         once + blank + blank + page2 + blank + blank + page3},
        {"no form feeds: a page begins where the first line comes again", breaks,
         ThreePageLedger(""), once + later},
        {"kept when asked", "[Layout]\nBreaks=13,19,38\nRepeatedHeadings=keep\n",
         ThreePageLedger("\f"), ""},
    };
    for (const Case& c : cases) {
        const std::string csv = CsvWithLayout(c.layout, c.report);
        // An empty expected table marks the case that keeps its headings, where counting the
        // titles is enough.
        if (c.csv.empty()) {
            // Every page keeps its headings: three titles.
            std::size_t titles = 0;
            // The step after each match moves the search past its first character; without it the
            // same title would be found forever.
            for (std::size_t at = 0; (at = csv.find("ACME LTD", at)) != std::string::npos; ++at)
                ++titles;
            EXPECT_EQ(titles, 3u) << c.name << "\n" << csv;
        } else {
            EXPECT_EQ(csv, c.csv) << c.name;
        }
    }
}

TEST(LayoutConversion, HeadingsAreOnlyDroppedWhereAPageBeginsAndNeverData) {
    // The column titles come again further down the second page: there they are data.
    const std::string report =
        "Item   Qty\r\n"
        "-----  ---\r\n"
        "Box1   3\r\n"
        "\f"
        "Item   Qty\r\n"
        "-----  ---\r\n"
        "Box2   4\r\n"
        "Item   Qty\r\n";
    // On the second page the titles and the rule stand before Box2 and are dropped. The last "Item
    // Qty" matches the same heading but comes after a data row, so it stays.
    EXPECT_EQ(CsvWithLayout("[Layout]\nRepeatedHeadings=drop\n", report),
              "Item,Qty\r\n-----,---\r\nBox1,3\r\nBox2,4\r\nItem,Qty\r\n");
    // A page whose first line that matches the columns is data has no headings: even a
    // row that comes again as it was stays.
    EXPECT_EQ(CsvWithLayout("[Layout]\nRepeatedHeadings=drop\n",
                            "ACME\r\nBox1   3\r\n\fACME\r\nBox1   3\r\n"),
              "ACME,\r\nBox1,3\r\nACME,\r\nBox1,3\r\n");
    // A page without any line that matches the columns has no headings: nothing goes.
    EXPECT_EQ(CsvWithLayout("[Layout]\nRepeatedHeadings=drop\nBreaks=10,20\n",
                            "TITLE\r\nnotes\r\n\fTITLE\r\nnotes\r\n"),
              "TITLE,,\r\nnotes,,\r\nTITLE,,\r\nnotes,,\r\n");
}

TEST(LayoutConversion, AGermanLedgerReadsItsOwnNumbers) {
    const ReportLayout layout = ParseReportLayout(
        "[Numbers]\nDecimal=,\nThousands=.\nCurrency=€\nAccountingNegatives=yes\n", "l.ini");
    // The layout's syntax is laid over US settings, so a comma read as the decimal sign can only
    // come from the layout. The encoding matters for the currency sign, which has to match the
    // bytes of the report.
    const RegionalSettings regional = RegionalForLayout(kUs, *layout.numbers, TextEncoding::Utf8);
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // "1.234,56-" and "(80.250,50)" are the two accounting forms of a negative number. "$5" is
    // refused because € has replaced the dollar sign, "(-5)" and "5--" because they carry two
    // signs, and "()" because it has no digits.
    const Case cases[] = {
        {"1.234,56", 1234.56},     {"1.234,56-", -1234.56}, {"(80.250,50)", -80250.5},
        {"€ 1.234,56-", -1234.56}, {"-7,5", -7.5},          {"$5", std::nullopt},
        {"(-5)", std::nullopt},    {"5--", std::nullopt},   {"()", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto number = ParseCellNumber(c.text, regional);
        // Both sides must agree on whether there is a number before the case's optional is
        // dereferenced, and an assertion stops the test when they do not.
        ASSERT_EQ(number.has_value(), c.value.has_value()) << c.text;
        if (number) {
            EXPECT_DOUBLE_EQ(number->value, *c.value) << c.text;
        }
    }
    // Without the layout, the regional separators (US here) read the US forms only.
    EXPECT_FALSE(ParseCellNumber("1.234,56-", kUs));
    // Parentheses mean a negative number with the regional settings alone as well; the layout is
    // needed for the separators here, not for this form.
    EXPECT_EQ(ParseCellNumber("(80,250.50)", kUs)->value, -80250.5);
    // A single-byte report holds "€" as Windows-1252 does.
    const RegionalSettings latin =
        RegionalForLayout(kUs, *layout.numbers, TextEncoding::SingleByte);
    EXPECT_EQ(latin.currencySymbol, "\x80");
}

TEST(LayoutConversion, CellsOfNumberColumnsThatAreNoNumbersAreNamed) {
    std::string problems;
    // The break at column 8 cuts straight through the title, seven characters to the left and
    // "IST" to the right, so column B holds text above its real heading. The report also has a row
    // without a count and a rule above the total, neither of which may be named.
    const std::string csv = CsvWithLayout(
        "[Layout]\nBreaks=8\n[Column2]\nType=number\n",
        "STOCK LIST\r\nItem   Count\r\nApple  12\r\nPear   n/a\r\nPlum\r\nFig    x1\r\n"
        "       --\r\nAll    15\r\n",
        &problems);
    // Nothing is dropped; the title and the column titles are no numbers and need none,
    // nor does the rule above a total.
    EXPECT_EQ(csv,
              "STOCK L,IST\r\nItem,Count\r\nApple,12\r\nPear,n/a\r\nPlum,\r\nFig,x1\r\n,--\r\n"
              "All,15\r\n");
    // Cells are named as in a spreadsheet, counting every row of the table from 1, titles
    // included: Pear is row 4 and Fig row 6. The empty cell of Plum in row 5 is not counted, which
    // leaves two.
    EXPECT_THAT(problems, AllOf(HasSubstr("(2)"), HasSubstr("B4 \"n/a\""), HasSubstr("B6 \"x1\"")));
    std::string none;
    CsvWithLayout("[Layout]\nBreaks=8\n[Column2]\nType=number\n", "Item   Count\r\nA      1\r\n",
                  &none);
    // No problems means an empty text, not a message that counts zero.
    EXPECT_EQ(none, "");
    // A number column decides its decimal separator as any column does; a cell written
    // the other way is no number of it, an error here rather than a warning.
    std::string otherWay;
    // "1.234,50" and "7,25" settle on the decimal comma, which leaves "12.5" in row 4 as the cell
    // that does not fit.
    CsvWithLayout("[Column2]\nType=number\n",
                  "Item   Amount\r\nA      1.234,50\r\nB      7,25\r\nC      12.5\r\n", &otherWay);
    EXPECT_EQ(otherWay, "cells of number columns that are not numbers (1): B4 \"12.5\"");
}

// The layout has no breaks, so the parser cannot know how many columns there will be and accepts
// [Column3]. Only the conversion finds that this report has two, and its failure must still name
// the layout file and the section.
TEST(LayoutConversion, ColumnsTheReportLacksFailTheConversion) {
    try {
        CsvWithLayout("[Column3]\nType=text\n", "a   b\r\n");
        ADD_FAILURE();
    } catch (const Failure& failure) {
        EXPECT_THAT(failure.what(), AllOf(HasSubstr("layouts/test.ini"), HasSubstr("[Column3]")));
    }
}

TEST(LayoutConversion, PartsOnManyThreadsGiveTheTableOfOne) {
    // Many pages, cut into parts that begin inside pages; the pages' headings must still
    // be dropped exactly as in one pass.
    std::string report;
    char item[32];
    // A page takes about 415 bytes, so the 400 pages make some 166 KB, and a part of 4096 bytes
    // holds roughly ten pages and ends inside one.
    for (int page = 1; page <= 400; ++page) {
        report += std::string(page > 1 ? "\f" : "") + "ACME          Page " + std::to_string(page) +
                  "\r\n\r\nItem          Qty\r\n----          ---\r\n";
        for (int row = 0; row < 20; ++row) {
            // The item number is the page times 100 plus the row. With 20 rows a page no two are
            // alike, so a row lost or doubled at the border of two parts changes the table.
            std::snprintf(item, sizeof item, "Item%05d     %d\r\n", page * 100 + row, row);
            report += item;
        }
    }
    const TempFolder folder;
    const std::string source = folder.path() + "/pages.prn";
    WriteFileBytes(source, report);
    // The first layout finds pages by their form feeds and detects the columns. The second turns
    // form feeds off, so pages have to be recognised by their first line coming again, and its
    // number column makes the parts gather cell problems too.
    for (const std::string layoutText :
         {"[Layout]\nRepeatedHeadings=drop\n",
          "[Layout]\nRepeatedHeadings=drop\nPageBreak=none\nBreaks=11\n[Column2]\nType=number\n"}) {
        const ReportLayout layout = ParseReportLayout(layoutText, "l.ini");
        // Each conversion gets its own LayoutUse, because the results written into it are compared
        // at the end.
        LayoutUse one{&layout};
        MemorySource input(report);
        StringSink expected;
        ConvertPrnStream(TableFormat::Csv, input, expected, kUs, 1 << 20, &one);
        LayoutUse many{&layout};
        ParallelPlan plan;
        plan.threads = 4;
        plan.partBytes = 4096;
        const std::string destination = folder.path() + "/pages.csv";
        // The conversion must return an empty text before its output is worth reading, hence the
        // assertion.
        ASSERT_EQ(ConvertPrnTable("csv", source, destination, kUs, plan, &many), "");
        EXPECT_EQ(testing::ReadFileBytes(destination), expected.bytes()) << layoutText;
        EXPECT_EQ(many.cellProblems, one.cellProblems);
        // The title is kept once, on the first page.
        const std::string& csv = expected.bytes();
        // The first and the last match being the same place means one occurrence. Both searches
        // would also agree if the word were absent, which the next check rules out.
        EXPECT_EQ(csv.find("Page"), csv.rfind("Page")) << layoutText;
        EXPECT_NE(csv.find("Page"), std::string::npos);
    }
}

}  // namespace
}  // namespace colvanta
