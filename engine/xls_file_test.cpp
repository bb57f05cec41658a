/*
 * Checks the bytes a TXLSfile produces, mostly in memory and in two tests through a real file.
 * Cells are put into a workbook, Records writes it to a StringSink, and the result is compared as
 * hex text or read at fixed offsets. Those offsets rest on one layout: 10 bytes of BOF, 12 of
 * DIMENSIONS, the cells from byte 22, and 4 bytes of EOF. StoreLabels allows for the CODEPAGE
 * record that may come between BOF and DIMENSIONS.
 */
#include "engine/xls_file.h"

#include "common/failure.h"
#include "testing/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace colvanta {
namespace {

using ::testing::HasSubstr;

// Pairs are separated by spaces, so n bytes give 3n - 1 characters. The loop variable is unsigned
// because a byte such as 0xFC could otherwise be negative, and c >> 4 would index before the
// digits.
std::string Hex(const std::string& bytes) {
    std::string hex;
    for (const unsigned char c : bytes) {
        if (!hex.empty()) hex += ' ';
        hex += "0123456789ABCDEF"[c >> 4];
        hex += "0123456789ABCDEF"[c & 15];
    }
    return hex;
}

// Lets the Failure of a label that cannot be written pass through, which the refusal test relies
// on.
std::string Records(const TXLSfile& workbook) {
    StringSink sink;
    workbook.WriteRecords(sink);
    return sink.bytes();
}

constexpr const char* kBof = "09 08 06 00 00 00 10 00 00 00";
// Rows 0 to 1000 (E8 03) and columns 0 to 100 (64 00), the fixed defaults of TDimension.
constexpr const char* kDimensions = "00 00 08 00 00 00 E8 03 00 00 64 00";
constexpr const char* kEof = "0A 00 00 00";

// Positions count from 1 in the calls and from 0 in the records, so cell (2, 2) is stored as 01 00
// 01 00. 12.5 is the double 0x4029000000000000, lowest byte first.
TEST(TXLSfile, WritesTheDocumentedBytes) {
    TXLSfile workbook;
    workbook.PutLabel(1, 1, 0, "Item");
    workbook.PutNumber(2, 2, 0, 12.5);
    EXPECT_EQ(Hex(Records(workbook)),
              std::string(kBof) + " " + kDimensions +
                  " 04 00 0C 00 00 00 00 00 00 00 00 04 49 74 65 6D"
                  " 03 00 0F 00 01 00 01 00 00 00 00 00 00 00 00 00 00 29 40 " +
                  kEof);
}

TEST(TXLSfile, EmptySheetIs26Bytes) {
    TXLSfile workbook;
    workbook.PutLabel(1, 1, 0, "gone");
    workbook.ResetSheet();
    const std::string bytes = Records(workbook);
    EXPECT_EQ(bytes.size(), 26u);
    EXPECT_EQ(Hex(bytes), std::string(kBof) + " " + kDimensions + " " + kEof);
}

TEST(TXLSfile, CellsKeepTheirOrderAndDimensionsStayFixed) {
    TXLSfile workbook;
    // Row 5000 is stored as 4999 (87 13) and column 200 as 199 (C7 00); the row comes first in the
    // record although the column comes first in the call. Both lie outside the 1000 by 100 of
    // DIMENSIONS, which must not change.
    workbook.PutNumber(200, 5000, 0, 1);
    workbook.PutLabel(1, 1, 0, "a");
    workbook.PutLabel(1, 1, 0, "b");  // same position: both written, in order
    const std::string bytes = Records(workbook);
    EXPECT_EQ(Hex(bytes.substr(10, 12)), kDimensions);
    EXPECT_EQ(Hex(bytes.substr(22, 8)), "03 00 0F 00 87 13 C7 00");
    // The number record takes 4 + 15 bytes, so the first label starts at 22 + 19 = 41. Its text
    // follows 12 bytes of header, position, attributes and length, at 53; the second label starts
    // at 54 and has its text at 66.
    EXPECT_EQ(Hex(bytes.substr(41, 4)), "04 00 09 00");
    EXPECT_EQ(bytes[53], 'a');
    EXPECT_EQ(bytes[66], 'b');
}

TEST(TXLSfile, LabelRecordsFitTheirText) {
    struct Case {
        std::size_t length;
        const char* header;  // record number and body length
    };
    // Both label forms have 8 bytes before the text, so the body length is 8 more than the text:
    // 255 gives 263 (07 01), 8216 gives 8224 (20 20).
    const Case cases[] = {
        {0, "04 00 08 00"},
        {255, "04 00 07 01"},
        {256, "04 02 08 01"},  // the wider label record
        {8216, "04 02 20 20"},
    };
    for (const Case& c : cases) {
        TXLSfile workbook;
        workbook.PutLabel(3, 2, 0, std::string(c.length, 'x'));
        const std::string bytes = Records(workbook);
        // Cuts off the 22 bytes before the cell and the 4 of EOF, leaving the label record alone.
        const std::string record = bytes.substr(22, bytes.size() - 22 - 4);
        EXPECT_EQ(Hex(record.substr(0, 4)), c.header) << c.length;
        EXPECT_EQ(record.size(), 4 + 8 + c.length);
        EXPECT_EQ(Hex(record.substr(4, 4)), "01 00 02 00");  // row, column
        if (c.length > 255) {
            EXPECT_EQ(Hex(record.substr(8, 4)).substr(0, 5), "00 00");  // format index 0
            EXPECT_EQ(static_cast<unsigned char>(record[10]) |
                          static_cast<unsigned char>(record[11]) << 8,
                      c.length);
        } else {
            EXPECT_EQ(static_cast<unsigned char>(record[11]), c.length);
        }
    }
}

TEST(TXLSfile, RefusesWhatAWorksheetCannotHold) {
    TXLSfile tooLong;
    tooLong.PutLabel(1, 1, 0, std::string(8217, 'x'));
    // A label's length is checked on writing, not by PutLabel; positions, below, are refused as
    // soon as the cell is put.
    EXPECT_THROW(Records(tooLong), Failure);

    TXLSfile workbook;
    EXPECT_NO_THROW(workbook.PutNumber(256, 65536, 0, 1));
    EXPECT_THROW(workbook.PutNumber(257, 1, 0, 1), Failure);
    EXPECT_THROW(workbook.PutLabel(1, 65537, 0, "x"), Failure);
    EXPECT_THROW(workbook.PutLabel(0, 1, 0, "x"), Failure);
}

TEST(TXLSfile, AttributeFlagsSetTheirBytes) {
    struct Case {
        std::uint16_t flags;
        std::array<std::uint8_t, 3> bytes;
    };
    // Alignment shares the third byte with shading and borders. Of several alignments left wins
    // over center, and center over right; acFill is added to the result, so right (3) with fill
    // (4) gives 7.
    const Case cases[] = {
        {0, {0, 0, 0}},
        {acHidden | acLocked, {0xC0, 0, 0}},
        {acShaded | acBottomBorder | acTopBorder | acRightBorder | acLeftBorder, {0, 0, 0xF8}},
        {acLeft | acCenter | acRight, {0, 0, 0x01}},
        {acCenter | acRight, {0, 0, 0x02}},
        {acRight | acFill, {0, 0, 0x07}},
        {acFill, {0, 0, 0x04}},
    };
    for (const Case& c : cases) EXPECT_EQ(AttributeBytes(c.flags), c.bytes) << c.flags;
}

// The code page record that follows BOF, if any, and the first label's stored bytes.
struct Stored {
    std::optional<std::uint16_t> codePage;
    std::string firstLabel;
};

// The first label must be stored in at most 255 bytes, since its length is read from the one-byte
// field of the short record.
Stored StoreLabels(TextEncoding encoding, const std::vector<std::string>& labels) {
    TXLSfile workbook;
    workbook.SetTextEncoding(encoding);
    for (std::size_t i = 0; i < labels.size(); ++i)
        workbook.PutLabel(1, static_cast<int>(i + 1), 0, labels[i]);
    const std::string bytes = Records(workbook);
    Stored stored;
    std::size_t at = 10;
    // The explicit length 4 keeps the zero bytes, at the first of which the literal would
    // otherwise end. Without a code page, DIMENSIONS stands here and starts with 00 00, so the two
    // cannot be confused.
    if (bytes.substr(10, 4) == std::string("\x42\x00\x02\x00", 4)) {
        stored.codePage =
            static_cast<unsigned char>(bytes[14]) | static_cast<unsigned char>(bytes[15]) << 8;
        at = 16;
    }
    at += 12;  // DIMENSIONS
    const std::size_t length = static_cast<unsigned char>(bytes[at + 11]);
    stored.firstLabel = bytes.substr(at + 12, length);
    return stored;
}

TEST(TXLSfile, StoresLabelsInTheFirstCodePageThatHoldsThemAll) {
    struct Case {
        TextEncoding encoding;
        std::vector<std::string> labels;
        std::optional<std::uint16_t> codePage;
        std::string firstLabel;
    };
    // One code page serves the whole sheet: "Müller" alone fits 1252 with ü as FC, but beside "北京"
    // it moves to 936, where ü takes two bytes. Single-byte and GBK labels keep their bytes.
    const Case cases[] = {
        {TextEncoding::Utf8, {"Item", "12 apples"}, std::nullopt, "Item"},
        {TextEncoding::Utf8, {"Müller", "Zoë"}, 1252, "M\xFCller"},
        {TextEncoding::Utf8,
         {"Łódź"},
         1250,
         "\xA3\xF3"
         "d\x9F"},
        {TextEncoding::Utf8, {"Москва"}, 1251, "\xCC\xEE\xF1\xEA\xE2\xE0"},
        {TextEncoding::Utf8, {"Αθήνα"}, 1253, "\xC1\xE8\xDE\xED\xE1"},
        {TextEncoding::Utf8, {"İzmir"}, 1254, "\xDDzmir"},
        {TextEncoding::Utf8, {"東京"}, 932, "\x93\x8C\x8B\x9E"},
        {TextEncoding::Utf8, {"Müller", "北京"}, 936, "M\xA8\xB9ller"},
        {TextEncoding::SingleByte, {"M\xFCller"}, 1252, "M\xFCller"},
        {TextEncoding::Gbk, {"\xB1\xB1\xBE\xA9"}, 936, "\xB1\xB1\xBE\xA9"},
    };
    for (const Case& c : cases) {
        const Stored stored = StoreLabels(c.encoding, c.labels);
        EXPECT_EQ(stored.codePage, c.codePage) << c.labels[0];
        EXPECT_EQ(stored.firstLabel, c.firstLabel) << c.labels[0];
    }
}

TEST(TXLSfile, TextNoCodePageHoldsIsRefusedAndNothingIsWritten) {
    testing::TempFolder folder;
    TXLSfile workbook;
    workbook.SetTextEncoding(TextEncoding::Utf8);
    workbook.PutLabel(1, 1, 0, "שלום");  // Hebrew is in none of the workbook code pages
    workbook.FileName = folder / "out.xls";
    try {
        workbook.WriteWorkbook();
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_THAT(failure.what(), HasSubstr(".csv or .txt"));
    }
    // Not even a partly written or temporary file may stay behind.
    EXPECT_TRUE(folder.Names().empty());
}

TEST(TXLSfile, WriteWorkbookCreatesFileNameOrSaysWhyNot) {
    testing::TempFolder folder;
    TXLSfile workbook;
    workbook.FileName = folder / "out.xls";
    workbook.WriteWorkbook();
    EXPECT_EQ(testing::ReadFileBytes(folder / "out.xls").size(), 26u);

    // The folder "missing" does not exist, so the file cannot be created.
    workbook.FileName = folder / "missing/out.xls";
    try {
        workbook.WriteWorkbook();
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.what(), "Cannot create file " + workbook.FileName);
    }
}

}  // namespace
}  // namespace colvanta
