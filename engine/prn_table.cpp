#include "engine/prn_table.h"

#include "common/failure.h"
#include "common/parallel.h"
#include "common/path_helpers.h"
#include "common/replacement_file.h"
#include "common/translate.h"
#include "engine/column_layout.h"
#include "engine/line_reader.h"
#include "engine/source_decoding.h"
#include "engine/source_layout.h"
#include "engine/xlsx_table_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace colvanta {
namespace {

// A long line's buffer is given back after the conversion, so that a watcher that once
// met one does not keep it for the rest of its run.
struct ReleaseLongLineBuffer {
    ~ReleaseLongLineBuffer() {
        if (ThreadLineBuffer().capacity() > (std::size_t{8} << 20))
            ThreadLineBuffer() = ByteBuffer();
    }
};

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
    if (format == TableFormat::Xlsx &&
        (layout.lineCount > kXlsxMaxRows ||
         static_cast<std::int64_t>(layout.columns.size()) > kXlsxMaxColumns)) {
        throw Failure(FormatTranslated(
            "This report has %s lines and %s columns; an .xlsx sheet holds at most 1,048,576 "
            "rows and 16,384 columns. Convert it to .csv or .txt, which have no such limit",
            std::to_string(layout.lineCount), std::to_string(layout.columns.size())));
    }
}

// Tables up to this many columns are placed a row at a time; wider ones a cell at a
// time, so that no row of millions of columns is held.
constexpr std::size_t kRowAtOnceColumns = 1 << 16;

// Second pass over one part: places each line's fields and hands the row to the writer.
// The part must hold as many lines as the first pass counted.
void WriteRows(ByteSource& part, bool firstPart, const SourceLayout& layout,
               std::int64_t expectedLines, TableWriter& writer, std::size_t chunkSize) {
    LineReader reader(part, ThreadLineBuffer(), chunkSize);
    reader.Rewind();
    LineScanner scanner(layout.encoding, true);
    const bool rowAtOnce = layout.columns.size() <= kRowAtOnceColumns;
    const std::vector<TColNode> columns =
        rowAtOnce ? layout.columns.ToNodes() : std::vector<TColNode>();
    FieldPlacer placer(columns);
    StreamingFieldPlacer streamingPlacer(layout.columns);
    std::vector<std::string_view> row;
    std::int64_t lines = 0;
    std::string_view line;
    while (reader.Next(line)) {
        if (firstPart && lines == 0) SkipUtf8Bom(line, layout.encoding);
        if (++lines > expectedLines) FailChangedSource();
        if (rowAtOnce) {
            placer.Place(scanner.Scan(line, true), row);
            writer.WriteRow(row);
        } else {
            scanner.Prepare(line);
            streamingPlacer.Place(scanner, writer);
        }
    }
    if (lines != expectedLines) FailChangedSource();
}

// The first pass with the checks that need no destination yet.
SourceLayout ScanConvertibleLayout(TableFormat format, const std::vector<ByteSource*>& parts,
                                   const RegionalSettings& regional, unsigned threads,
                                   std::size_t chunkSize) {
    SourceLayout layout = ScanSourceLayout(parts, regional.legacyEncoding, threads, chunkSize);
    CheckConvertible(format, layout);
    return layout;
}

// Where an .xlsx goes: the library writes a file by its name.
struct WorkbookFile {
    std::string path;
    std::string sheetName;
};

// The second pass, part after part, into one writer.
void WriteInOnePass(TableFormat format, const std::vector<ByteSource*>& parts,
                    const SourceLayout& layout, ByteSink& sink, const RegionalSettings& regional,
                    std::size_t chunkSize, const WorkbookFile& workbookFile = {}) {
    std::unique_ptr<TableWriter> writer;
    if (format == TableFormat::Xlsx) {
        writer = std::make_unique<XlsxTableWriter>(workbookFile.path, workbookFile.sheetName,
                                                   layout.encoding, regional);
    } else if (format == TableFormat::Xls) {
        writer = std::make_unique<WorkbookTableWriter>(sink, layout.encoding, regional);
    } else {
        if (layout.utf8Bom) sink.Write(kUtf8Bom);
        writer = std::make_unique<TextTableWriter>(sink, format);
    }
    for (std::size_t i = 0; i < layout.partLineCounts.size(); ++i) {
        WriteRows(*parts[i], i == 0, layout, layout.partLineCounts[i], *writer, chunkSize);
    }
    writer->Finish();
}

