#pragma once

// For the engine's tests: conversions of reports held in memory.
#include "common/byte_sink.h"
#include "engine/prn_table.h"

#include <string>
#include <string_view>

namespace colvanta::testing {

// US separators, "$", and single-byte text when a report is not UTF-8.
inline const RegionalSettings kUs{"$", ",", ".", TextEncoding::SingleByte};

// `source` converted in `format`, as the bytes of the destination.
inline std::string ConvertBytes(TableFormat format, std::string_view source,
                                const RegionalSettings& regional = kUs) {
    MemorySource input(source);
    StringSink output;
    ConvertPrnStream(format, input, output, regional);
    return output.bytes();
}

}  // namespace colvanta::testing
