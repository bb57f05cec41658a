/*
 * Shows how the first lines of a report would be cut and typed, by running the steps of a
 * conversion without writing a table. PreviewOf decodes the source, leaves out skipped lines, lets
 * the scan fill a LayoutPlan with the columns, reads every line once to decide how the columns'
 * cells are typed, and then reads again for the lines to show. The order matters, since each step
 * reads what the one before put into the plan. PreviewReport feeds it the whole file,
 * PreviewReportStart only its beginning, and both turn errors about the content into a Failure
 * that names the report.
 */
#include "engine/report_preview.h"

#include "common/failure.h"
#include "common/translate.h"
#include "engine/first_pass.h"
#include "engine/layout_rows.h"
#include "engine/line_reader.h"
#include "engine/source_decoding.h"
#include "engine/source_text.h"

#include <algorithm>
#include <optional>

namespace colvanta {
namespace {

// Keeps the rows it is given, as UTF-8.
class RowKeeper : public TableWriter {
  public:
    // The base class is given a pointer to the typing, so the typing has to outlive the keeper.
    RowKeeper(TextEncoding encoding, const TableTyping& typing) : encoding_(encoding) {
        SetTyping(&typing);
    }
    void WriteRow(const std::vector<std::string_view>& cells) override {
        row.clear();
        typed.clear();
        for (std::size_t k = 0; k < cells.size(); ++k) WriteCell(k, cells[k]);
    }
    // The cell is typed from the report's own bytes, for which the typing was made; only the text
    // to show is converted.
    void WriteCell(std::size_t column, std::string_view text) override {
        if (row.size() <= column) row.resize(column + 1);
        if (typed.size() <= column) typed.resize(column + 1);
        row[column] = Utf8(text);
        typed[column] = TypeCell(column, text, 0);
    }
    // Brings both lists to the width of the table, so a short line still shows its empty cells.
    void EndRow(std::size_t columns) override {
        row.resize(columns);
        typed.resize(columns);
    }
    void Finish() override {}

    std::string Utf8(std::string_view text) const {
        if (encoding_ == TextEncoding::Utf8 || IsAscii(text)) return std::string(text);
        std::string utf8;
        LegacyToUtf8(text, encoding_, utf8);
        return utf8;
    }

    std::vector<std::string> row;
    std::vector<TypedCell> typed;

