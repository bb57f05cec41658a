// Workbooks the converter writes, read back by an independent reader (python3-xlrd).
#include "engine/prn_table.h"

#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace colvanta {
namespace {

using testing::TempFolder;
using testing::WriteFileBytes;

// Every non-empty cell as "row column type value", 0-based, as xlrd reads the file.
std::vector<std::string> ReadWithXlrd(const std::string& workbook) {
    const std::string script = testing::SourceDir() + "/engine/testdata/read_workbook.py";
    // Starts at a failing value, so a run that never sets it is not taken for success.
    int status = -1;
    const std::string output =
        testing::RunCommand("/usr/bin/python3 '" + script + "' '" + workbook + "'", &status);
    // An EXPECT, because the ASSERT macros cannot be used in a function that returns a value. The
    // cells read so far are still returned and compared.
    EXPECT_EQ(status, 0) << "xlrd could not read " << workbook;
    std::vector<std::string> cells;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) cells.push_back(line);
    return cells;
}

// The name becomes part of both file names and labels failures, so two cases must not share one.
struct Case {
    const char* name;
    std::string report;
    TextEncoding legacyEncoding;
    std::vector<std::string> cells;
};

// Each report is converted to an .xls and read back, and the complete cell list is compared in
// order, so a missing, extra or moved cell fails as well as a wrong value.
TEST(WorkbookReadByXlrd, EveryCellHasItsPositionTypeAndValue) {
    const std::string longText(3000, 'y');
    // An empty line still takes a row, so "Total" in the sales case is in row 5. Leading zeros
    // keep "007" and "00123" as text, while "(12)" reads as -12 and "50%" as 0.5. The bytes A3 AC
    // are a comma in the GBK case, giving 1000, but stay two letters in the latin-1 case. The
    // Japanese text shows that valid UTF-8 wins over the legacy encoding named beside it.
    const Case cases[] = {
        {"sales",
         "        SALES REPORT\r\nItem        Qty     Price\r\nApple        12      1.50\r\n"
         "Pear          3     12.00\r\n\r\nTotal       15\r\n",
         TextEncoding::SingleByte,
         {"0 0 text \"SALES REPORT\"", "1 0 text \"Item\"", "1 1 text \"Qty\"",
          "1 2 text \"Price\"", "2 0 text \"Apple\"", "2 1 number 12.0", "2 2 number 1.5",
          "3 0 text \"Pear\"", "3 1 number 3.0", "3 2 number 12.0", "5 0 text \"Total\"",
          "5 1 number 15.0"}},
        {"numbers",
         "-$1,234.50  50%  1e3  (12)  007\r\n",
         TextEncoding::SingleByte,
         {"0 0 number -1234.5", "0 1 number 0.5", "0 2 number 1000.0", "0 3 number -12.0",
          "0 4 text \"007\""}},
        {"full values and codes",
         "Rate      Tiny      Centre  Account\r\n"
         "1.084537  0.000023  00123   0012345678\r\n",
         TextEncoding::SingleByte,
         {"0 0 text \"Rate\"", "0 1 text \"Tiny\"", "0 2 text \"Centre\"", "0 3 text \"Account\"",
          "1 0 number 1.084537", "1 1 number 2.3e-05", "1 2 text \"00123\"",
          "1 3 text \"0012345678\""}},
        {"byte-order mark and decomposed accent",
         "\xEF\xBB\xBF"
         "Cafe\u0301  Zu\u0308rich\r\n",
         TextEncoding::SingleByte,
         {"0 0 text \"Café\"", "0 1 text \"Zürich\""}},
        {"latin-1 byte pairs",
         "\xA1\xA1  \xA3\xAC\r\n",
         TextEncoding::SingleByte,
         {"0 0 text \"¡¡\"", "0 1 text \"£¬\""}},
        {"western",
         "Name      City\r\nMüller    Zürich\r\nZoë       Nîmes\r\n",
         TextEncoding::SingleByte,
         {"0 0 text \"Name\"", "0 1 text \"City\"", "1 0 text \"Müller\"", "1 1 text \"Zürich\"",
          "2 0 text \"Zoë\"", "2 1 text \"Nîmes\""}},
        {"japanese",
         "都市      人口\r\n東京      13,960,000\r\n",
         TextEncoding::SingleByte,
         {"0 0 text \"都市\"", "0 1 text \"人口\"", "1 0 text \"東京\"", "1 1 number 13960000.0"}},
        {"gbk",
         "\xB1\xB1\xBE\xA9  1\xA3\xAC"
         "000\r\n",
         TextEncoding::Gbk,
         {"0 0 text \"北京\"", "0 1 number 1000.0"}},
        {"long label",
         "x  " + longText + "\r\n",
         TextEncoding::SingleByte,
         {"0 0 text \"x\"", "0 1 text \"" + longText + "\""}},
    };
    TempFolder folder;
    const RegionalSettings us{"$", ",", ".", TextEncoding::SingleByte};
    for (const Case& c : cases) {
        // A fresh copy for each case, so that only the legacy encoding differs and none carries
        // over to the next.
        RegionalSettings regional = us;
        regional.legacyEncoding = c.legacyEncoding;
        const std::string source = folder / (std::string(c.name) + ".prn");
        const std::string workbook = folder / (std::string(c.name) + ".xls");
        WriteFileBytes(source, c.report);
        // An empty string means success. ASSERT ends the whole test here, since without a workbook
        // there is nothing to read back.
        ASSERT_EQ(ConvertPrnToXls(source, workbook, regional), "") << c.name;
        EXPECT_EQ(ReadWithXlrd(workbook), c.cells) << c.name;
    }
}

}  // namespace
}  // namespace colvanta
