// Feeds arbitrary bytes to column detection, report layouts, number typing and the
// writers; the .xlsx packages must open and their parts parse as XML.
// The first byte chooses the legacy encoding and the reading chunk size; the rest is
// the report. Every line must become one output line that holds every field of it.
#include "common/failure.h"
#include "engine/column_layout.h"
#include "engine/column_typing.h"
#include "engine/line_reader.h"
#include "engine/line_words.h"
#include "engine/prn_table.h"
#include "engine/report_layout.h"
#include "engine/source_decoding.h"
#include "engine/source_layout.h"

#include <libxml/parser.h>
#include <minizip/unzip.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace colvanta;

namespace {

std::vector<std::string_view> OutputRows(std::string_view text) {
    std::vector<std::string_view> rows;
    for (std::size_t at; (at = text.find("\r\n")) != std::string_view::npos;) {
        rows.push_back(text.substr(0, at));
        text.remove_prefix(at + 2);
    }
    return rows;
}

// Every field of every line is in the tab-delimited row of that line: with the classic
// detection each field (two spaces part them), with the automatic one each word, bars
// aside (a table's borders are no content).
void CheckNoFieldIsLost(std::string_view report, std::string_view tabText,
                        const RegionalSettings& regional, std::size_t chunkSize,
                        ColumnDetection detection) {
    MemorySource raw(report);
    std::optional<Utf16ToUtf8Source> decoded;
    if (const auto order = DetectUtf16(raw)) decoded.emplace(raw, *order);
    ByteSource& text = decoded ? static_cast<ByteSource&>(*decoded) : raw;
    FirstPassRules rules;
    rules.detection = detection;
    const SourceLayout layout =
        ScanSourceLayout({&text}, regional.legacyEncoding, 1, chunkSize, rules);
    if (layout.utf8Bom) tabText.remove_prefix(kUtf8Bom.size());
    const std::vector<std::string_view> rows = OutputRows(tabText);
    if (static_cast<std::int64_t>(rows.size()) != layout.lineCount) std::abort();

    LineReader reader(text, chunkSize);
    reader.Rewind();
    LineScanner scanner(layout.encoding);
    std::string_view line;
    for (std::size_t r = 0; reader.Next(line); ++r) {
        if (r == 0) SkipUtf8Bom(line, layout.encoding);
        if (!layout.autoColumns) {
            for (const FieldSpan& field : scanner.Scan(line, true)) {
                if (rows[r].find(field.Text) == std::string_view::npos) std::abort();
            }
            continue;
        }
        scanner.PrepareColumns(line);
        const std::string_view columns = scanner.columnText();
        // A table's borders are no content: its bars, and the "+" of its rule lines.
        const bool ruleLine = std::all_of(columns.begin(), columns.end(),
                                          [](char c) { return c == ' ' || IsRuleCharacter(c); });
        auto parts = [&](char c) { return c == ' ' || c == '|' || (ruleLine && c == '+'); };
        for (std::size_t at = 0; at < columns.size();) {
            if (parts(columns[at])) {
                ++at;
                continue;
            }
            std::size_t end = at;
            while (end < columns.size() && !parts(columns[end])) ++end;
            const std::string_view piece = TrimControlAndSpace(
                scanner.Bytes(static_cast<std::int64_t>(at) + 1, static_cast<std::int64_t>(end)));
            if (rows[r].find(piece) == std::string_view::npos) std::abort();
            at = end;
        }
    }
}

// An .xlsx package opens, every part inflates to its CRC and parses as XML.
void CheckPackage(const std::string& package) {
    char path[] = "/tmp/prn-fuzzer-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return;
    const bool written =
        write(fd, package.data(), package.size()) == static_cast<ssize_t>(package.size());
    close(fd);
    unzFile zip = written ? unzOpen64(path) : nullptr;
    unlink(path);
    if (!zip) std::abort();
    std::string part;
    char buffer[1 << 16];
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        if (unzOpenCurrentFile(zip) != UNZ_OK) std::abort();
        part.clear();
        int n;
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) part.append(buffer, n);
        if (n < 0 || unzCloseCurrentFile(zip) != UNZ_OK) std::abort();  // a bad CRC too
        xmlDocPtr document = xmlReadMemory(part.data(), static_cast<int>(part.size()), "part.xml",
                                           nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
        if (!document) std::abort();
        xmlFreeDoc(document);
    }
    unzClose(zip);
}

