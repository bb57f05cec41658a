#include "engine/report_preview.h"

#include "common/failure.h"
#include "common/translate.h"
#include "engine/first_pass.h"
#include "engine/layout_rows.h"
#include "engine/line_reader.h"
#include "engine/source_decoding.h"
#include "engine/source_text.h"

#include <optional>

namespace colvanta {
namespace {

// Keeps the rows it is given, as UTF-8.
class RowKeeper : public TableWriter {
  public:
    explicit RowKeeper(TextEncoding encoding) : encoding_(encoding) {}
    void WriteRow(const std::vector<std::string_view>& cells) override {
        row.clear();
        for (const std::string_view cell : cells) row.push_back(Utf8(cell));
    }
    void WriteCell(std::size_t column, std::string_view text) override {
        if (row.size() <= column) row.resize(column + 1);
        row[column] = Utf8(text);
    }
    void EndRow(std::size_t columns) override { row.resize(columns); }
    void Finish() override {}

    std::string Utf8(std::string_view text) const {
        if (encoding_ == TextEncoding::Utf8 || IsAscii(text)) return std::string(text);
        std::string utf8;
        LegacyToUtf8(text, encoding_, utf8);
        return utf8;
    }

    std::vector<std::string> row;

  private:
    TextEncoding encoding_;
};

ReportPreview PreviewOf(const std::string& path, const RegionalSettings& regional,
                        const ReportLayout* layout, std::size_t lineCount) {
    // Without a layout the report is cut as a conversion without one cuts it.
    ReportLayout none;
    none.formFeedPages = false;
    LayoutPlan plan;
    plan.layout = layout ? layout : &none;
    const SourceFile file(path);
    FileRange whole(file, 0, file.size());
    std::optional<Utf16ToUtf8Source> decoded;
    ByteSource* text = &whole;
    if (const std::optional<Utf16Order> order = DetectUtf16(whole))
        text = &decoded.emplace(whole, *order);
    CheckIsTextReport(*text);
    std::optional<LinesSkippedSource> skipped;
    if (plan.layout->skipLines > 0) text = &skipped.emplace(*text, plan.layout->skipLines);
    plan.reportHasFormFeeds = plan.layout->formFeedPages && HasFormFeed({text});
    const std::vector<ByteSource*> parts{text};
    const SourceLayout scanned =
        ScanConvertibleLayout(TableFormat::Csv, parts, regional, 1, 1 << 20, &plan);

    ReportPreview preview;
    preview.detected = !plan.byBreaks();
    if (plan.byBreaks()) {
        preview.breaks = plan.layout->breaks;
    } else {
        for (std::size_t k = 1; k < plan.detected.size(); ++k)
            preview.breaks.push_back(plan.detected[k].StartPos);
    }
    preview.types = plan.keptTypes;
    LayoutRowMaker maker(plan, scanned.encoding, true);
    RowKeeper keeper(scanned.encoding);
    LineReader reader(*text);
    reader.Rewind();
    std::string formFeedFree;
    std::string_view line;
    while (preview.lines.size() < lineCount && reader.Next(line)) {
        if (preview.lines.empty()) SkipUtf8Bom(line, scanned.encoding);
        ReportPreview::Line shown;
        std::string_view seen = line;
        if (plan.reportHasFormFeeds) TakeFormFeeds(seen, formFeedFree);
        shown.text = keeper.Utf8(seen);
        shown.dropped = !maker.Line(line, keeper);
        if (!shown.dropped) shown.cells = keeper.row;
        preview.lines.push_back(std::move(shown));
    }
    return preview;
}

}  // namespace

ReportPreview PreviewReport(const std::string& path, const RegionalSettings& regional,
                            const ReportLayout* layout, std::size_t lineCount) {
    try {
        return PreviewOf(path, regional, layout, lineCount);
    } catch (const NotATextReport&) {
        throw Failure(FormatTranslated("%s is not a text report", path));
    }
}

}  // namespace colvanta
