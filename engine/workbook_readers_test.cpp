// Workbooks the converter writes, read back by independent readers: .xlsx by openpyxl,
// .xls by xlrd and pandas, both by LibreOffice, .xls by gnumeric.
#include "engine/column_typing.h"
#include "engine/prn_table.h"
#include "engine/report_layout.h"
#include "engine/sheet_layout.h"
#include "engine/xls_table_writer.h"
#include "engine/xlsx_table_writer.h"

#include "testing/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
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

enum class Reader { Openpyxl, Xlrd, Pandas };

const char* NameOf(Reader reader) {
    return reader == Reader::Openpyxl ? "openpyxl" : reader == Reader::Xlrd ? "xlrd" : "pandas";
}

// The sheet's name, then every non-empty cell as "row column type value", 0-based; with
// `formats`, a number's format after its value. pandas gives no formats, so its dates come
// without one.
std::vector<std::string> ReadWorkbook(const std::string& workbook, Reader reader,
                                      bool formats = false) {
    const std::string script =
        SourceDir() + (reader == Reader::Openpyxl ? "/engine/testdata/read_xlsx.py"
                                                  : "/engine/testdata/read_xls.py");
    int status = -1;
    const std::string output = testing::RunCommand(
        "/usr/bin/python3 '" + script + "' '" + workbook + "'" + (formats ? " --formats" : "") +
            (reader == Reader::Pandas ? " --pandas" : ""),
        &status);
    EXPECT_EQ(status, 0) << NameOf(reader) << " could not read " << workbook;
    std::vector<std::string> cells;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) cells.push_back(line);
    return cells;
}

// What pandas shows of cells expected from the other readers: a date without its format.
std::vector<std::string> AsPandasReadsThem(std::vector<std::string> cells) {
    // Cuts at the last space: "1 0 date 2026-12-31 mm/dd/yy" becomes "1 0 date 2026-12-31". An
    // expected date must therefore carry a format, and one without spaces, or the cut takes the
    // wrong part.
    for (std::string& cell : cells) {
        if (cell.find(" date ") != std::string::npos) cell.resize(cell.rfind(' '));
    }
    return cells;
}

// Converts `source` to both workbooks in `folder` and checks that each reader of each
// finds `cells`.
void ExpectEveryReaderFinds(const std::string& source, const std::string& name,
                            const RegionalSettings& regional, const std::vector<std::string>& cells,
                            bool formats = false, LayoutUse* use = nullptr) {
    // Workbooks are written beside the source as `name` plus the format, so calls that share a
    // folder need distinct names.
    for (const char* format : {"xlsx", "xls"}) {
        const std::string workbook =
            std::filesystem::path(source).parent_path() / (name + "." + format);
        // An empty result means success, otherwise it holds the message. A failed assertion leaves
        // only this helper, so the calling test goes on with its next case.
        ASSERT_EQ(ConvertPrnTable(format, source, workbook, regional,
                                  ParallelPlan::ForThisMachine(), use),
                  "")
            << name << " " << format;
        if (std::string(format) == "xlsx") {
            EXPECT_EQ(ReadWorkbook(workbook, Reader::Openpyxl, formats), cells) << name;
        } else {
            EXPECT_EQ(ReadWorkbook(workbook, Reader::Xlrd, formats), cells) << name;
            if (!formats) {
                EXPECT_EQ(ReadWorkbook(workbook, Reader::Pandas), AsPandasReadsThem(cells)) << name;
            }
        }
    }
}

RegionalSettings German() {
    RegionalSettings regional{"€", ".", ",", TextEncoding::SingleByte};
    regional.shortDateFormat = "dd.mm.yyyy";
    regional.dateSeparator = ".";
    return regional;
}

