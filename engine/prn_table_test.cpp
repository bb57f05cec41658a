/*
 * Runs PRN conversions and compares their results with bytes written out in the tests or with a
 * second conversion of the same text under other chunk sizes or thread counts. The stream tests
 * stay in memory, feeding a MemorySource or ChangingSource into a StringSink. The file tests share
 * the ConvertPrnFile fixture, which gives each test a fresh temporary folder; an empty string from
 * a conversion means success, anything else is the error text. After many of them the folder's
 * listing is checked too, so a stray temporary or part file fails the test. The mkfifo, chmod and
 * /proc cases need a Linux system.
 */
#include "engine/prn_table.h"

#include "common/failure.h"
#include "engine/conversion_test_support.h"
#include "testing/temp_folder.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace colvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::ReadFileBytes;
using ::testing::StartsWith;
using testing::TempFolder;
using testing::WriteFileBytes;

using testing::ConvertBytes;
using testing::kUs;

// Counting from 0, Qty starts at column 12 and Price at 20, while the title covers 8 to 19. The
// title therefore overlaps only the middle column and is expected there whole, with empty cells on
// both sides. Moving a space in these lines moves the cells that the tests expect.
const char* const kSalesReport =
    "        SALES REPORT\r\n"
    "Item        Qty     Price\r\n"
    "Apple        12      1.50\r\n"
    "Pear          3     12.00\r\n"
    "\r\n"
    "Total       15\r\n";

TEST(ConvertPrnTable, TextFormatsKeepEveryRow) {
    // Rows keep their full width: the blank line still gives two tabs, and the Total line, which
    // has no price, ends in a tab for its empty third cell.
    EXPECT_EQ(ConvertBytes(TableFormat::Tab, kSalesReport),
              "\tSALES REPORT\t\r\n"
              "Item\tQty\tPrice\r\n"
              "Apple\t12\t1.50\r\n"
              "Pear\t3\t12.00\r\n"
              "\t\t\r\n"
              "Total\t15\t\r\n");
    // The single space in "Smith, J" does not split the field; its comma is what makes the cell
    // quoted. Quotes in the source are data, so they are doubled inside a quoted cell.
    EXPECT_EQ(ConvertBytes(TableFormat::Csv, "Name      Amount\nSmith, J  \"1,234.56\"\n"),
              "Name,Amount\r\n\"Smith, J\",\"\"\"1,234.56\"\"\"\r\n");
}

TEST(ConvertPrnTable, TextFormatsKeepTheSourceBytes) {
    // Latin-1 bytes that are not UTF-8 go through unchanged.
    EXPECT_EQ(ConvertBytes(TableFormat::Csv, "M\xFCller  Z\xFCrich\r\n"),
              "M\xFCller,Z\xFCrich\r\n");
    EXPECT_EQ(ConvertBytes(TableFormat::Tab, "東京  1\r\n"), "東京\t1\r\n");
}

// The report is a few kilobytes, so the default chunk of 1 MiB takes it in one piece. A chunk of 1
// puts each CR and its LF into different reads, where a reader that forgot the CR would count two
// line ends; 7 and 100 move the cuts through the lines.
TEST(ConvertPrnTable, ResultDoesNotDependOnTheChunkSize) {
    std::string report;
    for (int i = 0; i < 200; ++i) {
        report += "Item " + std::to_string(i) + "    " + std::to_string(i * 7) + "\r\n";
        if (i % 13 == 0) report += "\r";  // a lone CR: one more blank line
    }
    MemorySource input(report);
    StringSink whole;
    ConvertPrnStream(TableFormat::Csv, input, whole, kUs);
    for (const std::size_t chunk : {1, 7, 100}) {
        MemorySource again(report);
        StringSink chunked;
        ConvertPrnStream(TableFormat::Csv, again, chunked, kUs, chunk);
        EXPECT_EQ(chunked.bytes(), whole.bytes()) << chunk;
    }
}

// Counts how often a conversion starts reading its source again.
class RewindCounter : public MemorySource {
  public:
    using MemorySource::MemorySource;
    void Rewind() override {
        ++rewinds;
        MemorySource::Rewind();
    }
    int rewinds = 0;
};

