// Feeds arbitrary bytes to column detection, number typing and the three writers.
// The first byte chooses the legacy encoding and the reading chunk size; the rest is
// the report.
#include "common/failure.h"
#include "engine/cell_number.h"
#include "engine/column_layout.h"
#include "engine/line_reader.h"
#include "engine/prn_table.h"
#include "engine/source_layout.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace colvanta;

namespace {

std::size_t CountLineBreaks(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++count;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t control = data[0];
    const std::string_view report(reinterpret_cast<const char*>(data + 1), size - 1);
    RegionalSettings regional;
    regional.legacyEncoding = (control & 1) ? TextEncoding::Gbk : TextEncoding::SingleByte;
    if (control & 2) regional = {"€", ".", ",", regional.legacyEncoding};
    const std::size_t chunkSize = (control & 4) ? 3 : 4096;

    std::int64_t lines = -1;
    for (const TableFormat format : {TableFormat::Tab, TableFormat::Csv, TableFormat::Xls}) {
        MemorySource source(report);
        StringSink sink;
        try {
            ConvertPrnStream(format, source, sink, regional, chunkSize);
        } catch (const Failure&) {
            continue;  // empty reports and workbook limits are refused with a message
        }
        if (format == TableFormat::Tab) {
            MemorySource again(report);
            lines = ScanSourceLayout({&again}, regional.legacyEncoding, 1, chunkSize).lineCount;
            // Every source line becomes exactly one output line.
            if (static_cast<std::int64_t>(CountLineBreaks(sink.bytes())) != lines) std::abort();
        }
    }

    // Each line on its own as a cell, as the workbook writer would type it.
    MemorySource source(report);
    LineReader reader(source, chunkSize);
    std::string_view line;
    while (reader.Next(line)) {
        (void)ParseCellNumber(line, regional);
        (void)ParseStrippedNumber(line, "", "%", ",");
    }
    return 0;
}
