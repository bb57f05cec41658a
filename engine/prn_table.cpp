#include "engine/prn_table.h"

#include "common/failure.h"
#include "common/parallel.h"
#include "common/replacement_file.h"
#include "common/translate.h"
#include "engine/column_layout.h"
#include "engine/line_reader.h"
#include "engine/source_layout.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace colvanta {
namespace {

[[noreturn]] void FailChangedSource() {
    throw Failure(Translate("The source file changed while it was being converted"));
}

// The checks that need no destination yet, so that a refused source leaves no file.
void CheckConvertible(TableFormat format, const SourceLayout& layout) {
    if (layout.lineCount == 0) throw Failure(Translate("Division by zero"));
    if (format == TableFormat::Xls) {
        if (layout.lineCount > kWorkbookMaxRows)
            throw Failure(TooManyRowsMessage(layout.lineCount));
        if (static_cast<std::int64_t>(layout.columns.size()) > kWorkbookMaxColumns) {
            throw Failure(TooManyColumnsMessage());
        }
    }
}

// Second pass over one part: places each line's fields and hands the row to the writer.
// The part must hold as many lines as the first pass counted.
void WriteRows(ByteSource& part, const SourceLayout& layout, std::int64_t expectedLines,
               TableWriter& writer, std::size_t chunkSize) {
    thread_local ByteBuffer chunk;  // reused by every part this thread reads
    LineReader reader(part, chunk, chunkSize);
    reader.Rewind();
    LineScanner scanner(layout.encoding);
    const FieldPlacer placer(layout.columns);
    std::vector<std::string_view> row;
    std::int64_t lines = 0;
    std::string_view line;
    while (reader.Next(line)) {
        if (++lines > expectedLines) FailChangedSource();
        placer.Place(scanner.Scan(line, true), row);
        writer.WriteRow(row);
    }
    if (lines != expectedLines) FailChangedSource();
}

// Both passes over the parts of one source; the sink is asked for only once the source
// proved convertible.
void ConvertParts(TableFormat format, const std::vector<ByteSource*>& parts,
                  const std::function<ByteSink&()>& openSink, const RegionalSettings& regional,
                  unsigned threads, std::size_t chunkSize) {
    const SourceLayout layout =
        ScanSourceLayout(parts, regional.legacyEncoding, threads, chunkSize);
    CheckConvertible(format, layout);
    ByteSink& sink = openSink();
    const std::size_t textParts = layout.partLineCounts.size();
    if (format == TableFormat::Xls) {
        // A workbook is collected whole before it is written: one writer, parts in order.
        WorkbookTableWriter writer(sink, layout.encoding, regional);
        for (std::size_t i = 0; i < textParts; ++i) {
            WriteRows(*parts[i], layout, layout.partLineCounts[i], writer, chunkSize);
        }
        writer.Finish();
        return;
    }
    if (textParts == 1) {
        TextTableWriter writer(sink, format);
        WriteRows(*parts[0], layout, layout.partLineCounts[0], writer, chunkSize);
        writer.Finish();
        return;
    }
    RunInOrder(
        textParts, threads,
        [&](std::size_t i) {
            // Each thread keeps one part's rows until its turn; the buffer is reused.
            thread_local ByteBuffer rows;
            rows.Clear();
            TextTableWriter writer(rows, format);
            WriteRows(*parts[i], layout, layout.partLineCounts[i], writer, chunkSize);
            return &rows;
        },
        [&](std::size_t, const ByteBuffer* rows) { sink.Write(rows->view()); });
}

}  // namespace

unsigned ParallelPlan::PartsFor(std::int64_t size) const {
    if (threads <= 1) return 1;
    const std::int64_t parts = size / std::max<std::int64_t>(1, partBytes);
    return static_cast<unsigned>(std::clamp<std::int64_t>(parts, 1, 1 << 20));
}

ParallelPlan ParallelPlan::ForThisMachine() {
    ParallelPlan plan;
    plan.threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    return plan;
}

std::optional<TableFormat> TableFormatByName(std::string_view name) {
    if (name == "xls") return TableFormat::Xls;
    if (name == "tab") return TableFormat::Tab;
    if (name == "csv") return TableFormat::Csv;
    return std::nullopt;
}

void ConvertPrnStream(TableFormat format, ByteSource& source, ByteSink& sink,
                      const RegionalSettings& regional, std::size_t chunkSize) {
    ConvertParts(
        format, {&source}, [&]() -> ByteSink& { return sink; }, regional, 1, chunkSize);
}

std::string ConvertPrnTable(std::string_view formatName, const std::string& source,
                            const std::string& destination, const RegionalSettings& regional,
                            const ParallelPlan& plan) {
    try {
        const std::optional<TableFormat> format = TableFormatByName(formatName);
        if (!format) {
            return FormatTranslated("Destination file format %s does not exist!",
                                    std::string(formatName));
        }
        const SourceFile file(source);
        std::vector<FileRange> ranges;
        for (const auto& [begin, end] : SplitAtLineStarts(file, plan.PartsFor(file.size()))) {
            ranges.emplace_back(file, begin, end);
        }
        std::vector<ByteSource*> parts;
        for (FileRange& range : ranges) parts.push_back(&range);
        std::optional<ReplacementFile> output;
        ConvertParts(
            *format, parts, [&]() -> ByteSink& { return output.emplace(destination); }, regional,
            plan.threads, std::size_t{1} << 20);
        if (file.ChangedSinceOpen()) FailChangedSource();
        output->Commit();
        return {};
    } catch (const Failure& failure) {
        return failure.what();
    } catch (const std::bad_alloc&) {
        return Translate("Out of memory");
    }
}

std::string ConvertPrnToXls(const std::string& source, const std::string& destination,
                            const RegionalSettings& regional) {
    return ConvertPrnTable("xls", source, destination, regional);
}

std::string ConvertPrnToTab(const std::string& source, const std::string& destination,
                            const RegionalSettings& regional) {
    return ConvertPrnTable("tab", source, destination, regional);
}

std::string ConvertPrnToCsv(const std::string& source, const std::string& destination,
                            const RegionalSettings& regional) {
    return ConvertPrnTable("csv", source, destination, regional);
}

}  // namespace colvanta