// A source whose text changes from the `changeAt`th rewind on, as a file being
// rewritten between the two passes would.
class ChangingSource : public ByteSource {
  public:
    ChangingSource(std::string first, std::string second, int changeAt)
        : texts_{std::move(first), std::move(second)}, changeAt_(changeAt) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        return current_->Read(buffer, size);
    }
    // Each rewind builds a new MemorySource, which starts at the beginning of its text. With
    // changeAt 3, the first two rewinds give the first text again, and the third and later ones
    // give the second text.
    void Rewind() override { current_.emplace(texts_[++rewinds_ >= changeAt_ ? 1 : 0]); }

  private:
    std::string texts_[2];
    int changeAt_;
    int rewinds_ = 0;
    // Built from texts_[0], so it must stay declared after texts_: members are initialized in the
    // order of their declaration.
    std::optional<MemorySource> current_{std::in_place, texts_[0]};
};

// The number of rewinds is measured on an unchanged source instead of being written here, so the
// test still holds when the detection starts reading again more or less often. The measuring run
// must use the same format and settings as the runs that follow. The second text is once a line
// shorter and once a line longer than the first.
TEST(ConvertPrnStream, ASourceThatChangesBetweenPassesIsRefused) {
    const std::string first = "a  1\r\nb  2\r\n";
    RewindCounter counter(first);
    StringSink ignored;
    ConvertPrnStream(TableFormat::Csv, counter, ignored, kUs);
    for (const char* second : {"a  1\r\n", "a  1\r\nb  2\r\nc  3\r\n"}) {
        ChangingSource source(first, second, counter.rewinds);  // the second pass's rewind
        StringSink sink;
        try {
            ConvertPrnStream(TableFormat::Csv, source, sink, kUs);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test as well.
            FAIL() << second;
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), "The source file changed while it was being converted");
        }
    }
}

class ConvertPrnFile : public ::testing::Test {
  protected:
    // Fixes the classic detection, so the tables expected by the tests that use it do not depend
    // on the automatic one. The LayoutUse is new for each call because a conversion also writes
    // its findings into it.
    std::string Convert(const char* format, const std::string& source,
                        const std::string& destination) {
        LayoutUse classic;
        classic.detection = ColumnDetection::Classic;
        return ConvertPrnTable(format, source, destination, kUs, ParallelPlan::ForThisMachine(),
                               &classic);
    }
    TempFolder folder_;
};

TEST_F(ConvertPrnFile, WritesTheDestinationAndNothingElse) {
    WriteFileBytes(folder_ / "in.prn", kSalesReport);
    EXPECT_EQ(Convert("csv", folder_ / "in.prn", folder_ / "out.csv"), "");
    EXPECT_THAT(ReadFileBytes(folder_ / "out.csv"),
                StartsWith(",SALES REPORT,\r\nItem,Qty,Price\r\n"));
    EXPECT_EQ(Convert("xls", folder_ / "in.prn", folder_ / "in.prn.xls"), "");
    EXPECT_THAT(folder_.Names(), ElementsAre("in.prn", "in.prn.xls", "out.csv"));
}

// The old destination starts as 0666, a mode that no source has here, so a result that kept the
// destination's own permissions would be noticed.
TEST_F(ConvertPrnFile, OutputsGetTheSourcesPermissions) {
    WriteFileBytes(folder_ / "in.prn", kSalesReport);
    WriteFileBytes(folder_ / "old.csv", "open to all");
    chmod((folder_ / "old.csv").c_str(), 0666);
    for (const unsigned mode : {0600u, 0640u, 0444u}) {
        chmod((folder_ / "in.prn").c_str(), mode);
        for (const char* output : {"new.csv", "old.csv"}) {
            ASSERT_EQ(Convert("csv", folder_ / "in.prn", folder_ / output), "");
            struct stat st {};
            ASSERT_EQ(stat((folder_ / output).c_str(), &st), 0);
            // st_mode also holds the file type; the mask leaves the permission bits.
            EXPECT_EQ(st.st_mode & 0777, mode) << output;
            // Puts the output back to 0666, so the next round cannot pass on a mode left over from
            // this one.
            chmod((folder_ / output).c_str(), 0666);
        }
    }
}