TEST(WorkbookReaders, EveryCellHasItsTypeAndValue) {
    const RegionalSettings us{"$", ",", ".", TextEncoding::SingleByte};
    const std::string longText(3000, 'y');
    // `name` is both the report's file name and, through it, the source of the expected sheet
    // name, so the last case needs a file system that accepts a colon and a question mark in
    // names.
    struct Case {
        const char* name;
        std::string report;
        RegionalSettings regional;
        std::vector<std::string> cells;
    };
    RegionalSettings gbk = us;
    // The report of the gbk case is not valid UTF-8, so this legacy encoding decides how it is
    // read: the bytes A3 AC are then a full-width comma, and the cell around them comes out as
    // 1000.
    gbk.legacyEncoding = TextEncoding::Gbk;
    // Rows and columns count from 0 and blank lines keep their row, so Total stands in row 4 after
    // the empty row 3. Digits with leading zeros, such as 00123, and days that do not exist, such
    // as 02/30/26, have to stay text.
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
        WriteFileBytes(source, c.report);
        ExpectEveryReaderFinds(source, c.name, c.regional, c.cells);
    }
}

TEST(WorkbookReaders, TheExampleLedgerLayoutTypesItsColumns) {
    // The documented example: dates, account numbers as text, German and accounting
    // negative amounts, page headings once.
    TempFolder folder;
    const ReportLayout layout = ReadReportLayout(SourceDir() + "/examples/layouts/ledger.ini");
    // `use` keeps a pointer to the layout, so the layout has to outlive it and both conversions
    // below.
    LayoutUse use{&layout};
    const RegionalSettings us{"$", ",", ".", TextEncoding::SingleByte};
    // The workbooks are named GL, while the expected sheet is GL-2026-01: the sheet takes its name
    // from the report and not from the destination file.
    const std::string source = folder / "GL-2026-01.prn";
    std::filesystem::copy_file(SourceDir() + "/examples/GL-2026-01.prn", source);
    // Row numbers leave gaps at 1, 7 and 10, since the reader prints only cells that hold
    // something. The layout makes the account numbers text; the ledger in the next test, which has
    // no layout, reads a 4000 as a number.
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
    ExpectEveryReaderFinds(source, "GL", us, expected, false, &use);
    EXPECT_EQ(use.cellProblems, "");
}

TEST(WorkbookReaders, NumbersKeepTheirValueAndLookWhateverTheRegion) {
    // Reports from abroad, converted under a C locale: each column reads its own
    // separators, and each number keeps how it was written.
    const RegionalSettings c{"", ",", ".", TextEncoding::SingleByte};
    // A decimal point and no currency symbol, so the reading of the German amounts and of CHF
    // cannot come from these settings. In each date column at least one day is above 12 (15, 13
    // and 31), so only one order of day and month fits it.
    struct Case {
        const char* name;
        std::string report;
        std::vector<std::string> cells;
    };
    // Each cell carries its own format code, in which comma and point have fixed meanings whatever
    // the report uses: 1.200,00 gives #,##0.00, while 42,10 in the same column has no grouping and
    // gives 0.00. A percentage is stored as its fraction, so 12.5% is 0.125 shown with 0.0%, and
    // parentheses become a second section for negative numbers.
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
        WriteFileBytes(source, c2.report);
        ExpectEveryReaderFinds(source, c2.name, c, c2.cells, true);
    }
}

// A spreadsheet program's own conversion of a workbook to .csv.
enum class Program { LibreOffice, Gnumeric };

bool Installed(Program program) {
    return std::system(program == Program::LibreOffice
                           ? "command -v soffice >/dev/null 2>&1"
                           : "command -v ssconvert >/dev/null 2>&1") == 0;
}

