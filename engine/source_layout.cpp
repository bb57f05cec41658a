/*
 * Finds a source's encoding, line counts and columns by scanning its parts on several threads and
 * merging what each part found. A round that meets invalid UTF-8 is abandoned through a shared
 * flag and repeated in the legacy encoding. When automatic detection settles on no columns, the
 * whole scan runs again with the classic rules.
 */
#include "engine/source_layout.h"

#include "common/parallel.h"
#include "engine/line_reader.h"
#include "engine/page_headings.h"
#include "engine/source_text.h"

#include <atomic>

namespace colvanta {
namespace {

// One part's findings, written by a single thread and merged afterwards. Lines go to the merger or
// to the counter, never both, and to neither when columns are not detected.
struct PartLayout {
    std::int64_t lineCount = 0;
    ColumnBoundsMerger merger;
    AutoColumnCounter counter;
    bool valid = true;  // every line could be read in the encoding tried
    bool utf8Bom = false;
};

// `notUtf8`: set by the part that finds the text is no UTF-8, which the other parts stop
// at, as the whole report is then read again in its legacy encoding.
PartLayout ScanPart(ByteSource& source, bool firstPart, TextEncoding encoding,
                    std::size_t chunkSize, const FirstPassRules& rules,
                    std::atomic<bool>& notUtf8) {
    PartLayout part;
    if (encoding == TextEncoding::Utf8 && notUtf8.load(std::memory_order_relaxed)) {
        part.valid = false;
        return part;
    }
    LineReader reader(source, ThreadLineBuffer(), chunkSize);
    // The same source is scanned again in a later round, so each scan has to start from its
    // beginning.
    reader.Rewind();
    LineScanner scanner(encoding);
    std::string formFeedFree;
    std::string_view line;
    const auto invalid = [&] {
        part.valid = false;
        // Relaxed order is enough: the flag only tells other parts to stop, and no other data is
        // read on the strength of it.
        notUtf8.store(true, std::memory_order_relaxed);
        return part;
    };
    while (reader.Next(line)) {
        if (encoding == TextEncoding::Utf8 && notUtf8.load(std::memory_order_relaxed)) {
            part.valid = false;
            return part;
        }
        // Must come before the form feeds and the column scan, or the mark would count as text of
        // the first line.
        if (firstPart && part.lineCount == 0) part.utf8Bom = SkipUtf8Bom(line, encoding);
        if (rules.removeFormFeeds) TakeFormFeeds(line, formFeedFree);
        if (!rules.detectColumns) {
            // Lines that are only counted are still checked, because the choice of encoding
            // depends on them.
            if (encoding == TextEncoding::Utf8 && !IsAscii(line) && !IsValidUtf8(line))
                return invalid();
            ++part.lineCount;
            continue;
        }
        const bool automatic = rules.detection == ColumnDetection::Auto;
        const std::size_t fieldCount = automatic ? 0 : scanner.Prepare(line);
        if (automatic) scanner.PrepareColumns(line);
        if (encoding == TextEncoding::Utf8 && !scanner.wasAscii() && !IsValidUtf8(line))
            return invalid();
        if (automatic) {
            part.counter.AddLine(scanner);
        } else {
            // Fields are walked only for a line that takes part in the column bounds.
            part.merger.AddLine(fieldCount, [&](auto emit) { scanner.ForEachFieldBound(emit); });
        }
        ++part.lineCount;
    }
    return part;
}

}  // namespace

ByteBuffer& ThreadLineBuffer() {
    thread_local ByteBuffer buffer;
    return buffer;
}

bool SkipUtf8Bom(std::string_view& firstLine, TextEncoding encoding) {
    if (encoding != TextEncoding::Utf8 || !firstLine.starts_with(kUtf8Bom)) return false;
    firstLine.remove_prefix(kUtf8Bom.size());
    return true;
}

SourceLayout ScanSourceLayout(const std::vector<ByteSource*>& parts, TextEncoding legacyEncoding,
                              unsigned threads, std::size_t chunkSize,
                              const FirstPassRules& rules) {
    // Runs at most twice: the legacy round ends the loop whatever it finds. The layout, mergers
    // and flag are made anew each round, so nothing counted in an abandoned round carries over.
    for (TextEncoding encoding = TextEncoding::Utf8;; encoding = legacyEncoding) {
        SourceLayout layout;
        layout.encoding = encoding;
        ColumnBoundsMerger merger;
        AutoColumnCounter counter;
        bool valid = true;
        std::atomic<bool> notUtf8{false};
        RunInOrder(
            parts.size(), threads,
            [&](std::size_t i) {
                return ScanPart(*parts[i], i == 0, encoding, chunkSize, rules, notUtf8);
            },
            [&](std::size_t i, const PartLayout& part) {
                // Results after the first invalid part are dropped. The line counts match `parts`
                // by index only if this is called in part order.
                if (!valid) return;
                valid = part.valid;
                if (i == 0) layout.utf8Bom = part.utf8Bom;
                merger.Merge(part.merger);
                counter.Merge(part.counter);
                layout.partLineCounts.push_back(part.lineCount);
                layout.lineCount += part.lineCount;
            });
        if (valid || encoding == legacyEncoding) {
            layout.columns = merger.merged();
            if (rules.detectColumns && rules.detection == ColumnDetection::Auto) {
                // A report too wide for the automatic counts, or whose fields do not
                // line up, is read the classic way.
                if (!counter.gaveUp()) layout.autoColumns = counter.Decide();
                if (!layout.autoColumns) {
                    FirstPassRules classic = rules;
                    classic.detection = ColumnDetection::Classic;
                    // Recurses once at most, since the classic rules skip this branch. A legacy
                    // report that does not line up thus takes four rounds: UTF-8 and legacy with
                    // automatic detection, then both again with classic.
                    return ScanSourceLayout(parts, legacyEncoding, threads, chunkSize, classic);
                }
            }
            return layout;
        }
    }
}

}  // namespace colvanta