// The source is read twice, the second time while rows are being written. Writing straight into
// the same path would destroy lines not yet read; the temporary file takes the path's place only
// once the table is complete.
TEST_F(ConvertPrnFile, ConvertingOverTheSourceItselfIsSafe) {
    WriteFileBytes(folder_ / "report.txt", kSalesReport);
    EXPECT_EQ(Convert("tab", folder_ / "report.txt", folder_ / "report.txt"), "");
    EXPECT_THAT(ReadFileBytes(folder_ / "report.txt"), StartsWith("\tSALES REPORT\t\r\n"));
}

TEST_F(ConvertPrnFile, BadInputGivesAClearErrorAndLeavesNoFile) {
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // does here, so a plain open would hang the test.
    const std::string fifo = folder_ / "pipe.prn";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    WriteFileBytes(folder_ / "empty.prn", "");
    WriteFileBytes(folder_ / "ok.prn", "a  b\r\n");
    struct Case {
        const char* format;
        std::string source;
        std::string destination;
        std::string error;
    };
    const std::string out = folder_ / "out.csv";
    // Each case has one thing wrong. The destination and format cases use ok.prn, which converts
    // without error, so that their message can only come from the destination or the format.
    const Case cases[] = {
        {"csv", folder_ / "empty.prn", out,
         (folder_ / "empty.prn") + " is empty: it holds no text to convert"},
        {"csv", folder_ / "missing.prn", out, "Cannot open file " + (folder_ / "missing.prn")},
        {"csv", folder_.path(), out, "Cannot open file " + folder_.path()},
        {"csv", fifo, out, "Cannot open file " + fifo},  // must not wait for a writer
        {"csv", folder_ / "ok.prn", folder_ / "nowhere/out.csv",
         "Cannot create file " + (folder_ / "nowhere/out.csv")},
        {"csv", folder_ / "ok.prn", "/proc/out.csv",
         "Cannot create file /proc/out.csv"},  // refuses even root
        {"tab", folder_ / "ok.prn", folder_.path(), "Cannot create file " + folder_.path()},
        {"pdf", folder_ / "ok.prn", out, "Destination file format pdf does not exist!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Convert(c.format, c.source, c.destination), c.error) << c.source;
    }
    EXPECT_THAT(folder_.Names(), ElementsAre("empty.prn", "ok.prn", "pipe.prn"));
}

TEST_F(ConvertPrnFile, FailedWorkbookKeepsTheOldDestination) {
    std::string tooMany;
    // One line more than the 65536 rows an .xls sheet holds, so the limit itself is tested and not
    // just a very long file.
    for (int i = 0; i < 65537; ++i) tooMany += "x  1\n";
    std::string wide;
    for (int i = 0; i < 300; ++i) wide += "c" + std::to_string(i) + "  ";
    WriteFileBytes(folder_ / "long.prn", tooMany);
    WriteFileBytes(folder_ / "wide.prn", wide);
    WriteFileBytes(folder_ / "hebrew.prn", "שלום  1\n");
    WriteFileBytes(folder_ / "out.xls", "previous workbook");
    EXPECT_THAT(Convert("xls", folder_ / "long.prn", folder_ / "out.xls"),
                AllOf(HasSubstr("65537 lines"), HasSubstr("65536 rows"), HasSubstr(".xlsx, .csv")));
    EXPECT_THAT(Convert("xls", folder_ / "wide.prn", folder_ / "out.xls"),
                AllOf(HasSubstr("256 columns"), HasSubstr(".xlsx, .csv")));
    // Must come before the Hebrew report is converted, since that conversion succeeds and replaces
    // out.xls.
    EXPECT_EQ(ReadFileBytes(folder_ / "out.xls"), "previous workbook");
    EXPECT_THAT(folder_.Names(), ElementsAre("hebrew.prn", "long.prn", "out.xls", "wide.prn"));
    // Any script fits: the labels are Unicode.
    EXPECT_EQ(Convert("xls", folder_ / "hebrew.prn", folder_ / "out.xls"), "");
    EXPECT_THAT(ReadFileBytes(folder_ / "out.xls"), StartsWith("\xD0\xCF\x11\xE0"));
    // The text formats have no such limits.
    EXPECT_EQ(Convert("csv", folder_ / "wide.prn", folder_ / "wide.csv"), "");
    EXPECT_EQ(ReadFileBytes(folder_ / "wide.csv").substr(0, 9), "c0,c1,c2,");
}

TEST_F(ConvertPrnFile, HugeLinesAndManyFieldsConvertWhole) {
    // 50 MiB in one field, yet still within kMaxLineBytes, beyond which a file is refused as no
    // text report.
    const std::string hugeField(50 << 20, 'x');
    WriteFileBytes(folder_ / "huge.prn", "a  " + hugeField + "\r\nb  c\r\n");
    EXPECT_EQ(Convert("csv", folder_ / "huge.prn", folder_ / "huge.csv"), "");
    EXPECT_EQ(ReadFileBytes(folder_ / "huge.csv"), "a," + hugeField + "\r\nb,c\r\n");

    std::string fields;
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        fields += (i ? "  " : "") + std::to_string(i);
        expected += (i ? "\t" : "") + std::to_string(i);
    }
    WriteFileBytes(folder_ / "fields.prn", fields);
    EXPECT_EQ(Convert("tab", folder_ / "fields.prn", folder_ / "fields.txt"), "");
    // The source has no line break at its end; the last row is still written and closed with CR
    // LF.
    EXPECT_EQ(ReadFileBytes(folder_ / "fields.txt"), expected + "\r\n");
}