// The second pass over text parts on several threads. Each part's rows are made in a
// buffer of the thread's; in part order a part only takes the next offset of the
// output, and is then written there while the next parts are being made.
void WritePartsAtOnce(TableFormat format, const std::vector<ByteSource*>& parts,
                      const SourceLayout& layout, ReplacementFile& output, unsigned threads,
                      std::size_t chunkSize) {
    std::uint64_t nextOffset = 0;
    if (layout.utf8Bom) {
        output.WriteAt(0, kUtf8Bom);
        nextOffset = kUtf8Bom.size();
    }
    RunInOrder(
        layout.partLineCounts.size(), threads,
        [&](std::size_t i) {
            thread_local ByteBuffer rows;  // reused by every part this thread makes
            rows.Clear();
            TextTableWriter writer(rows, format);
            WriteRows(*parts[i], i == 0, layout, layout.partLineCounts[i], writer, chunkSize);
            return &rows;
        },
        [&](std::size_t, const ByteBuffer* rows) {
            const std::uint64_t offset = nextOffset;
            nextOffset += rows->size();
            return offset;
        },
        [&](std::size_t, const ByteBuffer* rows, std::uint64_t offset) {
            output.WriteAt(offset, rows->view());
        });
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
    // COLVANTA_THREADS limits the threads, for a machine shared with other work.
    if (const char* limit = std::getenv("COLVANTA_THREADS")) {
        const long wanted = std::strtol(limit, nullptr, 10);
        if (wanted >= 1) plan.threads = std::min(plan.threads, static_cast<unsigned>(wanted));
    }
    return plan;
}

std::optional<TableFormat> TableFormatByName(std::string_view name) {
    if (name == "xls") return TableFormat::Xls;
    if (name == "tab") return TableFormat::Tab;
    if (name == "csv") return TableFormat::Csv;
    if (name == "xlsx") return TableFormat::Xlsx;
    return std::nullopt;
}

void ConvertPrnStream(TableFormat format, ByteSource& source, ByteSink& sink,
                      const RegionalSettings& regional, std::size_t chunkSize) {
    std::optional<Utf16ToUtf8Source> decoded;
    if (const std::optional<Utf16Order> order = DetectUtf16(source))
        decoded.emplace(source, *order);
    ByteSource& text = decoded ? static_cast<ByteSource&>(*decoded) : source;
    CheckIsTextReport(text);
    const std::vector<ByteSource*> parts{&text};
    const SourceLayout layout = ScanConvertibleLayout(format, parts, regional, 1, chunkSize);
    if (format != TableFormat::Xlsx) {
        WriteInOnePass(format, parts, layout, sink, regional, chunkSize);
        return;
    }
    // The library writes a file: an unnamed one, copied to the sink.
    const char* tmp = std::getenv("TMPDIR");
    const int fd = open(tmp && *tmp == '/' ? tmp : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) throw Failure(FormatTranslated("Cannot create file %s", std::string("/tmp")));
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    WriteInOnePass(format, parts, layout, sink, regional, chunkSize,
                   {"/proc/self/fd/" + std::to_string(fd), "Sheet1"});
    char buffer[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Failure(std::strerror(errno));
        if (n == 0) break;
        sink.Write(std::string_view(buffer, static_cast<std::size_t>(n)));
        at += n;
    }
}

std::string ConvertPrnTable(std::string_view formatName, const std::string& source,
                            const std::string& destination, const RegionalSettings& regional,
                            const ParallelPlan& plan) {
    const ReleaseLongLineBuffer release;
    try {
        const std::optional<TableFormat> format = TableFormatByName(formatName);
        if (!format) {
            return FormatTranslated("Destination file format %s does not exist!",
                                    std::string(formatName));
        }
        const SourceFile file(source);
        FileRange whole(file, 0, file.size());
        std::optional<Utf16ToUtf8Source> decoded;
        std::vector<FileRange> ranges;
        std::vector<ByteSource*> parts;
        if (const std::optional<Utf16Order> order = DetectUtf16(whole)) {
            // Decoded as it is read, so in one part.
            decoded.emplace(whole, *order);
            CheckIsTextReport(*decoded);
            parts.push_back(&*decoded);
        } else {
            CheckIsTextReport(whole);
            for (const auto& [begin, end] : SplitAtLineStarts(file, plan.PartsFor(file.size()))) {
                ranges.emplace_back(file, begin, end);
            }
            for (FileRange& range : ranges) parts.push_back(&range);
        }
        const std::size_t chunkSize = std::size_t{1} << 20;
        const SourceLayout layout =
            ScanConvertibleLayout(*format, parts, regional, plan.threads, chunkSize);

        // Created only now: a source that cannot be converted leaves no file behind. It
        // is readable by whom the source is, so that a copy never shows more of it.
        ReplacementFile output(destination, file.permissions());
        if (*format == TableFormat::Xlsx) {
            WriteInOnePass(*format, parts, layout, output, regional, chunkSize,
                           {output.ReopenablePath(), ExtractFileName(source)});
        } else if (*format == TableFormat::Xls || parts.size() == 1) {
            WriteInOnePass(*format, parts, layout, output, regional, chunkSize);
        } else {
            WritePartsAtOnce(*format, parts, layout, output, plan.threads, chunkSize);
        }
        if (file.ChangedSinceOpen()) FailChangedSource();
        output.Commit();
        return {};
    } catch (const NotATextReport&) {
        return FormatTranslated("%s is not a text report", source);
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

std::string ConvertPrnToXlsx(const std::string& source, const std::string& destination,
                             const RegionalSettings& regional) {
    return ConvertPrnTable("xlsx", source, destination, regional);
}

}  // namespace colvanta
