// How the bytes of a report become its text: NUL bytes, UTF-16, the UTF-8 byte-order
// mark, single-byte text, and files that are no text report at all.
#include "engine/prn_table.h"

#include "engine/conversion_test_support.h"
#include "engine/line_reader.h"
#include "engine/source_decoding.h"
#include "engine/source_text.h"
#include "testing/temp_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

namespace colvanta {
namespace {

using namespace std::string_literals;
using ::testing::ElementsAre;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

using testing::ConvertBytes;
using testing::kUs;
const std::string kBom = "\xEF\xBB\xBF";

// `utf8` (ASCII and two-byte characters only, enough here) as UTF-16 with a mark.
std::string Utf16(std::string_view utf8, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        unsigned unit = c;
        if (c >= 0xC0) unit = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

TEST(ReportText, NulBytesReadAsSpaces) {
    struct Case {
        std::string report;
        std::string csv;
    };
    const Case cases[] = {
        {std::string("a\0b  1\r\nc  2\r\n", 14), "a b,1\r\nc,2\r\n"},
        {std::string("a  1\r\n\0\0\0  2\r\nc  3\r\n", 19), "a,1\r\n,2\r\nc,3\r\n"},
        {std::string("\0\0\0", 3), "\r\n"},     // a line of spaces: a row without cells
        {std::string("x\0\0y", 4), "x,y\r\n"},  // two NULs separate fields as two spaces do
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertBytes(TableFormat::Csv, c.report), c.csv);

    // A NUL early in a long report ends nothing.
    std::string report;
    for (int i = 0; i < 10000; ++i) report += "line " + std::to_string(i) + "  " + "1\r\n";
    report[report.find("line 5 ") + 4] = '\0';
    const std::string csv = ConvertBytes(TableFormat::Csv, report);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 10000);
    EXPECT_THAT(csv, ::testing::HasSubstr("line 9999,1\r\n"));
}

TEST(ReportText, Utf16IsReadAsUtf8WithAByteOrderMark) {
    const std::string utf8 = "Name      Stadt\r\nMüller    Zürich\r\n";
    const std::string utf8Csv = "Name,Stadt\r\nMüller,Zürich\r\n";
    for (const bool bigEndian : {false, true}) {
        const std::string utf16 = Utf16(utf8, bigEndian);
        EXPECT_EQ(ConvertBytes(TableFormat::Csv, utf16), kBom + utf8Csv) << bigEndian;
        EXPECT_EQ(ConvertBytes(TableFormat::Tab, utf16),
                  kBom + "Name\tStadt\r\nMüller\tZürich\r\n");
        EXPECT_EQ(ConvertBytes(TableFormat::Xls, utf16), ConvertBytes(TableFormat::Xls, utf8));
    }
    // Not valid UTF-16: read as before, byte by byte.
    const std::string odd = Utf16("a  b", false) + "x";
    const std::string unpaired = Utf16("a  b", false) + std::string("\x00\xD8", 2);
    const std::string lowFirst = std::string("\xFF\xFE\x00\xDC\x41\x00", 6);
    for (const std::string& bytes : {odd, unpaired, lowFirst}) {
        MemorySource source(bytes);
        EXPECT_FALSE(DetectUtf16(source)) << bytes.size();
    }
    const std::string pair("\xFF\xFE\x3D\xD8\x00\xDE", 6);  // U+1F600
    MemorySource surrogates(pair);
    ASSERT_EQ(DetectUtf16(surrogates), Utf16Order::LittleEndian);
    Utf16ToUtf8Source decoded(surrogates, Utf16Order::LittleEndian);
    char bytes[16];
    EXPECT_EQ(std::string(bytes, decoded.Read(bytes, sizeof bytes)), kBom + "\xF0\x9F\x98\x80");
}

TEST(ReportText, Utf8ByteOrderMarkTakesNoColumn) {
    const std::string twin =
        "Item        Qty\r\n"
        "Apple        12\r\n";
    const std::string withBom = kBom + twin;
    EXPECT_EQ(ConvertBytes(TableFormat::Csv, withBom), kBom + ConvertBytes(TableFormat::Csv, twin));
    EXPECT_EQ(ConvertBytes(TableFormat::Tab, withBom), kBom + ConvertBytes(TableFormat::Tab, twin));
    EXPECT_EQ(ConvertBytes(TableFormat::Xls, withBom), ConvertBytes(TableFormat::Xls, twin));
    // A title indented past the mark keeps its column.
    const std::string titled = "   T  x\r\na  b  c\r\n";
    EXPECT_EQ(ConvertBytes(TableFormat::Csv, kBom + titled),
              kBom + ConvertBytes(TableFormat::Csv, titled));
    // Reports joined one after another: a mark inside the text keeps its bytes in the
    // text formats and is no part of a workbook cell.
    const std::string joined = twin + kBom + "Pear         3\r\n";
    EXPECT_EQ(ConvertBytes(TableFormat::Xls, kBom + joined),
              ConvertBytes(TableFormat::Xls, twin + "Pear         3\r\n"));
    EXPECT_THAT(ConvertBytes(TableFormat::Csv, joined), ::testing::HasSubstr(kBom + "Pear"));
    // A mark in text that is not UTF-8 is three Latin-1 letters, as before.
    EXPECT_EQ(ConvertBytes(TableFormat::Csv, kBom + "a  b\xE9\r\n"), kBom + "a,b\xE9\r\n");
}

TEST(ReportText, BytePairsAreReplacedOnlyInGbkText) {
    struct Case {
        TextEncoding legacy;
        std::string report;
        std::string csv;
    };
    const Case cases[] = {
        {TextEncoding::SingleByte, "\xA1\xA1  \xA3\xAC  x\xA3\xAEy\xA1\xA4",
         "\xA1\xA1,\xA3\xAC,x\xA3\xAEy\xA1\xA4\r\n"},
        {TextEncoding::Gbk,
         "a\xA1\xA1"
         "b  1\xA3\xAC"
         "000",
         "a,b,\"1,000\"\r\n"},
        // UTF-8 text keeps its normalisation whatever the legacy encoding.
        {TextEncoding::SingleByte, "A\u3000B  1\uFF0C000", "A,B,\"1,000\"\r\n"},
    };
    for (const Case& c : cases) {
        RegionalSettings regional = kUs;
        regional.legacyEncoding = c.legacy;
        EXPECT_EQ(ConvertBytes(TableFormat::Csv, c.report, regional), c.csv) << c.report;
    }
}

std::int64_t ResidentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST(ReportText, GbkTextOnManyThreadsLeavesNoConverterBehind) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer keeps freed memory, so resident memory says nothing";
#endif
    // The engine's threads end with each conversion; a service makes thousands.
    const auto convertOnThreads = [](int count) {
        for (int i = 0; i < count; ++i) {
            std::thread([] {
                std::string utf8;
                LegacyToUtf8("\xC4\xE3\xBA\xC3", TextEncoding::Gbk, utf8);
            }).join();
        }
    };
    convertOnThreads(200);  // what the allocator keeps for threads anyway
    const std::int64_t before = ResidentKilobytes();
    convertOnThreads(3000);
    // An open converter per ended thread is about 4 KB: 12 MB for these.
    EXPECT_LT(ResidentKilobytes() - before, 4096);
}

class NotATextReportTest : public ::testing::Test {
  protected:
    std::string Convert(const std::string& name) {
        return ConvertPrnTable("csv", folder_ / name, folder_ / "out.csv", kUs);
    }
    TempFolder folder_;
};

TEST_F(NotATextReportTest, ProgramsImagesAndEndlessLinesAreRefused) {
    // 1% of the first 64 KiB may be control bytes; TAB, LF, VT, FF, CR, ESC and NUL are
    // a report's own and never count.
    std::string onePercent(10000, 'x');
    for (int i = 0; i < 100; ++i) onePercent[i * 100] = '\x01';
    std::string overOnePercent = onePercent;
    overOnePercent[5] = '\x7F';
    std::string reportControls;
    for (int i = 0; i < 1000; ++i) reportControls += "a\tb\v\f\x1B[1m\0  1\r\n"s;
    std::string binaryAfterStart(70000, 'x');
    for (std::size_t i = 66000; i < binaryAfterStart.size(); ++i) binaryAfterStart[i] = '\x02';
    std::string elf =
        "\x7F"
        "ELF\x02\x01\x01";
    for (int i = 0; i < 500; ++i) elf += std::string("\x03\x00\x3E\x00\x01\x00\x00\x00", 8);

    struct Case {
        const char* name;
        std::string bytes;
        bool refused;
    };
    const Case cases[] = {
        {"one-percent.prn", onePercent, false},
        {"over.prn", overOnePercent, true},
        {"report-controls.prn", reportControls, false},
        {"late-binary.prn", binaryAfterStart, false},  // only the first 64 KiB are looked at
        {"program.prn", elf, true},
        {"long-line.prn", std::string(kMaxLineBytes + 1, 'x'), true},
        {"longest-line.prn", std::string(kMaxLineBytes, 'x') + "\r\n", false},
    };
    for (const Case& c : cases) {
        WriteFileBytes(folder_ / c.name, c.bytes);
        EXPECT_EQ(Convert(c.name), c.refused ? (folder_ / c.name) + " is not a text report" : "")
            << c.name;
        EXPECT_EQ(access((folder_ / "out.csv").c_str(), F_OK) == 0, !c.refused) << c.name;
        unlink((folder_ / "out.csv").c_str());
        unlink((folder_ / c.name).c_str());
    }
}

TEST_F(NotATextReportTest, AHugeFileOfNulsIsRefusedAfterItsFirstLine) {
    // 20 GB of NULs without a line break, held sparse on disk: refused once the first
    // line is longer than a report's, not after reading it all.
    const std::string path = folder_ / "sparse.prn";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    if (ftruncate(fd, std::int64_t{20} << 30) != 0) {
        close(fd);
        GTEST_SKIP() << "no sparse files here";
    }
    close(fd);
    for (const unsigned threads : {1u, 4u}) {
        EXPECT_EQ(ConvertPrnTable("tab", path, folder_ / "out.txt", kUs, ParallelPlan{threads}),
                  path + " is not a text report");
    }
    EXPECT_THAT(folder_.Names(), ElementsAre("sparse.prn"));
}

}  // namespace
}  // namespace colvanta