// A .csv's cells, one per line, rows apart by an empty line: programs quote differently,
// and gnumeric shows a negative percentage with the minus sign U+2212.
std::string CellsOf(std::string_view csv) {
    std::string cells;
    // Tells whether commas and line feeds belong to the cell's text or end it. A quoted a,b
    // followed by a comma and c gives the line a,b and then the line c. UTF-8 text passes through
    // unharmed, as the bytes of its longer characters never equal these ASCII ones.
    bool quoted = false;
    for (std::size_t i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        if (c == '"') {
            // Inside quotes a doubled quote is one quote of the text; the extra step of `i` skips
            // the second, which would otherwise close the cell.
            if (quoted && i + 1 < csv.size() && csv[i + 1] == '"') {
                cells += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (!quoted && c == ',') {
            cells += '\n';
        } else if (!quoted && c == '\n') {
            // One line feed ends the last cell and the second makes the empty line. This keeps the
            // rows a,b and c distinct from the rows a and b,c, which hold the same cells.
            cells += "\n\n";
        } else if (c != '\r') {
            cells += c;
        }
    }
    const std::string_view minus = "\u2212";
    // The minus sign takes three bytes and the hyphen one, so the text shrinks with each
    // replacement; the loop ends because the replacement holds no minus sign.
    for (std::size_t at; (at = cells.find(minus)) != std::string::npos;)
        cells.replace(at, minus.size(), "-");
    return cells;
}

struct Shown {
    std::string shown;    // the .csv the program makes of the workbook
    std::string written;  // the .csv the converter makes of the report itself
    std::string said;     // what the program printed meanwhile
};

// `report` converted to a workbook in `format`, then by `program` (en-US) to the .csv of
// the texts it shows, beside the .csv the converter makes of the report; line ends aside.
Shown ShownBy(Program program, const std::string& format, const std::string& report) {
    TempFolder folder;
    WriteFileBytes(folder / "r.prn", report);
    const RegionalSettings us{"$", ",", ".", TextEncoding::SingleByte};
    const std::string workbook = "r." + format;
    EXPECT_EQ(ConvertPrnTable(format, folder / "r.prn", folder / workbook, us), "");
    EXPECT_EQ(ConvertPrnToCsv(folder / "r.prn", folder / "expected.csv", us), "");
    // The directory change lets the commands use bare file names. The assignments at the end apply
    // only to the command that follows them directly, so nothing may come between. With HOME in
    // the folder, the programs do not pick up the settings of the user who runs the tests.
    const std::string environment =
        "cd '" + folder.path() + "' && HOME='" + folder.path() + "' LC_ALL=C.UTF-8 ";
    int status = -1;
    Shown result;
    if (program == Program::LibreOffice) {
        // The output goes to /dev/null, so `said` stays empty for LibreOffice and the callers'
        // checks of it bear on gnumeric alone. The exported file takes the workbook's name, hence
        // out/r.csv.
        testing::RunCommand(
            environment +
                "soffice --headless --convert-to "
                "'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true' "
                "--outdir out " +
                workbook + " >/dev/null 2>&1",
            &status);
        result.shown = ReadFileBytes(folder / "out/r.csv");
    } else {
        // Each cell as it shows it, not its raw value.
        result.said = testing::RunCommand(environment +
                                              "ssconvert --export-type=Gnumeric_stf:stf_assistant "
                                              "-O 'separator=, format=preserve' " +
                                              workbook + " shown.csv 2>&1",
                                          &status);
        // Standard error is captured along with standard output above, so a warning from ssconvert
        // fails the callers' check even when the file comes out right.
        result.shown = ReadFileBytes(folder / "shown.csv");
    }
    EXPECT_EQ(status, 0) << result.said;
    result.written = ReadFileBytes(folder / "expected.csv");
    // Both sides take the same normalisation, so quoting and line ends cannot make them differ,
    // while the text of each cell, its order and its row still count.
    for (std::string* text : {&result.shown, &result.written}) *text = CellsOf(*text);
    return result;
}

// The programs that read each format here.
struct ProgramAndFormat {
    Program program;
    const char* format;
};
// The pairs both tests below run through; gnumeric is paired with .xls alone. `format` also serves
// as the file extension ShownBy gives the workbook.
constexpr ProgramAndFormat kSpreadsheetPrograms[] = {
    {Program::LibreOffice, "xlsx"}, {Program::LibreOffice, "xls"}, {Program::Gnumeric, "xls"}};

TEST(WorkbookReadBySpreadsheetPrograms, ShowsTheNumbersAsTheReportWritesThem) {
    // Each number as the program shows it in the workbook: grouping, decimals, currency,
    // percent and parentheses as written.
    const std::string report =
        "Payee         Amount        Share\r\n"
        "Blue Shield   $1,237.50     12.5%\r\n"
        "Refund        (1,234.56)    -12%\r\n"
        "Deposit       1,800.00      0.50%\r\n"
        "Fee           7.5           3\r\n";
    for (const auto& [program, format] : kSpreadsheetPrograms) {
        if (!Installed(program)) continue;  // said by the next test
        // Nothing expected is spelt out here: the .csv made straight from the report is the
        // reference. 12.5% passes only if the stored 0.125 is shown again with its one decimal and
        // its percent sign.
        const Shown shown = ShownBy(program, format, report);
        EXPECT_EQ(shown.shown, shown.written) << format;
        EXPECT_EQ(shown.said, "") << format;
    }
}

TEST(WorkbookReadBySpreadsheetPrograms, ConvertBackToTheSameCells) {
    // Every script in one report, six decimals, codes with leading zeros and dates.
    std::string report =
        "Item          Qty   Price         City       Code    Due\r\n"
        "Apple          12   1.5           Zürich     00123   12/31/26\r\n"
        "Cherry 東京    -3   1234.125      😀         0042    01/02/27\r\n"
        "Αθήνα          7    0.123456      Москва     007     02/28/27\r\n"
        "北京           1    12345.678901  Ελληνικά   0001    03/01/27\r\n";
    // Codes and dates must come back as the report writes them: 00123 has to keep its zeros, and
    // 12/31/26 its two-digit year, which depends on the format stored with the cell.
    for (const auto& [program, format] : kSpreadsheetPrograms) {
        if (!Installed(program)) {
            std::cout << (program == Program::LibreOffice ? "soffice" : "ssconvert")
                      << " is not installed (scripts/install-deps.sh installs it)\n";
            // Without the program the pair is passed over with a note and the test still succeeds,
            // so a green run proves something only for the programs installed. A missing soffice
            // is reported twice, once for each format.
            continue;
        }
        const Shown shown = ShownBy(program, format, report);
        EXPECT_EQ(shown.shown, shown.written) << format;
        EXPECT_EQ(shown.said, "") << format;
    }
}

TEST(SheetLayout, SheetNamesHoldWhatASheetNameMay) {
    // A name holds at most 31 characters, counted as characters and not as bytes: the Japanese
    // name has 32 before its extension and loses just one, though each takes three bytes in UTF-8.
    // Characters Excel forbids become underscores, as does an apostrophe at either end, and a name
    // with nothing before the dot is kept whole.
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

TEST(WorkbookReaders, ColumnsAreWideEnoughToRead) {
    TempFolder folder;
    WriteFileBytes(folder / "r.prn",
                   "Customer name                 Code\r\nAcme Trading Company Limited  7\r\n");
    // The scripts stand inside double quotes on the shell's command line, so they may use single
    // quotes only. An .xls gives widths in 1/256 of a character, hence the division; an .xlsx
    // gives them in characters.
    const std::pair<const char*, const char*> readers[] = {
        {"xlsx",
         "import openpyxl,sys; s=openpyxl.load_workbook(sys.argv[1]).active; "
         "print(round(s.column_dimensions['A'].width))"},
        {"xls",
         "import xlrd,sys; s=xlrd.open_workbook(sys.argv[1], "
         "formatting_info=True).sheet_by_index(0); "
         "print(round(s.colinfo_map[0].width / 256))"},
    };
    for (const auto& [format, script] : readers) {
        const std::string workbook = folder / (std::string("r.") + format);
        ASSERT_EQ(ConvertPrnTable(format, folder / "r.prn", workbook,
                                  {"$", ",", ".", TextEncoding::SingleByte}),
                  "");
        int status = -1;
        const std::string width = testing::RunCommand(
            "/usr/bin/python3 -c \"" + std::string(script) + "\" '" + workbook + "'", &status);
        EXPECT_EQ(status, 0) << format;
        // "Acme Trading Company Limited" has 28 characters, which leaves two for the room.
        EXPECT_EQ(width, "30\n") << format;  // the widest of the column, and a little room
    }
}

TEST(WorkbookReaders, TheSheetsLimitsHoldAndBeyondNothingIsWritten) {
    struct Case {
        const char* format;
        std::int64_t rows;
        std::int64_t columns;
        const char* reader;  // prints the last row's number
        const char* tooLong;
        const char* tooWide;
    };
    // The two message members are fragments searched for in the error, so the numbers in them must
    // follow the limits: 65,536 rows make 65537 the first refused count, and 16,384 columns make
    // it 16385.
    const Case cases[] = {
        {"xlsx", kXlsxMaxRows, kXlsxMaxColumns,
         "import openpyxl,sys; print(openpyxl.load_workbook(sys.argv[1], "
         "read_only=True).active.max_row)",
         "at most 1,048,576 rows and 16,384 columns. Convert it to .csv or .txt",
         "1 lines and 16385 columns"},
        {"xls", kXlsMaxRows, kXlsMaxColumns,
         "import xlrd,sys; print(xlrd.open_workbook(sys.argv[1]).sheet_by_index(0).nrows)",
         "65537 lines, more than the 65536 rows of an .xls worksheet. Convert it to .xlsx, .csv "
         "or .txt",
         "more than the 256 columns of an .xls worksheet. Convert it to .xlsx, .csv or .txt"},
    };
    TempFolder folder;
    const RegionalSettings us{"$", ",", ".", TextEncoding::SingleByte};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string extension = std::string(".") + c.format;
        std::string rows;
        // Exactly the limit: a full sheet must still convert, and its last row must read back with
        // the limit as its number.
        for (std::int64_t i = 0; i < c.rows; ++i) rows += "1\r\n";
        WriteFileBytes(folder / "full.prn", rows);
        EXPECT_EQ(ConvertPrnTable(c.format, folder / "full.prn", folder / ("full" + extension), us),
                  "");
        int status = -1;
        const std::string last =
            testing::RunCommand("/usr/bin/python3 -c \"" + std::string(c.reader) + "\" '" +
                                    (folder / ("full" + extension)) + "'",
                                &status);
        EXPECT_EQ(last, std::to_string(c.rows) + "\n");
        WriteFileBytes(folder / "over.prn", rows + "1\r\n");
        EXPECT_THAT(
            ConvertPrnTable(c.format, folder / "over.prn", folder / ("over" + extension), us),
            HasSubstr(c.tooLong));
        std::string wide;
        // `<=` gives one column more than the limit, 257 for .xls, and the two spaces part the
        // columns.
        for (std::int64_t i = 0; i <= c.columns; ++i) wide += "x  ";
        WriteFileBytes(folder / "wide.prn", wide + "\r\n");
        EXPECT_THAT(
            ConvertPrnTable(c.format, folder / "wide.prn", folder / ("wide" + extension), us),
            HasSubstr(c.tooWide));
        EXPECT_FALSE(std::filesystem::exists(folder / ("over" + extension)));
        EXPECT_FALSE(std::filesystem::exists(folder / ("wide" + extension)));
    }
}

TEST(XlsReaders, ManyLabelsAndTheLongestOneKeepEveryCharacter) {
    // Enough distinct labels that the table of strings goes on in CONTINUE records, each
    // script among them; the longest label a cell holds, in characters that take two
    // UTF-16 units each, so that some fall where one record ends.
    std::string report;
    std::vector<std::string> cells{"sheet labels"};
    const char* const words[] = {"Zürich", "Αθήνα", "Москва", "東京", "北京", "😀"};
    for (int i = 0; i < 6000; ++i) {
        // The running number makes every label distinct, so no two can share an entry in the table
        // of strings: 7 gives Αθήνα_7. The six words take turns, which mixes the scripts
        // throughout the table.
        const std::string label = words[i % 6] + std::string("_") + std::to_string(i);
        report += label + "      " + std::to_string(i) + "\r\n";
        cells.push_back(std::to_string(i) + " 0 text \"" + label + "\"");
        cells.push_back(std::to_string(i) + " 1 number " + std::to_string(i) + ".0");
    }
    std::string longest = "x";
    // The x takes 1 unit and each of the 16,383 emoji 2, which makes 32,767. The x also moves the
    // start of every pair to an odd offset, so a split after an even number of the text's units
    // falls inside a pair.
    for (int i = 0; i < 16383; ++i) longest += "😀";  // 32,767 UTF-16 units
    report += "end      " + longest + "\r\n";
    cells.push_back("6000 0 text \"end\"");
    cells.push_back("6000 1 text \"" + longest + "\"");
    TempFolder folder;
    WriteFileBytes(folder / "labels.prn", report);
    const RegionalSettings us{"$", ",", ".", TextEncoding::SingleByte};
    ASSERT_EQ(ConvertPrnToXls(folder / "labels.prn", folder / "labels.xls", us), "");
    // Compared as a boolean, so a failure names the reader instead of printing lists of 12,003
    // lines. The report has no dates, so pandas needs no adapted list.
    for (const Reader reader : {Reader::Xlrd, Reader::Pandas})
        EXPECT_TRUE(ReadWorkbook(folder / "labels.xls", reader) == cells) << NameOf(reader);
    for (const Program program : {Program::LibreOffice, Program::Gnumeric}) {
        if (!Installed(program)) continue;
        const Shown shown = ShownBy(program, "xls", report);
        EXPECT_TRUE(shown.shown == shown.written);
        EXPECT_EQ(shown.said, "");
    }
    // One unit more is refused, and nothing is written.
    WriteFileBytes(folder / "longer.prn", "x  " + longest + "y\r\n");
    EXPECT_THAT(ConvertPrnToXls(folder / "longer.prn", folder / "longer.xls", us),
                HasSubstr("longer than the 32,767 characters an .xls cell holds"));
    EXPECT_FALSE(std::filesystem::exists(folder / "longer.xls"));
    // Also from the last of many parts typed on several threads.
    std::string large;
    while (large.size() < (std::size_t{1} << 20)) large += "a customer name       12345.67\r\n";
    // The failing cell comes after a megabyte of ordinary rows, so the error arises at the very
    // end, when earlier parts may already be typed, and still has to become the one message
    // returned.
    WriteFileBytes(folder / "large.prn", large + "x  " + longest + "y\r\n");
    EXPECT_THAT(ConvertPrnTable("xls", folder / "large.prn", folder / "large.xls", us,
                                ParallelPlan{2, 64 << 10}),
                HasSubstr("longer than the 32,767 characters an .xls cell holds"));
    EXPECT_FALSE(std::filesystem::exists(folder / "large.xls"));
}

TEST(XlsReaders, TheFileIsACompoundDocument) {
    TempFolder folder;
    WriteFileBytes(folder / "r.prn", "a  1\r\n");
    ASSERT_EQ(ConvertPrnToXls(folder / "r.prn", folder / "r.xls",
                              {"$", ",", ".", TextEncoding::SingleByte}),
              "");
    int status = -1;
    const std::string kind = testing::RunCommand("file -b '" + (folder / "r.xls") + "'", &status);
    // `file` judges by the content and not by the extension, so naming some other kind of file
    // .xls would not pass.
    EXPECT_THAT(kind, HasSubstr("Microsoft Excel"));  // "CDFV2 Microsoft Excel"
    const std::string mime =
        testing::RunCommand("file -b --mime-type '" + (folder / "r.xls") + "'", &status);
    EXPECT_EQ(mime, "application/vnd.ms-excel\n");
}

}  // namespace
}  // namespace colvanta