  private:
    TextEncoding encoding_;
};

ReportPreview PreviewOf(ByteSource& whole, const RegionalSettings& regional,
                        const ReportLayout* layout, std::size_t lineCount,
                        ColumnDetection detection) {
    // Without a layout the report is cut as a conversion without one cuts it.
    ReportLayout none;
    none.formFeedPages = false;
    LayoutPlan plan;
    plan.layout = layout ? layout : &none;
    DecodedReport decoded(whole, layout ? layout->encoding : std::string());
    ByteSource* text = &decoded.text();
    CheckIsTextReport(*text);
    // Declared outside the condition because text may point into it until the end of the function.
    std::optional<LinesSkippedSource> skipped;
    if (plan.layout->skipLines > 0) text = &skipped.emplace(*text, plan.layout->skipLines);
    // Must be known before the scan, which is given the plan. The source is searched only if the
    // layout treats form feeds as page breaks.
    plan.reportHasFormFeeds = plan.layout->formFeedPages && HasFormFeed({text});
    const std::vector<ByteSource*> parts{text};
    const SourceLayout scanned =
        ScanConvertibleLayout(TableFormat::Csv, parts, regional, 1, 1 << 20, &plan, detection);

    ReportPreview preview;
    preview.detected = !plan.byBreaks();
    if (plan.byBreaks()) {
        preview.breaks = plan.layout->breaks;
    } else if (plan.autoColumns) {
        // Starts at 1, as the first column needs no break. These starts count from 0 and breaks
        // from 1: a start of 11 becomes break 12.
        for (std::size_t k = 1; k < plan.autoColumns->size(); ++k)
            preview.breaks.push_back(plan.autoColumns->starts[k] + 1);
    } else {
        for (std::size_t k = 1; k < plan.detected.size(); ++k)
            preview.breaks.push_back(plan.detected[k].StartPos);
    }
    preview.types = plan.keptTypes;

    // The columns decide how their cells read from all their cells, as a conversion's do.
    TableTyping typing(regional, plan.layout->numbers ? &*plan.layout->numbers : nullptr,
                       scanned.encoding);
    {
        ColumnEvidenceWriter evidence(typing);
        LayoutRowMaker maker(plan, scanned.encoding, true);
        LineReader reader(*text);
        reader.Rewind();
        std::string_view line;
        for (bool first = true; reader.Next(line); first = false) {
            if (first) SkipUtf8Bom(line, scanned.encoding);
            maker.Line(line, evidence);
        }
        // The typing enters the plan only once all the evidence is in, and the maker that cuts the
        // shown lines is created after that.
        typing.Decide(evidence.evidence());
        plan.typing = &typing;
    }
    LayoutRowMaker maker(plan, scanned.encoding, true);
    RowKeeper keeper(scanned.encoding, typing);
    LineReader reader(*text);
    reader.Rewind();
    std::string formFeedFree;
    std::string_view line;
    while (preview.lines.size() < lineCount && reader.Next(line)) {
        // Every line read is added to the preview, dropped or not, so an empty list means the
        // first line, the only one that can carry a byte order mark.
        if (preview.lines.empty()) SkipUtf8Bom(line, scanned.encoding);
        ReportPreview::Line shown;
        // Form feeds are taken out of this copy of the view; the maker still gets the line with
        // them.
        std::string_view seen = line;
        if (plan.reportHasFormFeeds) TakeFormFeeds(seen, formFeedFree);
        shown.text = keeper.Utf8(seen);
        shown.dropped = !maker.Line(line, keeper);
        // For a dropped line the keeper may still hold the row before it, so its cells are not
        // copied.
        if (!shown.dropped) {
            shown.cells = keeper.row;
            shown.typed = keeper.typed;
            shown.heading = maker.lastWasHeading();
        }
        preview.lines.push_back(std::move(shown));
    }
    return preview;
}

// The first `lineCount` lines of a report's bytes, at most kLargestStart: cut after the
// last line break they hold (a UTF-16 one in a UTF-16 report).
constexpr std::size_t kLargestStart = std::size_t{8} << 20;

std::string ReadReportStart(const SourceFile& file, std::size_t lineCount) {
    std::string bytes(static_cast<std::size_t>(std::min<std::int64_t>(
                          file.size(), static_cast<std::int64_t>(kLargestStart))),
                      '\0');
    bytes.resize(file.ReadAt(0, bytes.data(), bytes.size()));
    // The whole file fitted, so nothing is cut and a last line without a line break survives.
    if (static_cast<std::int64_t>(bytes.size()) == file.size()) return bytes;
    const bool littleEndian = bytes.starts_with("\xFF\xFE");
    const bool bigEndian = bytes.starts_with("\xFE\xFF");
    std::size_t end = 0;
    std::size_t lines = 0;
    // Runs until one break more than lineCount has been found, so the text goes one line beyond
    // those asked for if the file has it.
    for (std::size_t i = 0; i < bytes.size() && lines <= lineCount; ++i) {
        if (bytes[i] != '\n') continue;
        // In UTF-16 a 0A byte can be half of another character. Little endian needs it at an even
        // offset with 00 after it, big endian at an odd offset with 00 before it; U+010A, stored
        // as 0A 01, is passed over.
        if (littleEndian && (i % 2 != 0 || i + 1 >= bytes.size() || bytes[i + 1] != '\0')) continue;
        if (bigEndian && (i % 2 != 1 || bytes[i - 1] != '\0')) continue;
        end = i + (littleEndian ? 2 : 1);
        ++lines;
    }
    bytes.resize(end);
    return bytes;
}

// The code that finds these errors works on a source without a name, so the path is added here.
// Other exceptions pass through unchanged.
template <typename Preview>
ReportPreview NamingTheReport(const std::string& path, Preview&& preview) {
    try {
        return preview();
    } catch (const NotATextReport&) {
        throw Failure(FormatTranslated("%s is not a text report", path));
    } catch (const EmptyReport&) {
        throw Failure(FormatTranslated("%s is empty: it holds no text to convert", path));
    }
}

}  // namespace

ReportPreview PreviewReport(const std::string& path, const RegionalSettings& regional,
                            const ReportLayout* layout, std::size_t lineCount,
                            ColumnDetection detection) {
    return NamingTheReport(path, [&] {
        const SourceFile file(path);
        FileRange whole(file, 0, file.size());
        return PreviewOf(whole, regional, layout, lineCount, detection);
    });
}

ReportPreview PreviewReportStart(const std::string& path, const RegionalSettings& regional,
                                 const ReportLayout* layout, std::size_t lineCount,
                                 ColumnDetection detection) {
    return NamingTheReport(path, [&] {
        const SourceFile file(path);
        // Skipped lines are part of what is read, so they are added on top: 50 lines with
        // SkipLines=2 need 52.
        const std::string start = ReadReportStart(
            file, lineCount + (layout ? static_cast<std::size_t>(layout->skipLines) : 0));
        MemorySource source(start);
        return PreviewOf(source, regional, layout, lineCount, detection);
    });
}

}  // namespace colvanta
