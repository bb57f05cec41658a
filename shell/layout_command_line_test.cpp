// Report layouts from the command line and the watcher: the real executable.
#include "shell/program_process_test_support.h"
#include "testing/process_state.h"
#include "testing/temp_folder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

// Two columns that detection merges: the code runs into the name.
const char* const kReport =
    "CODE NAME      QTY\r\n"
    "A1234Apple     12\r\n"
    "B9   Pear      3\r\n";
// Without a layout the code and the name stay one cell, and the three spaces inside "B9   Pear"
// are kept.
const char* const kDetected = "CODE NAME,QTY\r\nA1234Apple,12\r\nB9   Pear,3\r\n";
// Breaks count from 1 and name the first character of a column: in "A1234Apple     12" the name
// starts at 6 and the quantity at 16. The padding around each cell is dropped.
const char* const kByLedger = "CODE,NAME,QTY\r\nA1234,Apple,12\r\nB9,Pear,3\r\n";
const char* const kLedger = "[Layout]\nMask=GL*.prn;ledger_*.txt   ; a comment\nBreaks=6,16\n";

// Gives each test a fresh folder with a home/layouts inside, where the program looks for layouts
// by name or by mask.
class LayoutCommandLineTest : public ::testing::Test {
  protected:
    LayoutCommandLineTest() { std::filesystem::create_directories(root_ / "home/layouts"); }

    void WriteLayout(const std::string& name, const std::string& text) {
        WriteFileBytes(root_ / ("home/layouts/" + name), text);
    }

    TempFolder root_;
};

