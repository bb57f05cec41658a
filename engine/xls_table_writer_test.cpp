// The record stream of an .xls where readers are lenient: readers find strings by walking
// the table, Excel also by the index that EXTSST keeps.
#include "engine/prn_table.h"

#include "testing/temp_folder.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace colvanta {
namespace {

using testing::TempFolder;
using testing::WriteFileBytes;

// The "Workbook" stream of a compound document; empty when there is none.
std::string WorkbookStream(const std::string& path) {
    std::string bytes;
    GsfInput* file = gsf_input_stdio_new(path.c_str(), nullptr);
    if (!file) return bytes;
    GsfInfile* document = gsf_infile_msole_new(file, nullptr);
    GsfInput* stream = document ? gsf_infile_child_by_name(document, "Workbook") : nullptr;
    if (stream) {
        bytes.resize(static_cast<std::size_t>(gsf_input_size(stream)));
        if (!gsf_input_read(stream, bytes.size(), reinterpret_cast<guint8*>(bytes.data())))
            bytes.clear();
        g_object_unref(stream);
    }
    if (document) g_object_unref(document);
    g_object_unref(file);
    return bytes;
}

unsigned Word(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

std::uint32_t Dword(std::string_view bytes, std::size_t at) {
    return Word(bytes, at) | static_cast<std::uint32_t>(Word(bytes, at + 2)) << 16;
}

struct Record {
    unsigned number;
    std::size_t at;  // where its header begins in the stream
    std::string_view body;
};

std::vector<Record> RecordsOf(std::string_view stream) {
    std::vector<Record> records;
    for (std::size_t at = 0; at + 4 <= stream.size();) {
        const std::size_t length = Word(stream, at + 2);
        records.push_back({Word(stream, at), at, stream.substr(at + 4, length)});
        at += 4 + length;
    }
    return records;
}

TEST(XlsTableWriter, TheStreamIsBiff8AndItsIndexOfStringsPointsAtThem) {
    // Distinct labels in order, some of them UTF-16, enough for CONTINUE records.
    std::vector<std::u16string> labels;
    std::string report;
    for (int i = 0; i < 3000; ++i) {
        const std::string number = std::to_string(i);
        const std::string label = (i % 3 == 0 ? "Αθήνα_" : "Apple_") + number;
        report += label + std::string(10 - number.size(), ' ') + number + "\r\n";  // aligned
        std::u16string units = i % 3 == 0 ? u"Αθήνα_" : u"Apple_";
        for (const char digit : number) units.push_back(static_cast<char16_t>(digit));
        labels.push_back(units);
    }
    TempFolder folder;
    WriteFileBytes(folder / "r.prn", report);
    ASSERT_EQ(ConvertPrnToXls(folder / "r.prn", folder / "r.xls",
                              {"$", ",", ".", TextEncoding::SingleByte}),
              "");
    const std::string stream = WorkbookStream(folder / "r.xls");
    const std::vector<Record> records = RecordsOf(stream);
    ASSERT_GT(records.size(), 10u);
    EXPECT_EQ(records[0].number, 0x0809u);         // BOF
    EXPECT_EQ(Word(records[0].body, 0), 0x0600u);  // BIFF8
    EXPECT_EQ(Word(records[0].body, 2), 0x0005u);  // the workbook's globals
    EXPECT_EQ(records[1].number, 0x0042u);         // CODEPAGE
    EXPECT_EQ(Word(records[1].body, 0), 1200u);    // UTF-16
    std::size_t continued = 0;
    for (const Record& record : records) {
        EXPECT_LE(record.body.size(), 8224u) << std::hex << record.number;
        continued += record.number == 0x003C;
    }
    EXPECT_GT(continued, 2u);
    // The sheet begins where the workbook says.
    for (const Record& record : records) {
        if (record.number != 0x0085) continue;  // BOUNDSHEET
        const std::size_t sheet = Dword(record.body, 0);
        ASSERT_LT(sheet + 8, stream.size());
        EXPECT_EQ(Word(stream, sheet), 0x0809u);
        EXPECT_EQ(Word(stream, sheet + 6), 0x0010u);  // a worksheet
    }
    // Each row with cells has its ROW record, before its block's cells, and it spans them.
    std::vector<std::pair<unsigned, unsigned>> spans(labels.size(), {0xFFFF, 0});
    std::size_t rows = 0;
    for (const Record& record : records) {
        if (record.number == 0x0208) {
            ++rows;
            spans[Word(record.body, 0)] = {Word(record.body, 2), Word(record.body, 4)};
        } else if (record.number == 0x00FD || record.number == 0x027E || record.number == 0x0203) {
            const auto [first, end] = spans[Word(record.body, 0)];
            const unsigned column = Word(record.body, 2);
            EXPECT_TRUE(first <= column && column < end) << Word(record.body, 0);
        }
    }
    EXPECT_EQ(rows, labels.size());
    // Each entry of EXTSST names the stream position of the first string of its bucket,
    // and its offset in the record that holds it.
    const auto extSst = std::find_if(records.begin(), records.end(),
                                     [](const Record& r) { return r.number == 0x00FF; });
    ASSERT_NE(extSst, records.end());
    const unsigned perBucket = Word(extSst->body, 0);
    EXPECT_GE(perBucket, 8u);
    const std::size_t buckets = (extSst->body.size() - 2) / 8;
    EXPECT_EQ(buckets, (labels.size() + perBucket - 1) / perBucket);
    for (std::size_t k = 0; k < buckets; ++k) {
        const std::size_t at = Dword(extSst->body, 2 + 8 * k);
        const std::size_t offset = Word(extSst->body, 6 + 8 * k);
        const std::u16string& label = labels[k * perBucket];
        SCOPED_TRACE(k);
        const auto holder = std::find_if(records.begin(), records.end(), [&](const Record& r) {
            return r.at <= at && at < r.at + 4 + r.body.size();
        });
        ASSERT_NE(holder, records.end());
        EXPECT_TRUE(holder->number == 0x00FC || holder->number == 0x003C);
        EXPECT_EQ(at - holder->at, offset);
        EXPECT_EQ(Word(stream, at), label.size());
        const bool wide = stream[at + 2] == 1;
        EXPECT_EQ(wide, label[0] > 0xFF);
        EXPECT_EQ(wide ? Word(stream, at + 3) : static_cast<unsigned char>(stream[at + 3]),
                  label[0]);
    }
}

}  // namespace
}  // namespace colvanta