// Counting bytes from 0, the first line is blank at 7 and 8 and the second at 6 and 7, so only 7
// is blank in both and separates the columns. The output keeps the source's bytes, including the
// UTF-8 pair in the first line.
TEST_F(ConvertPrnFile, InvalidUtf8IsReadAsSingleBytes) {
    // One stray byte makes the whole file single-byte: "Müller" in UTF-8 is then
    // seven columns wide and the columns follow the bytes.
    WriteFileBytes(folder_ / "mixed.prn",
                   "M\xC3\xBCller  1\r\nZ\xFC"
                   "rich  2\r\n");
    EXPECT_EQ(Convert("csv", folder_ / "mixed.prn", folder_ / "mixed.csv"), "");
    EXPECT_EQ(ReadFileBytes(folder_ / "mixed.csv"),
              "M\xC3\xBCller,1\r\nZ\xFC"
              "rich,2\r\n");
}

TEST_F(ConvertPrnFile, ALegacyReportIsNotReadWholeAsUtf8First) {
    // Its first line is no UTF-8: the other parts of the first pass stop, and the report
    // is read in its legacy encoding, then written: twice, and a little.
    std::string report = "Z\xFCrich  1\r\n";
    while (report.size() < (std::size_t{8} << 20)) report += "Item  12345.67  more words\r\n";
    WriteFileBytes(folder_ / "legacy.prn", report);
    // The counter keeps running across conversions, so only the difference belongs to this one.
    const std::uint64_t before = SourceBytesRead();
    // Parts of 256 KiB cut the 8 MiB report into about 32, of which four threads work on at most
    // four at once. Only the first part holds the byte that rules out UTF-8.
    ASSERT_EQ(ConvertPrnTable("csv", folder_ / "legacy.prn", folder_ / "legacy.csv", kUs,
                              ParallelPlan{4, std::int64_t{256} << 10}),
              "");
    const double reads = static_cast<double>(SourceBytesRead() - before) / report.size();
    EXPECT_GE(reads, 2.0);
    // Reading the whole report as UTF-8 before starting again would bring the ratio to about 3.
    // The limit of 2.5 leaves about 4 MiB for parts already begun when the first one fails.
    EXPECT_LT(reads, 2.5) << reads;
    EXPECT_EQ(ReadFileBytes(folder_ / "legacy.csv").substr(0, 9), "Z\xFCrich,1,");
}

