#pragma once

#include "common/byte_buffer.h"
#include "common/regional_settings.h"
#include "engine/auto_columns.h"
#include "engine/byte_source.h"
#include "engine/column_layout.h"
#include "engine/source_text.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace colvanta {

// What the first pass learns about a source: how its bytes are read, how many lines it
// has and where its merged columns lie.
struct SourceLayout {
    TextEncoding encoding = TextEncoding::Utf8;
    std::int64_t lineCount = 0;
    ColumnBounds columns;  // the classic detection's
    // The automatic detection's columns; none when the classic detection was asked for
    // or the report is too wide for the automatic one.
    std::optional<AutoColumns> autoColumns;
    // Lines in each part.
    std::vector<std::int64_t> partLineCounts;
    // The UTF-8 text begins with a byte-order mark. It is no part of the first line (it
    // takes no column and no cell), and the text formats write it first.
    bool utf8Bom = false;

    std::size_t ColumnCount() const { return autoColumns ? autoColumns->size() : columns.size(); }
};

// What a layout changes in the first pass.
struct FirstPassRules {
    bool removeFormFeeds = false;  // form feeds are page breaks, not characters
    bool detectColumns = true;     // false when the layout's breaks cut the lines
    ColumnDetection detection = ColumnDetection::Auto;
};

// The line buffer of this thread, shared by both passes and by every part the thread
// reads, so that a long line is held once.
ByteBuffer& ThreadLineBuffer();

// Takes the byte-order mark off the first line of UTF-8 text; whether there was one.
bool SkipUtf8Bom(std::string_view& firstLine, TextEncoding encoding);

// The first pass over the parts of one source (consecutive line ranges, read on up to
// `threads` threads). Every part is read as UTF-8 first; a line that is not valid UTF-8
// anywhere in the text makes all parts read again in `legacyEncoding`.
SourceLayout ScanSourceLayout(const std::vector<ByteSource*>& parts, TextEncoding legacyEncoding,
                              unsigned threads, std::size_t chunkSize = 1 << 20,
                              const FirstPassRules& rules = {});

}  // namespace colvanta