// libxml2 reports each error of a part on standard error: the abort says enough.
void QuietXmlErrors(void*, const char*, ...) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t control = data[0];
    const std::string_view report(reinterpret_cast<const char*>(data + 1), size - 1);
    RegionalSettings regional;
    regional.legacyEncoding = (control & 1) ? TextEncoding::Gbk : TextEncoding::SingleByte;
    if (control & 2) regional = {"€", ".", ",", regional.legacyEncoding};
    const std::size_t chunkSize = (control & 4) ? 3 : 4096;

    xmlSetGenericErrorFunc(nullptr, QuietXmlErrors);
    for (const ColumnDetection detection : {ColumnDetection::Auto, ColumnDetection::Classic}) {
        for (const TableFormat format :
             {TableFormat::Tab, TableFormat::Csv, TableFormat::Xls, TableFormat::Xlsx}) {
            MemorySource source(report);
            StringSink sink;
            LayoutUse use;
            use.detection = detection;
            try {
                ConvertPrnStream(format, source, sink, regional, chunkSize, &use);
            } catch (const Failure&) {
                continue;  // empty reports, other files and workbook limits are refused
            }
            if (format == TableFormat::Tab)
                CheckNoFieldIsLost(report, sink.bytes(), regional, chunkSize, detection);
            if (format == TableFormat::Xlsx) CheckPackage(sink.bytes());
        }
    }

    // Under layouts: fixed breaks or detection, pages, typed and skipped columns.
    static const ReportLayout layouts[] = {
        ParseReportLayout("[Layout]\nBreaks=3,7,12\nRepeatedHeadings=drop\nSkipLines=1\n"
                          "[Numbers]\nDecimal=,\nThousands=.\nAccountingNegatives=yes\n"
                          "[Column1]\nType=date\nDateOrder=DMY\n[Column2]\nType=number\n"
                          "[Column3]\nType=skip\n[Column4]\nType=text\n",
                          "fuzz.ini"),
        ParseReportLayout("[Layout]\nRepeatedHeadings=drop\nPageBreak=none\n", "fuzz.ini"),
    };
    for (const TableFormat format : {TableFormat::Tab, TableFormat::Xls, TableFormat::Xlsx}) {
        for (const ReportLayout& layout : layouts) {
            MemorySource source(report);
            StringSink sink;
            LayoutUse use{&layout};
            use.plainNumbers = format == TableFormat::Tab;  // every cell typed
            try {
                ConvertPrnStream(format, source, sink, regional, chunkSize, &use);
            } catch (const Failure&) {
                continue;
            }
            if (format == TableFormat::Xlsx) CheckPackage(sink.bytes());
        }
    }

    // Each line on its own as the cell of one column, as a workbook writer types it.
    MemorySource source(report);
    LineReader reader(source, chunkSize);
    TableTyping typing(regional, nullptr, TextEncoding::Utf8);
    std::vector<ColumnEvidence> evidence(1);
    std::string_view line;
    while (reader.Next(line)) typing.Observe(line, ColumnType::Auto, evidence[0]);
    // The same decision, on evidence that lets no cell be taken for text unread.
    TableTyping readingAll = typing;
    std::vector<ColumnEvidence> everything = evidence;
    ++everything[0].dates;
    if (everything[0].numbers == 0) {
        everything[0].numbers = 1;
        everything[0].texts += 2;
    }
    typing.Decide(evidence);
    readingAll.Decide(everything);
    reader.Rewind();
    while (reader.Next(line)) {
        const TypedCell cell = typing.Type(0, line, ColumnType::Auto);
        const TypedCell read = readingAll.Type(0, line, ColumnType::Auto);
        if (cell.kind != read.kind || cell.contradicts != read.contradicts ||
            cell.StoredText() != read.StoredText())
            std::abort();
        if (cell.kind != TypedCell::Kind::Number) continue;
        // Never -0, and the plain text reads back as the very same double.
        const double value = cell.number.value;
        if (value == 0 && std::signbit(value)) std::abort();
        const std::string plain = cell.number.PlainText();
        if (std::strtod(plain.c_str(), nullptr) != (value == 0 ? 0.0 : value)) std::abort();
    }
    return 0;
}