namespace colvanta {
namespace {

// Everything a source gives, `step` bytes at a time.
std::string ReadAll(ByteSource& source, std::size_t step) {
    std::string text;
    std::vector<char> buffer(step);
    while (const std::size_t n = source.Read(buffer.data(), buffer.size()))
        text.append(buffer.data(), n);
    return text;
}

TEST(ReportText, ANamedEncodingIsReadAsUtf8) {
    struct Case {
        const char* encoding;
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {"CP850", "K\x94ln  \x9B", "Köln  ø"},
        {"CP437", "\xC9\xCD\xBB", "╔═╗"},
        {"ISO-8859-15", "\xA4 5", "€ 5"},
        {"SHIFT_JIS", "\x93\x8C\x8B\x9E", "東京"},
        {"GBK", "\xB1\xB1\xBE\xA9", "北京"},
        // A byte the encoding lacks, and a sequence cut off by the end: U+FFFD each.
        {"UTF-8",
         "a\xFF"
         "b\xE6\x9D",
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        // Long enough to cross the source's own buffers, read in steps of every size.
        std::string bytes, utf8;
        for (int i = 0; i < 20000; ++i) {
            bytes += c.bytes + "\r\n";
            utf8 += c.utf8 + "\r\n";
        }
        if (std::string(c.encoding) == "UTF-8") {
            bytes = c.bytes;
            utf8 = c.utf8;
        }
        MemorySource source(bytes);
        EncodedToUtf8Source decoded(source, c.encoding);
        for (const std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
            EXPECT_EQ(ReadAll(decoded, step), utf8) << c.encoding << " " << step;
            decoded.Rewind();
        }
    }
    MemorySource none("x");
    EXPECT_THROW(EncodedToUtf8Source(none, "NO-SUCH-CODEPAGE"), Failure);
}

}  // namespace
}  // namespace colvanta