namespace colvanta {
namespace {

TEST(XlsxReaders, NumbersReadBackBitForBit) {
    // Hard cases for a writer that prints doubles: what takes 17 digits, the smallest
    // magnitudes, what a double cannot hold exactly, a negative zero (a number is never -0).
    const char* const texts[] = {"0.1",
                                 "76157.43",
                                 "1e-300",
                                 "9007199254.740993",
                                 "-0.0",
                                 "4.9e-324",
                                 "2.2250738585072011e-308",
                                 "0.30000000000000004",
                                 "123456789.12345678",
                                 "179769313486.23157",
                                 "-5e-324"};
    const RegionalSettings us{"$", ",", ".", TextEncoding::SingleByte};
    std::string report;
    // The row number is the index into `texts`, which is how a cell read back finds its source
    // text below; the report must therefore have no heading line.
    for (const char* text : texts) report += std::string("n  ") + text + "\r\n";
    TempFolder folder;
    WriteFileBytes(folder / "n.prn", report);
    ASSERT_EQ(ConvertPrnToXlsx(folder / "n.prn", folder / "n.xlsx", us), "");
    const std::vector<std::string> cells = ReadWorkbook(folder / "n.xlsx", Reader::Openpyxl);
    std::size_t row = 0;
    for (const std::string& cell : cells) {
        std::istringstream fields(cell);
        std::size_t r = 0, column = 0;
        std::string type, value;
        // Skips the line with the sheet's name, where reading a number fails, and the labels in
        // column 0.
        if (!(fields >> r >> column >> type >> value) || column != 1) continue;
        ASSERT_LT(r, std::size(texts));
        SCOPED_TRACE(texts[r]);
        EXPECT_EQ(type, "number");
        // The expected double comes from the converter's own parser, so this test shows that
        // writing loses nothing; it does not judge how the parser reads the text.
        const std::optional<CellNumber> written = ParseCellNumber(texts[r], us);
        ASSERT_TRUE(written);
        // Python prints a float with enough digits to give the same double again, so strtod
        // recovers exactly what openpyxl read.
        const double read = std::strtod(value.c_str(), nullptr);
        // The bits are compared because == would take -0 for 0, and a lost or added sign would go
        // unnoticed.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(written->value))
            << value;
        ++row;
    }
    // Counts the numbers compared, since a cell missing from the reader's output would otherwise
    // pass in silence.
    EXPECT_EQ(row, std::size(texts));
}

TEST(XlsxReaders, TextsKeepWhatXmlCannotHold) {
    // XML's own characters, the end of a CDATA section, control characters, and texts
    // that look like the _xHHHH_ escapes of the format.
    const std::string report =
        "Text                 Code\r\n"
        "a<b&c>d\"e'f         ]]>\r\n"
        "x]]>y                lit_x0041_end\r\n"
        "bell\x07"
        "here         _x005F_\r\n"
        "unit\x1F"
        "sep          del\x7F"
        "ete\r\n";
    // Enough text around them that they are no sign of a binary file.
    std::string padded = report;
    for (int i = 0; i < 30; ++i) padded += "filler text          more text\r\n";
    if (Installed(Program::LibreOffice)) {
        const Shown shown = ShownBy(Program::LibreOffice, "xlsx", padded);
        EXPECT_EQ(shown.shown, shown.written);
        // The equality alone would also hold if both conversions dropped the DEL character, so its
        // presence is checked too.
        EXPECT_THAT(shown.shown, HasSubstr("del\x7F"
                                           "ete"));
    }
    // openpyxl reads the escapes as they stand, but the rest as written.
    TempFolder folder;
    // Cuts the report before the row with the bell character, which leaves openpyxl three rows
    // without control characters.
    WriteFileBytes(folder / "t.prn", report.substr(0, report.find("bell")));
    ASSERT_EQ(ConvertPrnToXlsx(folder / "t.prn", folder / "t.xlsx",
                               {"$", ",", ".", TextEncoding::SingleByte}),
              "");
    // 005F is the code of the underscore: the first one of _x0041_ is escaped, or a reader that
    // decodes escapes would turn the text into litAend. openpyxl shows that escape undecoded. The
    // backslash before the quote belongs to the script's output, not to the cell.
    EXPECT_THAT(ReadWorkbook(folder / "t.xlsx", Reader::Openpyxl),
                ::testing::ElementsAre("sheet t", "0 0 text \"Text\"", "0 1 text \"Code\"",
                                       "1 0 text \"a<b&c>d\\\"e'f\"", "1 1 text \"]]>\"",
                                       "2 0 text \"x]]>y\"", "2 1 text \"lit_x005F_x0041_end\""));
}

// What unzip and LibreOffice make of a workbook, and the cells openpyxl reads.
struct PackageReading {
    int unzipStatus = -1;
    std::string zipInfo;
    std::vector<std::string> cells;
    std::string shown;  // LibreOffice's .csv of it, where wanted
};

PackageReading ReadPackage(const TempFolder& folder, const std::string& name, bool libreOffice) {
    PackageReading reading;
    const std::string workbook = folder / name;
    testing::RunCommand("unzip -tq '" + workbook + "' >/dev/null 2>&1", &reading.unzipStatus);
    int status = -1;
    // The detailed listing is kept as text, to be searched for a mention of Zip64 and printed when
    // that check fails; its exit status is not looked at.
    reading.zipInfo = testing::RunCommand("zipinfo -v '" + workbook + "' 2>&1", &status);
    reading.cells = ReadWorkbook(workbook, Reader::Openpyxl);
    if (libreOffice && Installed(Program::LibreOffice)) {
        testing::RunCommand("cd '" + folder.path() + "' && HOME='" + folder.path() +
                                "' soffice --headless --convert-to csv --outdir out '" + name +
                                "' >/dev/null 2>&1",
                            &status);
        // Drops the 5 characters of .xlsx, as soffice names its output after the workbook:
        // plain0.xlsx gives out/plain0.csv.
        reading.shown = ReadFileBytes(folder / ("out/" + name.substr(0, name.size() - 5) + ".csv"));
    }
    return reading;
}

TEST(XlsxPackage, EveryWayOfCompressingGivesAWorkbookOfTheSameCells) {
    struct Case {
        const char* name;
        XlsxOptions options;
        bool libreOffice;
    };
    XlsxOptions plain;
    // The members in order are the number of threads, Zip64 or not, the deflate library and the
    // block size. The sizes 4096 here and 1000 below are both smaller than deflate's 32 KiB
    // window, so one window spans several blocks.
    XlsxOptions zip64Zlib{3, true, DeflateLibrary::Zlib, 4096};
    XlsxOptions manySmallBlocks{2, false, FastestDeflate(), 1000};
    XlsxOptions zip64OneThread{1, true, FastestDeflate(), 65536};
    const Case cases[] = {
        {"plain", plain, true},
        {"zip64, zlib, small blocks on three threads", zip64Zlib, true},
        {"blocks smaller than a dictionary", manySmallBlocks, false},
        {"zip64 on one thread", zip64OneThread, false},
    };
    TempFolder folder;
    const RegionalSettings us{"$", ",", ".", TextEncoding::SingleByte};
    PackageReading first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first five characters and the case's index make the file name: plain0.xlsx,
        // zip641.xlsx, block2.xlsx and zip643.xlsx. The index keeps the two Zip64 cases apart.
        const std::string name =
            std::string(c.name).substr(0, 5) + std::to_string(&c - cases) + ".xlsx";
        {
            // The inner block ends the writer's life before the file is read; Finish comes first,
            // as it writes what is still held and may throw.
            XlsxTableWriter writer(folder / name, "Sales 2026", TextEncoding::Utf8, us, c.options);
            for (int i = 0; i < 3000; ++i) {
                const std::string n = std::to_string(i);
                // The row holds views of temporary strings, which live only until this statement
                // ends, so the cells must not be gathered in one statement and written in a later
                // one. The third cell is empty except where i is a multiple of 7.
                writer.WriteRow({"Item " + n, n + ".25", i % 7 ? "" : "note ]]> & <" + n,
                                 "2026-01-" + std::to_string(1 + i % 28)});
            }
            writer.Finish();
        }
        const PackageReading reading = ReadPackage(folder, name, c.libreOffice);
        EXPECT_EQ(reading.unzipStatus, 0);
        // The flag has to match both ways: Zip64 must show up in the listing when asked for and
        // must be absent otherwise.
        EXPECT_EQ(reading.zipInfo.find("Zip64") != std::string::npos ||
                      reading.zipInfo.find("zip64") != std::string::npos,
                  c.options.zip64)
            << reading.zipInfo.substr(0, 2000);
        // The sheet's name and three filled cells in each of 3,000 rows make 9,001 lines before
        // any note is counted, so a sheet cut short fails here.
        ASSERT_GT(reading.cells.size(), 9000u);
        EXPECT_EQ(reading.cells.front(), "sheet Sales 2026");
        if (&c == cases) {
            first = reading;
            continue;
        }
        EXPECT_TRUE(reading.cells == first.cells);
        if (c.libreOffice && !first.shown.empty()) {
            EXPECT_TRUE(reading.shown == first.shown);
            // Two empty or broken exports would be equal as well; the size rules that out.
            EXPECT_GT(reading.shown.size(), 50000u);
        }
    }
}

}  // namespace
}  // namespace colvanta
