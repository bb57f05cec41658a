// .xlsx workbooks the converter writes, read back by independent readers (openpyxl, and
// LibreOffice where it is installed).
#include "engine/prn_table.h"
#include "engine/report_layout.h"
#include "engine/xlsx_table_writer.h"

#include "testing/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace colvanta {
namespace {

using ::testing::HasSubstr;
using testing::ReadFileBytes;
using testing::SourceDir;
using testing::TempFolder;
using testing::WriteFileBytes;

// The sheet's name, then every non-empty cell as "row column type value", 0-based; with
// `formats`, a number's format after its value.
std::vector<std::string> ReadWithOpenpyxl(const std::string& workbook, bool formats = false) {
    // Starts at -1, so a helper that never reports a status fails the check below instead of
    // passing as success.
    int status = -1;
    const std::string output = testing::ReadXlsxWithOpenpyxl(workbook, formats, &status);
    EXPECT_EQ(status, 0) << "openpyxl could not read " << workbook;
    std::vector<std::string> cells;
    std::istringstream lines(output);
    // Splits at every line feed and keeps the reader's order, so callers compare whole lists: a
    // missing, extra or reordered cell fails the test.
    for (std::string line; std::getline(lines, line);) cells.push_back(line);
    return cells;
}

// Currency, thousands separator and decimal separator come first: "1.234,56" then reads as
// 1234.56. The date format is set as well, which puts the day first, as in "24.12.2026".
RegionalSettings German() {
    RegionalSettings regional{"€", ".", ",", TextEncoding::SingleByte};
    regional.shortDateFormat = "dd.mm.yyyy";
    regional.dateSeparator = ".";
    return regional;
}

// Each case goes through real files: the report is written as a .prn, converted, and the workbook
// is read back cell by cell. Row numbers count empty lines too, so in "sales" the total after the
// blank line is in row 4, not 3.
TEST(XlsxReadByOpenpyxl, EveryCellHasItsTypeAndValue) {
    const RegionalSettings us{"$", ",", ".", TextEncoding::SingleByte};
    // Expected back whole in the last case, which shows that a long label is not cut.
    const std::string longText(3000, 'y');
    // `name` becomes the file's name and through it the sheet's, which is why the first expected
    // entry of a case repeats it after "sheet".
    struct Case {
        const char* name;
        std::string report;
        RegionalSettings regional;
        std::vector<std::string> cells;
    };
    // Only the legacy encoding differs from `us`. In the "gbk" case the bytes between "1" and
    // "000" are GBK's full-width comma, and the cell still has to read as the number 1000.
    RegionalSettings gbk = us;
    gbk.legacyEncoding = TextEncoding::Gbk;
    // The cases pair what converts with what must not: "00123" stays text to keep its zeros, and
    // 02/30/26 and 31.02.2026 stay text because no such day exists. UTF-8 and single-byte reports
    // share the same settings, so the text itself has to tell them apart. The last name has
    // characters a sheet name may not hold; each becomes "_", so ": [a]*?" turns into "_ _a___".
    const Case cases[] = {
        {"sales",
         "        SALES REPORT\r\nItem        Qty     Price\r\nApple        12      1.50\r\n"
         "\r\nTotal       12\r\n",
         us,
         {"sheet sales", "0 0 text \"SALES REPORT\"", "1 0 text \"Item\"", "1 1 text \"Qty\"",
          "1 2 text \"Price\"", "2 0 text \"Apple\"", "2 1 number 12.0", "2 2 number 1.5",
          "4 0 text \"Total\"", "4 1 number 12.0"}},
        {"full values and codes",
         "Rate      Tiny      Centre  Money\r\n"
         "1.084537  0.000023  00123   -$1,234.50\r\n",
         us,
         {"sheet full values and codes", "0 0 text \"Rate\"", "0 1 text \"Tiny\"",
          "0 2 text \"Centre\"", "0 3 text \"Money\"", "1 0 number 1.084537", "1 1 number 2.3e-05",
          "1 2 text \"00123\"", "1 3 number -1234.5"}},
        {"western latin-1",
         "Name      City\r\nM\xFCller    Z\xFCrich\r\n\x80 5\r\n",
         us,
         {"sheet western latin-1", "0 0 text \"Name\"", "0 1 text \"City\"", "1 0 text \"Müller\"",
          "1 1 text \"Zürich\"", "2 0 text \"€ 5\""}},
        {"japanese and emoji",
         "都市      人口          記号\r\n東京      13,960,000    😀\r\n",
         us,
         {"sheet japanese and emoji", "0 0 text \"都市\"", "0 1 text \"人口\"", "0 2 text \"記号\"",
          "1 0 text \"東京\"", "1 1 number 13960000.0", "1 2 text \"😀\""}},
        {"gbk",
         "\xB1\xB1\xBE\xA9  1\xA3\xAC"
         "000\r\n",
         gbk,
         {"sheet gbk", "0 0 text \"北京\"", "0 1 number 1000.0"}},
        {"us dates",
         "Due       ISO         Never\r\n12/31/26  2026-02-28  02/30/26\r\n",
         us,
         {"sheet us dates", "0 0 text \"Due\"", "0 1 text \"ISO\"", "0 2 text \"Never\"",
          "1 0 date 2026-12-31 mm/dd/yy", "1 1 date 2026-02-28 yyyy-mm-dd",
          "1 2 text \"02/30/26\""}},
        {"german dates",
         "Datum       Betrag     Falsch\r\n24.12.2026  1.234,56   31.02.2026\r\n",
         German(),
         {"sheet german dates", "0 0 text \"Datum\"", "0 1 text \"Betrag\"", "0 2 text \"Falsch\"",
          "1 0 date 2026-12-24 dd.mm.yyyy", "1 1 number 1234.56", "1 2 text \"31.02.2026\""}},
        {"long label: [a]*?",
         "x  " + longText + "\r\n",
         us,
         {"sheet long label_ _a___", "0 0 text \"x\"", "0 1 text \"" + longText + "\""}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        const std::string source = folder / (std::string(c.name) + ".prn");
        const std::string workbook = folder / (std::string(c.name) + ".xlsx");
        WriteFileBytes(source, c.report);
        // A failed conversion ends the test, since there would be no workbook to read; a wrong
        // cell only marks its case, and the others still run.
        ASSERT_EQ(ConvertPrnToXlsx(source, workbook, c.regional), "") << c.name;
        EXPECT_EQ(ReadWithOpenpyxl(workbook), c.cells) << c.name;
    }
}

// Runs the example files themselves, so a change to ledger.ini or to the sample report has to be
// matched in the list below.
TEST(XlsxReadByOpenpyxl, TheExampleLedgerLayoutTypesItsColumns) {
    // The documented example: dates, account numbers as text, German and accounting
    // negative amounts, page headings once.
    TempFolder folder;
    const ReportLayout layout = ReadReportLayout(SourceDir() + "/examples/layouts/ledger.ini");
    // Takes the layout by address, so `layout` is declared first and outlives it.
    LayoutUse use{&layout};
    const RegionalSettings us{"$", ",", ".", TextEncoding::SingleByte};
    // The settings are American while the report writes German amounts, so values such as 1200.0
    // and -820.4 cannot come from the region's separators.
    ASSERT_EQ(ConvertPrnTable("xlsx", SourceDir() + "/examples/GL-2026-01.prn", folder / "GL.xlsx",
                              us, ParallelPlan::ForThisMachine(), &use),
              "");
    // Problems with single cells come back through `use`, apart from the returned error text, so
    // an empty return alone would not show them.
    EXPECT_EQ(use.cellProblems, "");
    const std::vector<std::string> cells = ReadWithOpenpyxl(folder / "GL.xlsx");
    // Account numbers are text here, as in "4 1 text "4000"", while the next test, which has no
    // layout, expects a number for the same digits. Empty cells have no entry: rows 1, 7 and 10
    // are absent, and the total in row 13 has only its label and its amount. The page heading
    // appears once, at the top, and a repeated one would add entries and fail the comparison.
    const std::vector<std::string> expected = {
        "sheet GL-2026-01",
        "0 0 text \"MUSTER GMBH\"",
        "0 2 text \"Hauptbuch 01/2026\"",
        "0 3 text \"Seite 1\"",
        "2 0 text \"Datum\"",
        "2 1 text \"Konto\"",
        "2 2 text \"Buchungstext\"",
        "2 3 text \"Betrag EUR\"",
        "3 0 text \"----------\"",
        "3 1 text \"-----\"",
        "3 2 text \"-------------------\"",
        "3 3 text \"-----------\"",
        "4 0 date 2026-01-02 yyyy-mm-dd",
        "4 1 text \"4000\"",
        "4 2 text \"Büromiete\"",
        "4 3 number 1200.0",
        "5 0 date 2026-01-05 yyyy-mm-dd",
        "5 1 text \"4100\"",
        "5 2 text \"Papier\"",
        "5 3 number 42.1",
        "6 0 date 2026-01-07 yyyy-mm-dd",
        "6 1 text \"8400\"",
        "6 2 text \"Gutschrift Kunde 17\"",
        "6 3 number -315.5",
        "8 0 date 2026-01-09 yyyy-mm-dd",
        "8 1 text \"4000\"",
        "8 2 text \"Reinigung\"",
        "8 3 number 310.0",
        "9 0 date 2026-01-12 yyyy-mm-dd",
        "9 1 text \"4200\"",
        "9 2 text \"Reisekosten\"",
        "9 3 number -820.4",
        "11 0 date 2026-01-15 yyyy-mm-dd",
        "11 1 text \"4300\"",
        "11 2 text \"Porto\"",
        "11 3 number 12.9",
        "12 3 text \"-----------\"",
        "13 2 text \"Summe\"",
        "13 3 number 1180.0",
    };
    EXPECT_EQ(cells, expected);
}

TEST(XlsxReadByOpenpyxl, NumbersKeepTheirValueAndLookWhateverTheRegion) {
    // Reports from abroad, converted under a C locale: each column reads its own
    // separators, and each number keeps how it was written.
    const RegionalSettings c{"", ",", ".", TextEncoding::SingleByte};
    // Has no settings of its own, unlike the cases of the first test: all the reports are
    // converted under the same `c`, so differences can come only from their text.
    struct Case {
        const char* name;
        std::string report;
        std::vector<std::string> cells;
    };
    // A value and its look are checked apart. "315,50-" becomes -315.5 with the plain format 0.00,
    // while "(820,40)" keeps its parentheses as 0.00;(0.00). "42,10" shows no grouping and gets
    // 0.00, but "1.200,00" gets #,##0.00. "12.5%" is stored as 0.125 with one decimal in its
    // format, and a currency such as "CHF " stays as quoted text before the number. 01/13/2026 can
    // only have its month first.
    const Case cases[] = {
        {"german ledger",
         "Datum       Konto  Betrag EUR\r\n"
         "02.01.2026  4000     1.200,00\r\n"
         "05.01.2026  4100        42,10\r\n"
         "15.01.2026  8400      315,50-\r\n"
         "16.01.2026  4300     (820,40)\r\n",
         {"sheet german ledger", "0 0 text \"Datum\"", "0 1 text \"Konto\"",
          "0 2 text \"Betrag EUR\"", "1 0 date 2026-01-02 dd.mm.yyyy", "1 1 number 4000.0 General",
          "1 2 number 1200.0 #,##0.00", "2 0 date 2026-01-05 dd.mm.yyyy",
          "2 1 number 4100.0 General", "2 2 number 42.1 0.00", "3 0 date 2026-01-15 dd.mm.yyyy",
          "3 1 number 8400.0 General", "3 2 number -315.5 0.00", "4 0 date 2026-01-16 dd.mm.yyyy",
          "4 1 number 4300.0 General", "4 2 number -820.4 0.00;(0.00)"}},
        {"us statement",
         "Date        Payee         Amount       Share\r\n"
         "01/13/2026  Blue Shield   $1,237.50    12.5%\r\n"
         "01/14/2026  Refund        (1,234.56)   -12%\r\n"
         "01/15/2026  Deposit       1,800.00     100%\r\n",
         {"sheet us statement", "0 0 text \"Date\"", "0 1 text \"Payee\"", "0 2 text \"Amount\"",
          "0 3 text \"Share\"", "1 0 date 2026-01-13 mm/dd/yyyy", "1 1 text \"Blue Shield\"",
          "1 2 number 1237.5 \"$\"#,##0.00", "1 3 number 0.125 0.0%",
          "2 0 date 2026-01-14 mm/dd/yyyy", "2 1 text \"Refund\"",
          "2 2 number -1234.56 #,##0.00;(#,##0.00)", "2 3 number -0.12 0%",
          "3 0 date 2026-01-15 mm/dd/yyyy", "3 1 text \"Deposit\"", "3 2 number 1800.0 #,##0.00",
          "3 3 number 1.0 0%"}},
        {"swiss report",
         "Filiale   Umsatz CHF       Datum\r\n"
         "Basel     1\u2019234\u2019567.80   31.12.25\r\n"
         "Bern      CHF 12\u2019500.00   01.12.25\r\n"
         "Chur      980.05           02.12.25\r\n",
         {"sheet swiss report", "0 0 text \"Filiale\"", "0 1 text \"Umsatz CHF\"",
          "0 2 text \"Datum\"", "1 0 text \"Basel\"", "1 1 number 1234567.8 #,##0.00",
          "1 2 date 2025-12-31 dd.mm.yy", "2 0 text \"Bern\"",
          "2 1 number 12500.0 \"CHF \"#,##0.00", "2 2 date 2025-12-01 dd.mm.yy",
          "3 0 text \"Chur\"", "3 1 number 980.05 0.00", "3 2 date 2025-12-02 dd.mm.yy"}},
    };
    TempFolder folder;
    for (const Case& c2 : cases) {
        const std::string source = folder / (std::string(c2.name) + ".prn");
        const std::string workbook = folder / (std::string(c2.name) + ".xlsx");
        WriteFileBytes(source, c2.report);
        ASSERT_EQ(ConvertPrnToXlsx(source, workbook, c), "") << c2.name;
        // With formats on, a number that has the right value but lost its grouping, currency or
        // percent sign fails too.
        EXPECT_EQ(ReadWithOpenpyxl(workbook, true), c2.cells) << c2.name;
    }
}

// `report` converted to .xlsx, then by LibreOffice (en-US) to the .csv of the texts it
// shows, beside the .csv the converter makes of the report itself; line ends aside.
std::pair<std::string, std::string> ShownByLibreOffice(const std::string& report) {
    TempFolder folder;
    WriteFileBytes(folder / "r.prn", report);
    const RegionalSettings us{"$", ",", ".", TextEncoding::SingleByte};
    EXPECT_EQ(ConvertPrnToXlsx(folder / "r.prn", folder / "r.xlsx", us), "");
    EXPECT_EQ(ConvertPrnToCsv(folder / "r.prn", folder / "expected.csv", us), "");
    int status = -1;
    // Runs inside the temporary folder, with HOME there as well, so LibreOffice keeps its profile
    // apart from the user's and "out" is created beside the workbook. The path stands between
    // single quotes in the shell command, so it must not contain one.
    testing::RunCommand("cd '" + folder.path() + "' && HOME='" + folder.path() +
                            "' LC_ALL=C.UTF-8 soffice --headless --convert-to "
                            "'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true' "
                            "--outdir out r.xlsx >/dev/null 2>&1",
                        &status);
    // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(status, 0);
    std::pair<std::string, std::string> texts{ReadFileBytes(folder / "out/r.csv"),
                                              ReadFileBytes(folder / "expected.csv")};
    // Drops every carriage return from both texts, so CRLF against LF makes no difference while
    // all other characters still count.
    for (std::string* text : {&texts.first, &texts.second}) {
        std::string lf;
        for (const char c : *text) {
            if (c != '\r') lf += c;
        }
        *text = lf;
    }
    return texts;
}

// `command -v` exits with 0 only when the shell finds the program, so the tests below skip
// themselves on a machine without it.
bool HaveLibreOffice() {
    return std::system("command -v soffice >/dev/null 2>&1") == 0;
}

TEST(XlsxReadByLibreOffice, ShowsTheNumbersAsTheReportWritesThem) {
    if (!HaveLibreOffice())
        GTEST_SKIP() << "LibreOffice is not installed (scripts/install-deps.sh installs it)";
    // Each number as LibreOffice shows it in the workbook: grouping, decimals, currency,
    // percent and parentheses as written.
    const auto [shown, written] = ShownByLibreOffice(
        "Payee         Amount        Share\r\n"
        "Blue Shield   $1,237.50     12.5%\r\n"
        "Refund        (1,234.56)    -12%\r\n"
        "Deposit       1,800.00      0.50%\r\n"
        "Fee           7.5           3\r\n");
    EXPECT_EQ(shown, written);
}

TEST(XlsxReadByLibreOffice, ConvertsBackToTheSameCells) {
    if (!HaveLibreOffice())
        GTEST_SKIP() << "LibreOffice is not installed (scripts/install-deps.sh installs it)";
    // The columns line up by display width, not by characters: "Cherry 東京" takes 11 places because
    // each of the two ideographs fills two, so "-3" ends at place 17, just as "12" and "Qty" do.
    const auto [shown, written] = ShownByLibreOffice(
        "Item          Qty   Price     City\r\n"
        "Apple          12   1.5       Zürich\r\n"
        "Cherry 東京    -3   1234.125  😀\r\n");
    EXPECT_EQ(shown, written);
}

// Folder and extension are dropped, forbidden characters become "_", and so do apostrophes at
// either end. Names are cut to Excel's 31 characters, counted as characters and not bytes: the
// Japanese name has 32 and loses one. ".prn" has nothing before its dot and stays whole, and an
// empty name falls back to "Sheet1".
TEST(XlsxTableWriter, SheetNamesHoldWhatASheetNameMay) {
    const std::pair<const char*, const char*> cases[] = {
        {"/data/GL 2026.prn", "GL 2026"},
        {"a[b]c:d*e?f.prn", "a_b_c_d_e_f"},
        {"averyveryveryveryverylongreportname-of-may.prn", "averyveryveryveryverylongreport"},
        {"東京の報告書東京の報告書東京の報告書東京の報告書東京の報告書東京.prn",
         "東京の報告書東京の報告書東京の報告書東京の報告書東京の報告書東"},
        {".prn", ".prn"},
        {"'quoted'.txt", "_quoted_"},
        {"", "Sheet1"},
    };
    for (const auto& [file, sheet] : cases) EXPECT_EQ(SheetNameFor(file), sheet) << file;
}

TEST(XlsxTableWriter, ColumnsAreWideEnoughToRead) {
    TempFolder folder;
    WriteFileBytes(folder / "r.prn",
                   "Customer name                 Code\r\nAcme Trading Company Limited  7\r\n");
    ASSERT_EQ(ConvertPrnToXlsx(folder / "r.prn", folder / "r.xlsx",
                               {"$", ",", ".", TextEncoding::SingleByte}),
              "");
    int status = -1;
    // Rounded in the script, so the test does not depend on the fraction a stored width may carry.
    // The longest text, "Acme Trading Company Limited", has 28 characters, which leaves about 2 of
    // room.
    const std::string widths = testing::RunCommand(
        "/usr/bin/python3 -c \"import openpyxl,sys; s=openpyxl.load_workbook(sys.argv[1]).active; "
        "print(round(s.column_dimensions['A'].width))\" '" +
            (folder / "r.xlsx") + "'",
        &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(widths, "30\n");  // the widest of the column, and a little room
}

// Checks both sides of the row limit: exactly kXlsxMaxRows lines convert, and one line more is
// refused.
TEST(XlsxTableWriter, TheSheetsLimitsHoldAndBeyondNothingIsWritten) {
    TempFolder folder;
    const RegionalSettings us{"$", ",", ".", TextEncoding::SingleByte};
    std::string rows;
    for (std::int64_t i = 0; i < kXlsxMaxRows; ++i) rows += "1\r\n";
    WriteFileBytes(folder / "full.prn", rows);
    EXPECT_EQ(ConvertPrnToXlsx(folder / "full.prn", folder / "full.xlsx", us), "");
    int status = -1;
    // read_only makes openpyxl stream the sheet instead of building an object for each of its
    // million cells.
    const std::string last = testing::RunCommand(
        "/usr/bin/python3 -c \"import openpyxl,sys; s=openpyxl.load_workbook(sys.argv[1], "
        "read_only=True).active; print(s.max_row)\" '" +
            (folder / "full.xlsx") + "'",
        &status);
    EXPECT_EQ(last, "1048576\n");
    WriteFileBytes(folder / "over.prn", rows + "1\r\n");
    EXPECT_THAT(ConvertPrnToXlsx(folder / "over.prn", folder / "over.xlsx", us),
                HasSubstr("at most 1,048,576 rows and 16,384 columns. Convert it to .csv or .txt"));
    std::string wide;
    // `<=` makes one column more than the limit, 16,385, which is the count the message has to
    // name. The two blanks after each "x" keep the cells apart.
    for (int i = 0; i <= kXlsxMaxColumns; ++i) wide += "x  ";
    WriteFileBytes(folder / "wide.prn", wide + "\r\n");
    EXPECT_THAT(ConvertPrnToXlsx(folder / "wide.prn", folder / "wide.xlsx", us),
                HasSubstr("1 lines and 16385 columns"));
    // A refused report must not leave a partial workbook that could be taken for a finished one.
    EXPECT_FALSE(std::filesystem::exists(folder / "over.xlsx"));
    EXPECT_FALSE(std::filesystem::exists(folder / "wide.xlsx"));
}

}  // namespace
}  // namespace colvanta
