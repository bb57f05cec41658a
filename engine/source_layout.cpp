#include "engine/source_layout.h"

#include "common/parallel.h"
#include "engine/line_reader.h"
#include "engine/source_text.h"

namespace colvanta {
namespace {

struct PartLayout {
    std::int64_t lineCount = 0;
    ColumnBoundsMerger merger;
    bool valid = true;  // every line could be read in the encoding tried
    bool endedAtNul = false;
};

PartLayout ScanPart(ByteSource& source, TextEncoding encoding, std::size_t chunkSize) {
    thread_local ByteBuffer chunk;  // reused by every part this thread reads
    LineReader reader(source, chunk, chunkSize);
    reader.Rewind();
    PartLayout part;
    LineScanner scanner(encoding);
    std::string_view line;
    while (reader.Next(line)) {
        const std::vector<TColNode>& fields = scanner.Scan(line, false);
        if (encoding == TextEncoding::Utf8 && !scanner.wasAscii() && !IsValidUtf8(line)) {
            part.valid = false;
            return part;
        }
        part.merger.AddLine(fields);
        ++part.lineCount;
    }
    part.endedAtNul = reader.endedAtNul();
    return part;
}

}  // namespace

SourceLayout ScanSourceLayout(const std::vector<ByteSource*>& parts, TextEncoding legacyEncoding,
                              unsigned threads, std::size_t chunkSize) {
    for (TextEncoding encoding = TextEncoding::Utf8;; encoding = legacyEncoding) {
        SourceLayout layout;
        layout.encoding = encoding;
        ColumnBoundsMerger merger;
        bool valid = true;
        bool ended = false;  // a NUL ended the text in an earlier part
        RunInOrder(
            parts.size(), threads,
            [&](std::size_t i) { return ScanPart(*parts[i], encoding, chunkSize); },
            [&](std::size_t, const PartLayout& part) {
                if (ended || !valid) return;
                valid = part.valid;
                merger.Merge(part.merger);
                layout.partLineCounts.push_back(part.lineCount);
                layout.lineCount += part.lineCount;
                ended = part.endedAtNul;
            });
        if (valid || encoding == legacyEncoding) {
            layout.columns = merger.merged();
            return layout;
        }
    }
}

}  // namespace colvanta