TEST_F(LayoutCommandLineTest, AReportFollowsTheNamedLayoutOrTheFirstWhoseMaskMatchesOrNone) {
    // One run of the program: the layouts in its folder, its arguments, and what it must write,
    // return and say. The report names in the arguments are relative to the test's folder.
    struct Case {
        const char* name;
        std::map<std::string, std::string> layouts;
        std::vector<std::string> arguments;
        std::string csvFile;
        std::string csv;  // empty: no file written
        int exitCode;
        std::vector<std::string> said;  // on standard error
    };
    // Most cases share this one layout; GL0126.prn and LEDGER_1.TXT match its masks, plain.prn
    // does not, so plain.prn shows whether a layout named in the arguments is really used.
    const std::map<std::string, std::string> ledger{{"ledger.ini", kLedger}};
    const Case cases[] = {
        {"by mask", ledger, {"--format", "csv", "GL0126.prn"}, "GL0126.csv", kByLedger, 0, {}},
        {"by the second mask, any case",
         ledger,
         {"--format", "csv", "LEDGER_1.TXT"},
         "LEDGER_1.csv",
         kByLedger,
         0,
         {}},
        {"none matches: as without layouts",
         ledger,
         {"--format", "csv", "plain.prn"},
         "plain.csv",
         kDetected,
         0,
         {}},
        {"named",
         ledger,
         {"--format", "csv", "--layout", "ledger", "plain.prn"},
         "plain.csv",
         kByLedger,
         0,
         {}},
        {"named with /layout:",
         ledger,
         {"/f:6", "/layout:ledger", "plain.prn"},
         "plain.csv",
         kByLedger,
         0,
         {}},
        {"named with --layout=",
         ledger,
         {"--format=csv", "--layout=ledger.ini", "plain.prn"},
         "plain.csv",
         kByLedger,
         0,
         {}},
        {"the first in name order",
         {{"b.ini", "[Layout]\nMask=GL*\nBreaks=6\n"}, {"ledger.ini", kLedger}},
         {"--format", "csv", "GL0126.prn"},
         "GL0126.csv",
         "CODE,NAME      QTY\r\nA1234,Apple     12\r\nB9,Pear      3\r\n",
         0,
         {}},
        {"a named layout that is missing",
         ledger,
         {"--format", "csv", "--layout", "missing", "GL0126.prn"},
         "GL0126.csv",
         "",
         1,
         {"layouts/missing.ini", "No such file"}},
        {"a layout path that names no file",
         ledger,
         {"--format", "csv", "--layout", "../set", "GL0126.prn"},
         "GL0126.csv",
         "",
         1,
         {"../set", "No such file"}},
        {"a layout by its path",
         {},
         {"--format", "csv", "--layout", "./mine.ini", "plain.prn"},
         "plain.csv",
         kByLedger,
         0,
         {}},
        {"a broken layout whose mask matches never falls back",
         {{"a.ini", "[Layout]\nMask=GL*.prn\nBreaks=6,x\n"}, {"ledger.ini", kLedger}},
         {"--format", "csv", "GL0126.prn"},
         "GL0126.csv",
         "",
         1,
         {"layouts/a.ini", "[Layout] Breaks=6,x"}},
        {"a broken layout whose mask does not match is not looked at",
         {{"a.ini", "[Layout]\nMask=*.txt\nBreaks=6,x\n"}, {"ledger.ini", kLedger}},
         {"--format", "csv", "GL0126.prn"},
         "GL0126.csv",
         kByLedger,
         0,
         {}},
        {"a column the report lacks",
         {{"ledger.ini", "[Layout]\nMask=GL*\n[Column9]\nType=text\n"}},
         {"--format", "csv", "GL0126.prn"},
         "GL0126.csv",
         "",
         1,
         {"ledger.ini", "[Column9]"}},
    };
    WriteFileBytes(root_ / "mine.ini", kLedger);  // a layout outside the layouts folder
    for (const Case& c : cases) {
        // The folder is emptied for each case, since a layout left from the case before could
        // match by its mask and change the result.
        std::filesystem::remove_all(root_ / "home/layouts");
        std::filesystem::create_directories(root_ / "home/layouts");
        for (const auto& [file, text] : c.layouts) WriteLayout(file, text);
        for (const char* report : {"GL0126.prn", "LEDGER_1.TXT", "plain.prn"})
            WriteFileBytes(root_ / report, kReport);
        // Several cases write the same CSV name. An old file would make a failing run look as if
        // it had written one, or hide that a good run wrote nothing.
        std::filesystem::remove(root_ / c.csvFile);
        const testing::Outcome run = testing::RunProgram(root_.path(), c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.err;
        // An empty expectation means that the run must leave no file at all, not an empty one: a
        // layout error stops the conversion before any output.
        if (c.csv.empty()) {
            EXPECT_FALSE(std::filesystem::exists(root_ / c.csvFile)) << c.name;
        } else {
            EXPECT_EQ(ReadFileBytes(root_ / c.csvFile), c.csv) << c.name;
        }
        for (const std::string& part : c.said) EXPECT_THAT(run.err, HasSubstr(part)) << c.name;
    }
}

// Unlike a broken layout whose mask matches, which fails the report, an entry that cannot be read
// is passed over with a message and the search goes on to ledger.ini. The names begin with a, b
// and c so that they sort before it.
TEST_F(LayoutCommandLineTest, AFileOfTheFolderThatCannotBeReadIsSkippedAndSaidOnce) {
    WriteLayout("ledger.ini", kLedger);
    // Opening a FIFO to read normally blocks until a writer comes, and none does here, so a plain
    // open would hang the run.
    ASSERT_EQ(mkfifo((root_ / "home/layouts/a-fifo.ini").c_str(), 0644), 0);  // never waited on
    std::filesystem::create_directories(root_ / "home/layouts/b-folder.ini");
    // The link points to itself, so following it can never reach a file.
    std::filesystem::create_symlink("c-loop.ini", root_ / "home/layouts/c-loop.ini");
    // Three reports in one run: the folder matters for each of them, yet each bad entry may be
    // named only once.
    for (const char* report : {"GL0126.prn", "GL0226.prn", "plain.prn"})
        WriteFileBytes(root_ / report, kReport);
    const testing::Outcome run = testing::RunProgram(
        root_.path(), {"--format", "csv", "GL0126.prn", "GL0226.prn", "plain.prn"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(root_ / "GL0126.csv"), kByLedger);
    EXPECT_EQ(ReadFileBytes(root_ / "GL0226.csv"), kByLedger);
    EXPECT_EQ(ReadFileBytes(root_ / "plain.csv"), kDetected);
    for (const char* file : {"a-fifo.ini", "b-folder.ini", "c-loop.ini"}) {
        const std::string said = "layouts/" + std::string(file) + " cannot be read";
        const std::size_t first = run.err.find(said);
        EXPECT_NE(first, std::string::npos) << file << "\n" << run.err;
        // Searching on from one character past the first hit finds a second message if there is
        // one.
        EXPECT_EQ(run.err.find(said, first + 1), std::string::npos) << file << " said twice";
    }
    EXPECT_THAT(run.err, HasSubstr("3 converted, 0 failed"));
}

// The cell is reported by its place in the sheet, third column and second row, hence C2. The exit
// code is 1 although the CSV is written with the text unchanged, so a caller cannot take exit code
// 1 to mean that no file exists.
TEST_F(LayoutCommandLineTest, CellsOfNumberColumnsThatAreNoNumbersAreErrorsButKept) {
    WriteLayout("stock.ini", "[Layout]\nMask=*.prn\nBreaks=6,16\n[Column3]\nType=number\n");
    WriteFileBytes(root_ / "s.prn", "CODE NAME      QTY\r\nA1   Apple     n/a\r\n");
    const testing::Outcome run = testing::RunProgram(root_.path(), {"--format", "csv", "s.prn"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, AllOf(HasSubstr("was converted to"), HasSubstr("C2 \"n/a\"")));
    EXPECT_EQ(ReadFileBytes(root_ / "s.csv"), "CODE,NAME,QTY\r\nA1,Apple,n/a\r\n");
    EXPECT_THAT(ReadFileBytes(root_ / "home/error.log"), HasSubstr("C2 \"n/a\""));
}

TEST_F(LayoutCommandLineTest, ShowColumnsPrintsTheBreaksAndTheCells) {
    // kLedger ends within its [Layout] section, so the added line is one more key of that section.
    WriteLayout("ledger.ini", std::string(kLedger) + "RepeatedHeadings=drop\n");
    WriteFileBytes(root_ / "GL1.prn", std::string(kReport) + "\f" + kReport);
    const testing::Outcome shown = testing::RunProgram(root_.path(), {"--show-columns", "GL1.prn"});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    // The bars of the marker row stand over the breaks. Each report line has a six-character
    // number in front, so breaks 1, 6 and 16 put them at characters 7, 12 and 22.
    EXPECT_THAT(shown.out, AllOf(HasSubstr("layout ledger"), HasSubstr("1, 6, 16"),
                                 HasSubstr("      |    |         |\n"
                                           "    1 CODE NAME      QTY\n"),
                                 HasSubstr("    2 | A1234 | Apple | 12"),
                                 HasSubstr("    4 (a repeated page heading: dropped)"),
                                 HasSubstr("    5 | A1234 | Apple | 12"),
                                 HasSubstr("    6 | B9    | Pear  | 3")));
    // Showing the columns only prints; it must not leave a converted file behind.
    EXPECT_FALSE(std::filesystem::exists(root_ / "GL1.xls"));
    // Without a layout: the detected columns; a report that cannot be read is an error.
    WriteFileBytes(root_ / "other.prn", kReport);
    const testing::Outcome other =
        testing::RunProgram(root_.path(), {"--show-columns", "other.prn"});
    // other.prn matches no mask. The first cell is padded to the ten characters of "A1234Apple",
    // the longest in its column.
    EXPECT_THAT(other.out, AllOf(HasSubstr("columns detected"), HasSubstr("| CODE NAME  | QTY")));
    // Numbers and dates show what is stored, so that a misreading shows before converting.
    WriteFileBytes(root_ / "de.prn", "Datum       Betrag\r\n15.01.2026  1.200,00\r\n");
    const testing::Outcome german = testing::RunProgram(root_.path(), {"--show-columns", "de.prn"});
    // The day comes first in the date, and in the amount the point groups thousands while the
    // comma starts the decimals, so 1.200,00 is stored as 1200 and not as 1.2.
    EXPECT_THAT(german.out, HasSubstr("    2 | 15.01.2026 → 2026-01-15 (date, dd.mm.yyyy) | "
                                      "1.200,00 → 1200 (number, #,##0.00)\n"));
    const testing::Outcome missing =
        testing::RunProgram(root_.path(), {"--show-columns", "x/none.prn"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_THAT(missing.err, HasSubstr("x/none.prn"));
    // A break no report has is refused, never an attempt at a table of that width.
    WriteLayout("huge.ini", "[Layout]\nBreaks=9000000000000000000\n");
    const testing::Outcome huge =
        testing::RunProgram(root_.path(), {"--layout", "huge", "--show-columns", "other.prn"});
    EXPECT_EQ(huge.exitCode, 1) << huge.err;
    EXPECT_THAT(huge.err, HasSubstr("layouts/huge.ini: [Layout] Breaks=9000000000000000000"));
}

// plain.prn matches neither mask of the ledger layout, so the three columns can come only from the
// layout that the watch itself names.
TEST_F(LayoutCommandLineTest, AWatchFollowsItsLayout) {
    std::filesystem::create_directories(root_ / "in");
    WriteLayout("ledger.ini", kLedger);
    // The record ends with the layout's name, on a line of its own after the format.
    WriteFileBytes(root_ / "home/watcher.ini",
                   "record count3=1\r\n1\r\n" + (root_ / "in") + "\r\n" + (root_ / "out") +
                       "\r\n*.prn\r\nNo\r\n6=CSV(Comma delimited)(*.csv)\r\nledger\r\n");
    testing::ProgramProcess service(root_.path(), {"/min"}, true);
    // Until the program catches SIGTERM, the signal would simply kill it, and the exit code
    // checked at the end would not be that of an orderly stop.
    ASSERT_TRUE(service.WaitUntilCatching(SIGTERM));
    ASSERT_TRUE(testing::WaitUntil([&] {
        return testing::WatchesFolder(service.pid(), root_ / "in");
    }));  // the folder is watched
    // The report is dropped only once the folder is watched, so that it arrives as a new file and
    // is not one found at the start.
    WriteFileBytes(root_ / "in/plain.prn", kReport);
    testing::WaitForPath(root_ / "out/plain.csv");
    service.Signal(SIGTERM);
    EXPECT_EQ(service.Finish().exitCode, 0);
    // The CSV is read after the service has ended, so a half-written file is never compared.
    EXPECT_EQ(ReadFileBytes(root_ / "out/plain.csv"), kByLedger);
}

}  // namespace
}  // namespace colvanta
