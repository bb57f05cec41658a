#pragma once

#include "common/byte_sink.h"
#include "common/regional_settings.h"
#include "engine/column_scan.h"
#include "engine/line_reader.h"
#include "engine/table_writers.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace colvanta {

// What the first pass learns about a source: how its bytes are read, how many lines it
// has and where its merged columns lie.
struct SourceLayout {
    TextEncoding encoding = TextEncoding::Utf8;
    std::int64_t lineCount = 0;
    std::vector<TColNode> columns;
};

// First pass: reads every line once. A line that is not valid UTF-8 switches to the
// legacy encoding and starts the pass again.
SourceLayout ScanSourceLayout(LineReader& reader, TextEncoding legacyEncoding);

// Both passes over `source`, the table written in `format` to the sink that `openSink`
// gives, which is asked for only once the first pass found the source convertible.
// Throws Failure: "Division by zero" for a source without lines, the workbook limits.
void ConvertPrnStream(TableFormat format, ByteSource& source,
                      const std::function<ByteSink&()>& openSink, const RegionalSettings& regional,
                      std::size_t chunkSize = 1 << 20);
void ConvertPrnStream(TableFormat format, ByteSource& source, ByteSink& sink,
                      const RegionalSettings& regional, std::size_t chunkSize = 1 << 20);

// "xls", "tab" or "csv".
std::optional<TableFormat> TableFormatByName(std::string_view name);

// Converts the PRN file `source` into `destination`; the error text, empty on success.
// The destination is written through a temporary file, so it is either the complete
// new table or left as it was.
std::string ConvertPrnTable(std::string_view formatName, const std::string& source,
                            const std::string& destination, const RegionalSettings& regional);
std::string ConvertPrnToXls(const std::string& source, const std::string& destination,
                            const RegionalSettings& regional);
std::string ConvertPrnToTab(const std::string& source, const std::string& destination,
                            const RegionalSettings& regional);
std::string ConvertPrnToCsv(const std::string& source, const std::string& destination,
                            const RegionalSettings& regional);

}  // namespace colvanta
