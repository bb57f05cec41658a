#include "engine/prn_table.h"

#include "common/failure.h"
#include "common/replacement_file.h"
#include "common/translate.h"
#include "engine/column_layout.h"
#include "engine/source_text.h"

#include <memory>
#include <optional>

namespace colvanta {
namespace {

[[noreturn]] void FailChangedSource() {
    throw Failure(Translate("The source file changed while it was being converted"));
}

std::unique_ptr<TableWriter> MakeWriter(TableFormat format, ByteSink& sink, TextEncoding encoding,
                                        const RegionalSettings& regional) {
    if (format == TableFormat::Xls) {
        return std::make_unique<WorkbookTableWriter>(sink, encoding, regional);
    }
    return std::make_unique<TextTableWriter>(sink, format);
}

// The first pass with the checks that need no destination yet.
SourceLayout ScanConvertibleLayout(TableFormat format, LineReader& reader,
                                   const RegionalSettings& regional) {
    SourceLayout layout = ScanSourceLayout(reader, regional.legacyEncoding);
    if (layout.lineCount == 0) throw Failure(Translate("Division by zero"));
    if (format == TableFormat::Xls) {
        if (layout.lineCount > kWorkbookMaxRows) throw Failure(TooManyRowsMessage(layout.lineCount));
        if (static_cast<std::int64_t>(layout.columns.size()) > kWorkbookMaxColumns) {
            throw Failure(TooManyColumnsMessage());
        }
    }
    return layout;
}

// Second pass: places each line's fields and hands the row to the writer.
void WriteTable(LineReader& reader, const SourceLayout& layout, TableWriter& writer) {
    reader.Rewind();
    LineScanner scanner(layout.encoding);
    const FieldPlacer placer(layout.columns);
    std::vector<std::string_view> row;
    std::int64_t lines = 0;
    std::string_view line;
    while (reader.Next(line)) {
        if (++lines > layout.lineCount) FailChangedSource();
        placer.Place(scanner.Scan(line, true), row);
        writer.WriteRow(row);
    }
    if (lines != layout.lineCount) FailChangedSource();
    writer.Finish();
}

}  // namespace

SourceLayout ScanSourceLayout(LineReader& reader, TextEncoding legacyEncoding) {
    TextEncoding encoding = TextEncoding::Utf8;
    for (;;) {
        SourceLayout layout;
        layout.encoding = encoding;
        LineScanner scanner(encoding);
        ColumnBoundsMerger merger;
        bool restarted = false;
        std::string_view line;
        while (reader.Next(line)) {
            const std::vector<TColNode>& fields = scanner.Scan(line, false);
            if (encoding == TextEncoding::Utf8 && !scanner.wasAscii() && !IsValidUtf8(line)) {
                encoding = legacyEncoding;
                reader.Rewind();
                restarted = true;
                break;
            }
            merger.AddLine(fields);
            ++layout.lineCount;
        }
        if (!restarted) {
            layout.columns = merger.merged();
            return layout;
        }
    }
}

void ConvertPrnStream(TableFormat format, ByteSource& source,
                      const std::function<ByteSink&()>& openSink, const RegionalSettings& regional,
                      std::size_t chunkSize) {
    LineReader reader(source, chunkSize);
    const SourceLayout layout = ScanConvertibleLayout(format, reader, regional);
    const auto writer = MakeWriter(format, openSink(), layout.encoding, regional);
    WriteTable(reader, layout, *writer);
}

void ConvertPrnStream(TableFormat format, ByteSource& source, ByteSink& sink,
                      const RegionalSettings& regional, std::size_t chunkSize) {
    ConvertPrnStream(format, source, [&]() -> ByteSink& { return sink; }, regional, chunkSize);
}

std::optional<TableFormat> TableFormatByName(std::string_view name) {
    if (name == "xls") return TableFormat::Xls;
    if (name == "tab") return TableFormat::Tab;
    if (name == "csv") return TableFormat::Csv;
    return std::nullopt;
}

std::string ConvertPrnTable(std::string_view formatName, const std::string& source,
                            const std::string& destination, const RegionalSettings& regional) {
    try {
        const std::optional<TableFormat> format = TableFormatByName(formatName);
        if (!format) {
            return FormatTranslated("Destination file format %s does not exist!", std::string(formatName));
        }
        FileSource file(source);
        std::optional<ReplacementFile> output;
        ConvertPrnStream(
            *format, file, [&]() -> ByteSink& { return output.emplace(destination); }, regional);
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
