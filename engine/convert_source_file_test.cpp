/*
 * Converts small files in a temporary folder and judges each conversion by the string it returns,
 * empty on success and a message otherwise, and by the bytes and names then found in the folder. A
 * conversion test writes its source first and then goes through the fixture's Convert, which fixes
 * the regional settings. The format table is tested without files, through lookups on a freshly
 * built table.
 */
#include "engine/convert_source_file.h"

#include "common/failure.h"
#include "engine/format_table.h"
#include "testing/temp_folder.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace colvanta {
namespace {

using ::testing::ElementsAre;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

const RegionalSettings kUs{"$", ",", ".", TextEncoding::SingleByte};

class ConvertSourceFileTest : public ::testing::Test {
  protected:
    std::string Convert(const std::string& source, const std::string& destination,
                        const std::string& code = "6") {
        return ConvertSourceFile(source, destination, code, kUs);
    }
    TempFolder folder_;
};

TEST_F(ConvertSourceFileTest, EachCodeSelectsItsFormat) {
    WriteFileBytes(folder_ / "in.prn", "a  1\r\n");
    EXPECT_EQ(Convert(folder_ / "in.prn", folder_ / "out.csv", "6"), "");
    EXPECT_EQ(Convert(folder_ / "in.prn", folder_ / "out.txt", "-4158"), "");
    EXPECT_EQ(Convert(folder_ / "in.prn", folder_ / "out.xls", "-4143"), "");
    EXPECT_EQ(ReadFileBytes(folder_ / "out.csv"), "a,1\r\n");
    EXPECT_EQ(ReadFileBytes(folder_ / "out.txt"), "a\t1\r\n");
    // Only the first eight bytes are compared, while the text files are compared whole. On a
    // shorter file substr gives what there is, and the comparison fails.
    EXPECT_EQ(ReadFileBytes(folder_ / "out.xls").substr(0, 8), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

TEST_F(ConvertSourceFileTest, UnknownCodesNeverSucceed) {
    WriteFileBytes(folder_ / "in.prn", "a  1\r\n");
    // The code must match as text: "6 " is refused although 6 is known. For the empty code the
    // message ends in the space before it.
    for (const std::string code : {"0", "52", "-4142", "six", "6 ", ""}) {
        EXPECT_EQ(Convert(folder_ / "in.prn", folder_ / "out.csv", code),
                  "Unknown destination file format " + code);
    }
    EXPECT_THAT(folder_.Names(), ElementsAre("in.prn"));
}

TEST_F(ConvertSourceFileTest, NamesWithBracketsAreReadAndWrittenAsTheyAre) {
    // A file named as the bracket-free form of the source is someone else's: it is
    // neither converted, nor replaced, nor removed.
    WriteFileBytes(folder_ / "report[1].prn", "new  1\r\n");
    WriteFileBytes(folder_ / "report(1).prn", "old  2\r\n");
    EXPECT_EQ(Convert(folder_ / "report[1].prn", folder_ / "report[1].csv"), "");
    EXPECT_EQ(ReadFileBytes(folder_ / "report[1].csv"), "new,1\r\n");
    EXPECT_EQ(ReadFileBytes(folder_ / "report(1).prn"), "old  2\r\n");
    EXPECT_THAT(folder_.Names(), ElementsAre("report(1).prn", "report[1].csv", "report[1].prn"));
}

TEST_F(ConvertSourceFileTest, TheDestinationFolderMustExist) {
    WriteFileBytes(folder_ / "in.prn", "a  1\r\n");
    struct Case {
        std::string destination;
        std::string error;
    };
    // A missing folder, a destination without any folder, whose message starts with the space
    // after the empty folder name, and a file standing where the folder should be.
    const Case cases[] = {
        {folder_ / "out[2]/x.csv", (folder_ / "out[2]") + " directory do not exist"},
        {"x.csv", " directory do not exist"},
        {folder_ / "in.prn/x.csv", (folder_ / "in.prn") + " directory do not exist"},
    };
    for (const Case& c : cases) EXPECT_EQ(Convert(folder_ / "in.prn", c.destination), c.error);
}

TEST_F(ConvertSourceFileTest, NoConversionWritesOverItsOwnSource) {
    WriteFileBytes(folder_ / "report.txt", "a  1\r\n");
    // A hard link is a second name for the same file, which comparing paths as text would miss.
    // Without it hard.txt would be an ordinary new destination, so the test stops here if linking
    // fails.
    ASSERT_EQ(link((folder_ / "report.txt").c_str(), (folder_ / "hard.txt").c_str()), 0);
    for (const char* destination : {"report.txt", "hard.txt", "./report.txt"}) {
        EXPECT_EQ(Convert(folder_ / "report.txt", folder_ / destination, "-4158"),
                  "The destination " + (folder_ / destination) + " is the source file itself");
    }
    // Opening the destination for writing before the check would have emptied this file.
    EXPECT_EQ(ReadFileBytes(folder_ / "report.txt"), "a  1\r\n");
}

TEST(FormatTable, HoldsTheFormatsInPickerOrder) {
    const FormatTable table = BuildFormatTable();
    EXPECT_EQ(FormatTableText(table),
              "-4143=Excel Files(*.xls)\r\n-4158=Text(Tab delimited)(*.txt)\r\n6=CSV(Comma "
              "delimited)(*.csv)\r\n51=Excel Workbook(*.xlsx)");
    EXPECT_EQ(FormatCodeAt(table, 1), "-4158");
    EXPECT_EQ(FormatExtensionAt(table, 2), ".csv");
    EXPECT_EQ(FormatExtensionAt(table, 3), ".xlsx");
    // Caught by hand since the message is checked too; ADD_FAILURE reports the case where nothing
    // is thrown.
    try {
        FormatExtensionAt(table, 4);
        ADD_FAILURE() << "format 4 was found";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "Destination file format 4 does not exist!");
    }
    for (const auto& [name, code] : {std::pair{"xlsx", "51"},
                                     {"XLS", "-4143"},
                                     {".csv", "6"},
                                     {"Txt", "-4158"},
                                     {"pdf", ""},
                                     {"", ""}}) {
        EXPECT_EQ(FormatCodeByName(table, name), code) << name;
    }
    EXPECT_THROW(FormatCodeAt(table, -1), Failure);
    std::vector<std::string> shown;
    for (const TFormatNode& node : table) shown.push_back(FormatShownName(node));
    EXPECT_THAT(shown, ElementsAre("Excel workbook (.xls)", "Tab-delimited text (.txt)",
                                   "Comma-separated values (.csv)", "Excel workbook (.xlsx)"));
    // A node that is not in the table is shown by its display line.
    EXPECT_EQ(FormatShownName({"7=Other(*.x)", "7", ".x"}), "7=Other(*.x)");
}

}  // namespace
}  // namespace colvanta
