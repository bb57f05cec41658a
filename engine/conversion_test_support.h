#pragma once

// For the engine's tests: conversions of reports held in memory.
#include "common/byte_sink.h"
#include "engine/prn_table.h"

#include <string>
#include <string_view>

namespace colvanta::testing {

// US separators, "$", and single-byte text when a report is not UTF-8.
inline const RegionalSettings kUs{"$", ",", ".", TextEncoding::SingleByte};

// `source` converted in `format`, as the bytes of the destination. The small reports of
// the tests that use it were written for the classic detection, and keep its tables.
inline std::string ConvertBytes(TableFormat format, std::string_view source,
                                const RegionalSettings& regional = kUs,
                                ColumnDetection detection = ColumnDetection::Classic) {
    MemorySource input(source);
    StringSink output;
    LayoutUse use;
    use.detection = detection;
    ConvertPrnStream(format, input, output, regional, 1 << 20, &use);
    return output.bytes();
}

}  // namespace colvanta::testing
