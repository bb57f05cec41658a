// Numbers and dates from the command line: the same workbook in every locale, plain
// numbers on request, a warning for cells written with the other decimal separator.
#include "shell/program_process_test_support.h"
#include "testing/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace colvanta {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::Outcome;
using testing::ReadFileBytes;
using testing::SourceDir;
using testing::TempFolder;
using testing::WriteFileBytes;

// Makes the locale when the machine lacks it; false when it cannot (not root).
bool HaveLocale(const std::string& name, const std::string& input) {
    // locale -a spells "de_DE.UTF-8" as "de_DE.utf8".
    const std::string check = "locale -a 2>/dev/null | tr -d - | grep -qix '" + input + ".utf8'";
    if (std::system(check.c_str()) == 0) return true;
    const std::string make = "localedef -i " + input + " -f UTF-8 " + name + " >/dev/null 2>&1";
    return std::system(make.c_str()) == 0 && std::system(check.c_str()) == 0;
}

class NumbersCommandLineTest : public ::testing::Test {
  protected:
    NumbersCommandLineTest() { std::filesystem::create_directories(root_ / "home"); }
    ~NumbersCommandLineTest() override { unsetenv("LC_ALL"); }

    Outcome Run(const std::vector<std::string>& arguments, const std::string& locale) {
        setenv("LC_ALL", locale.c_str(), 1);
        return testing::RunProgram(root_.path(), arguments);
    }
    std::string Cells(const std::string& workbook) {
        int status = -1;
        const std::string cells =
            testing::RunCommand("/usr/bin/python3 '" + SourceDir() +
                                    "/engine/testdata/read_xlsx.py' '" + workbook + "' --formats",
                                &status);
        EXPECT_EQ(status, 0) << "openpyxl could not read " << workbook;
        return cells;
    }

    TempFolder root_;
};

TEST_F(NumbersCommandLineTest, TheExampleLedgerGivesTheSameWorkbookInEveryLocale) {
    // A decimal comma of the machine's must reach neither the sheet's numbers nor its
    // column widths, and the report's own separators decide, not the machine's.
    std::string first;
    for (const auto& [locale, input] : {std::pair<std::string, std::string>{"C.UTF-8", ""},
                                        {"de_DE.UTF-8", "de_DE"},
                                        {"fr_FR.UTF-8", "fr_FR"}}) {
        if (!input.empty() && !HaveLocale(locale, input)) {
            // Only a machine where the test cannot be root skips this.
            GTEST_SKIP() << "cannot make the locale " << locale << " (localedef needs root)";
        }
        const std::string out = root_ / ("out-" + input);
        const Outcome run =
            Run({"--format", "xlsx", "--output-dir", out, SourceDir() + "/examples/GL-2026-01.prn"},
                locale);
        ASSERT_EQ(run.exitCode, 0) << locale << ": " << run.err;
        const std::string cells = Cells(out + "/GL-2026-01.xlsx");
        EXPECT_THAT(cells, HasSubstr("4 3 number 1200.0 #,##0.00\n")) << locale;
        EXPECT_THAT(cells, HasSubstr("5 3 number 42.1 0.00\n")) << locale;
        EXPECT_THAT(cells, HasSubstr("6 3 number -315.5 0.00\n")) << locale;
        EXPECT_THAT(cells, HasSubstr("12 3 number -820.4 0.00;(0.00)\n")) << locale;
        EXPECT_THAT(cells, HasSubstr("4 0 date 2026-01-02 dd.mm.yyyy\n")) << locale;
        if (first.empty()) first = cells;
        EXPECT_EQ(cells, first) << locale;
    }
}

TEST_F(NumbersCommandLineTest, PlainNumbersAndTheOtherSeparatorsWarning) {
    const std::string report =
        "Date        Amount\r\n"
        "24.12.2026  1.234,50\r\n"
        "25.12.2026  7,25\r\n"
        "26.12.2026  12.5\r\n"
        "27.12.2026  (3,00)\r\n";
    WriteFileBytes(root_ / "r.prn", report);
    struct Case {
        std::vector<std::string> switches;
        const char* file;
        const char* written;  // the .csv, or empty for a workbook
    };
    const Case cases[] = {
        // Text formats keep the report's text unless asked.
        {{"--format", "csv"},
         "r.csv",
         "Date,Amount\r\n24.12.2026,\"1.234,50\"\r\n25.12.2026,\"7,25\"\r\n26.12.2026,12.5\r\n"
         "27.12.2026,\"(3,00)\"\r\n"},
        {{"--format", "csv", "--plain-numbers"},
         "r.csv",
         "Date,Amount\r\n2026-12-24,1234.50\r\n2026-12-25,7.25\r\n2026-12-26,12.5\r\n"
         "2026-12-27,-3.00\r\n"},
        {{"--format", "xlsx"}, "r.xlsx", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.switches;
        arguments.insert(arguments.end(), {"--output-dir", root_ / "out", root_ / "r.prn"});
        const Outcome run = Run(arguments, "C.UTF-8");
        // A warning is no error: the exit code stays 0.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const bool typed = std::string(c.written).empty() || c.switches.size() > 2;
        const std::string warning = "Warning, " + (root_ / "r.prn") + " was converted to " +
                                    (root_ / (std::string("out/") + c.file)) +
                                    ", but cells kept as text, written with another decimal "
                                    "separator than their column (1): B4 \"12.5\"";
        if (typed) {
            EXPECT_THAT(run.err, HasSubstr(warning)) << c.file;
        } else {
            EXPECT_THAT(run.err, Not(HasSubstr("Warning"))) << c.file;
        }
        if (*c.written) {
            EXPECT_EQ(ReadFileBytes(root_ / (std::string("out/") + c.file)), c.written)
                << c.switches.size();
        } else {
            EXPECT_THAT(Cells(root_ / (std::string("out/") + c.file)),
                        HasSubstr("3 1 text \"12.5\"\n"));
        }
    }
    // The option's setting does the same, and stays off until chosen.
    EXPECT_THAT(ReadFileBytes(root_ / "home/set.ini"), Not(HasSubstr("Plain Numbers")));
}

TEST_F(NumbersCommandLineTest, AnEmptyReportSaysSo) {
    WriteFileBytes(root_ / "empty.prn", "");
    const Outcome run = Run({"--format", "csv", root_ / "empty.prn"}, "C.UTF-8");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err,
                HasSubstr((root_ / "empty.prn") + " is empty: it holds no text to convert"));
    EXPECT_FALSE(std::filesystem::exists(root_ / "empty.csv"));
}

}  // namespace
}  // namespace colvanta
