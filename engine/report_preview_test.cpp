// The preview of a report: the conversion's own cells for its first lines.
#include "engine/report_preview.h"

#include "common/failure.h"
#include "engine/conversion_test_support.h"
#include "engine/prn_table.h"
#include "testing/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace colvanta {
namespace {

using ::testing::HasSubstr;
using testing::kUs;
using testing::TempFolder;
using testing::WriteFileBytes;

// Rows of a tab-delimited table.
std::vector<std::string> Rows(const std::string& tab) {
    // Only text closed by CR LF becomes a row: "a\r\nb" gives just "a". An empty line stays as an
    // empty row, so the comparison with the preview keeps its positions.
    std::vector<std::string> rows;
    for (std::size_t at = 0, end; (end = tab.find("\r\n", at)) != std::string::npos; at = end + 2)
        rows.push_back(tab.substr(at, end - at));
    return rows;
}

std::string Joined(const std::vector<std::string>& cells) {
    std::string row;
    // The tab goes before each cell but the first, so empty cells still count: {"a", "", "b"}
    // becomes "a\t\tb", the form in which the tab conversion writes a row.
    for (std::size_t k = 0; k < cells.size(); ++k) row += (k ? "\t" : "") + cells[k];
    return row;
}

// Dates fill display columns 1 to 10, items start at 12 and quantities at 22. The second page
// repeats the three heading lines, with its form feed at the front of the fifth line.
const char* const kPagedReport =
    "STOCK          Page 1\r\n"
    "Date       Item      Qty\r\n"
    "---------- --------- ---\r\n"
    "01.02.2026 Apple      12\r\n"
    "\fSTOCK          Page 2\r\n"
    "Date       Item      Qty\r\n"
    "---------- --------- ---\r\n"
    "02.02.2026 Pear        3\r\n";

TEST(ReportPreview, ShowsTheCellsTheConversionWrites) {
    TempFolder folder;
    WriteFileBytes(folder / "r.prn", kPagedReport);
    // Two breaks make three columns. The second is skipped, which leaves two types to expect
    // below, Date and Auto.
    const ReportLayout layout = ParseReportLayout(
        "[Layout]\nBreaks=12,22\nRepeatedHeadings=drop\n[Column1]\nType=date\nDateOrder=DMY\n"
        "[Column2]\nType=skip\n",
        "l.ini");
    LayoutUse use{&layout};
    // An empty result means success. Stopping here otherwise keeps the test from comparing the
    // preview with a file that was not written.
    ASSERT_EQ(ConvertPrnTable("tab", folder / "r.prn", folder / "r.txt", kUs,
                              ParallelPlan::ForThisMachine(), &use),
              "");
    const std::vector<std::string> written = Rows(testing::ReadFileBytes(folder / "r.txt"));
    // Both entry points must agree with the same written file. The 100 lines asked for are more
    // than the report has, so all 8 come back.
    for (const bool start : {false, true}) {
        const ReportPreview preview = start
                                          ? PreviewReportStart(folder / "r.prn", kUs, &layout, 100)
                                          : PreviewReport(folder / "r.prn", kUs, &layout, 100);
        EXPECT_FALSE(preview.detected);
        EXPECT_EQ(preview.breaks, (std::vector<std::int64_t>{12, 22}));
        EXPECT_EQ(preview.types, (std::vector<ColumnType>{ColumnType::Date, ColumnType::Auto}));
        ASSERT_EQ(preview.lines.size(), 8u);
        std::vector<std::string> shown;
        // Dropped headings are listed in the preview but are no rows of the output, so they are
        // left out before the comparison.
        for (const ReportPreview::Line& line : preview.lines) {
            if (!line.dropped) shown.push_back(Joined(line.cells));
        }
        EXPECT_EQ(shown, written);
        EXPECT_TRUE(preview.lines[4].dropped);
        EXPECT_EQ(preview.lines[4].text, "STOCK          Page 2");  // the form feed taken out
        // The cell holds the converted ISO date, while the report itself says 02.02.2026.
        EXPECT_EQ(preview.lines[7].cells[0], "2026-02-02");
    }
}

TEST(ReportPreview, TheStartOfALargeReportIsReadAlone) {
    TempFolder folder;
    std::string report;
    for (int i = 0; i < 200000; ++i) report += "Item" + std::to_string(i) + "     12\r\n";
    report += "Caf\xE9\r\n";  // Latin-1 at the very end: the whole report is not UTF-8
    WriteFileBytes(folder / "big.prn", report);
    // Lines that are not aligned: two spaces part their fields the classic way only.
    const ReportPreview start =
        PreviewReportStart(folder / "big.prn", kUs, nullptr, 500, ColumnDetection::Classic);
    ASSERT_EQ(start.lines.size(), 500u);
    // Items are numbered from 0, so the 500th line holds Item499.
    EXPECT_EQ(start.lines[499].cells, (std::vector<std::string>{"Item499", "12"}));
    // UTF-16: cut after a whole line break.
    std::string utf16 = "\xFF\xFE";
    for (int i = 0; i < 600000; ++i) {
        // An ASCII character followed by a zero byte is one little-endian UTF-16 unit, matching
        // the mark FF FE. The zero is appended as a char, since a "\0" literal would append
        // nothing.
        for (const char c : std::string("A  1\r\n")) {
            utf16 += c;
            utf16 += '\0';
        }
    }
    WriteFileBytes(folder / "wide.prn", utf16);
    const ReportPreview wide = PreviewReportStart(folder / "wide.prn", kUs, nullptr, 10);
    ASSERT_EQ(wide.lines.size(), 10u);
    EXPECT_EQ(wide.lines[9].cells, (std::vector<std::string>{"A", "1"}));
    // Not a report: the conversion's message.
    WriteFileBytes(folder / "image.prn", std::string(4096, '\x01'));
    try {
        PreviewReportStart(folder / "image.prn", kUs, nullptr, 10);
        // Reached only when nothing was thrown, so a silently accepted image fails the test.
        ADD_FAILURE();
    } catch (const Failure& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("is not a text report"));
    }
}

}  // namespace
}  // namespace colvanta
