#pragma once

#include "common/regional_settings.h"
#include "engine/byte_source.h"
#include "engine/column_layout.h"

#include <cstdint>
#include <vector>

namespace colvanta {

// What the first pass learns about a source: how its bytes are read, how many lines it
// has and where its merged columns lie.
struct SourceLayout {
    TextEncoding encoding = TextEncoding::Utf8;
    std::int64_t lineCount = 0;
    std::vector<TColNode> columns;
    // Lines in each part that holds text; parts after a NUL that ended the text are
    // left out.
    std::vector<std::int64_t> partLineCounts;
};

// The first pass over the parts of one source (consecutive line ranges, read on up to
// `threads` threads). Every part is read as UTF-8 first; a line that is not valid UTF-8
// anywhere in the text makes all parts read again in `legacyEncoding`.
SourceLayout ScanSourceLayout(const std::vector<ByteSource*>& parts, TextEncoding legacyEncoding,
                              unsigned threads, std::size_t chunkSize = 1 << 20);

}  // namespace colvanta