TEST_F(ConvertPrnFile, PartsConvertedAtOnceGiveTheBytesOfOnePass) {
    // Widest lines, line breaks of every kind, a non-UTF-8 byte and a NUL in different
    // parts of the file.
    std::string plain;
    std::string widestLate;
    for (int i = 0; i < 300; ++i) {
        const std::string breaks[] = {"\r\n", "\n", "\r"};
        plain += "Item " + std::to_string(i) + "  " + std::to_string(i * 13 % 1000) + ",50" +
                 breaks[i % 3];
        widestLate +=
            "Müller  " + std::to_string(i) + (i == 250 ? "  extra  wide  line" : "") + "\r\n";
    }
    // The last line alone is not UTF-8. Earlier parts have by then measured "Müller" as six
    // characters wide, and must be measured again as seven bytes.
    const std::string invalidLate = widestLate + "Z\xFCrich  1\r\n";
    // The NUL is built with a count because the literal "\0" would convert to an empty string. The
    // cut at a third of the text may fall inside a line.
    const std::string nulInside =
        plain.substr(0, plain.size() / 3) + std::string(1, '\0') + widestLate;
    const std::string bomFirst = "\xEF\xBB\xBF" + widestLate;
    // What the first lines say of the columns is not what the whole report says: a
    // decimal point that later turns out a comma, a column of names that later holds
    // numbers and dates.
    std::string decidedLate;
    for (int i = 0; i < 300; ++i) {
        const bool late = i >= 60;
        decidedLate += "Paid  " + std::to_string(i % 90 + 1) + (late ? ",5" : ".5") + "  " +
                       (late && i % 2 ? std::to_string(i % 28 + 1) + "/01/2026"
                                      : "Note " + std::to_string(i)) +
                       "\r\n";
    }
    const std::string texts[] = {plain, widestLate, invalidLate, nulInside, bomFirst, decidedLate};
    for (std::size_t t = 0; t < std::size(texts); ++t) {
        const std::string source = folder_ / ("parts" + std::to_string(t) + ".prn");
        WriteFileBytes(source, texts[t]);
        for (const auto& [name, format] : {std::pair{"csv", TableFormat::Csv},
                                           {"tab", TableFormat::Tab},
                                           {"xls", TableFormat::Xls},
                                           {"xlsx", TableFormat::Xlsx}}) {
            for (const ColumnDetection detection :
                 {ColumnDetection::Auto, ColumnDetection::Classic}) {
                std::string onePass;
                if (format == TableFormat::Xls || format == TableFormat::Xlsx) {
                    // A workbook is named after its report: the one pass converts the file.
                    LayoutUse alone;
                    alone.detection = detection;
                    ASSERT_EQ(ConvertPrnTable(name, source, folder_ / "alone", kUs,
                                              ParallelPlan{1, 97}, &alone),
                              "");
                    onePass = ReadFileBytes(folder_ / "alone");
                    // A file left here would be counted in the folder check at the end of the
                    // test.
                    std::filesystem::remove(folder_ / "alone");
                } else {
                    onePass = ConvertBytes(format, texts[t], kUs, detection);
                }
                for (const unsigned threads : {2u, 3u, 7u}) {
                    // At 97 bytes a part holds only a handful of lines, so even these short texts
                    // give far more parts than threads, and the rows have to be put back in order.
                    const ParallelPlan plan{threads, 97};  // many small parts
                    const std::string destination = folder_ / "parts.out";
                    LayoutUse use;
                    use.detection = detection;
                    // Stops at a failure, because the destination would then still hold the table
                    // of an earlier round, and comparing it would say nothing about this one.
                    ASSERT_EQ(ConvertPrnTable(name, source, destination, kUs, plan, &use), "");
                    EXPECT_EQ(ReadFileBytes(destination), onePass)
                        << "text " << t << ", " << name << ", " << threads << ", "
                        << ColumnDetectionName(detection);
                }
            }
        }
    }
    // The six sources and parts.out, which each round replaces, make seven names.
    EXPECT_EQ(folder_.Names().size(), std::size(texts) + 1);  // no part files left behind
}

}  // namespace
}  // namespace colvanta
