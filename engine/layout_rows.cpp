/*
 * Turns report lines into table rows under a layout, in two stages. First the plan is settled:
 * PlanColumns has to run before LearnFirstPage, which holds lines against the spans it sets. Then
 * a LayoutRowMaker takes the lines of one part in order, drops repeated headings or marks
 * headings, cuts what is left into cells and hands the kept columns to the writer. Both stages
 * judge a line by ShapeOfLine. Cells are views, so a row is written before the next line is taken.
 */
#include "engine/layout_rows.h"

#include "common/translate.h"
#include "engine/cell_date.h"
#include "engine/csv_quote.h"
#include "engine/line_reader.h"
#include "engine/source_layout.h"
#include "engine/source_text.h"

#include <algorithm>
#include <cstring>

namespace colvanta {
namespace {

// Reports show their headings on the first lines of a page; further down there are none.
constexpr std::int64_t kLongestFirstPage = 1000;

// Cut lines need no fields.
void PrepareLine(LineScanner& scanner, const LayoutPlan& plan, std::string_view line) {
    if (plan.byBreaks()) {
        scanner.PrepareForCut(line);
    } else {
        scanner.Prepare(line);
    }
}

// With the mark left in, the key of the first line would differ from that of the same line at the
// top of a later page.
std::string_view WithoutBom(std::string_view line) {
    if (line.starts_with(kUtf8Bom)) line.remove_prefix(kUtf8Bom.size());
    return line;
}

}  // namespace

void PlanColumns(LayoutPlan& plan, std::size_t detectedColumns) {
    const ReportLayout& layout = *plan.layout;
    const std::size_t count = plan.byBreaks() ? layout.breaks.size() + 1 : detectedColumns;
    CheckLayoutColumns(layout, count);
    plan.spans = plan.byBreaks()    ? SpansOfBreaks(layout.breaks)
                 : plan.autoColumns ? plan.autoColumns->Spans()
                                    : SpansOfColumns(plan.detected);
    plan.keptColumns.clear();
    plan.keptTypes.clear();
    // keptColumns and keptTypes run in parallel: with the second of three columns skipped,
    // keptColumns is {0, 2} and keptTypes[1] belongs to column 2. RuleOf counts from 1, hence k +
    // 1.
    for (std::size_t k = 0; k < count; ++k) {
        const ColumnType type = layout.RuleOf(k + 1).type;
        if (type == ColumnType::Skip) continue;
        plan.keptColumns.push_back(k);
        plan.keptTypes.push_back(type);
    }
    plan.typed = std::any_of(plan.keptTypes.begin(), plan.keptTypes.end(),
                             [](ColumnType type) { return type != ColumnType::Auto; });
}

LineShape ShapeOfLine(LineScanner& scanner, const LayoutPlan& plan, std::vector<FieldSpan>& fields,
                      std::vector<std::string_view>& cells) {
    cells.clear();
    if (plan.byBreaks()) {
        if (!CutMatchesColumns(scanner.columnText(), plan.spans)) return LineShape::Other;
        scanner.Cut(plan.spans, cells);
    } else if (plan.autoColumns) {
        // Words are never cut: a line matches when it fills every column.
        AutoCellCutter(*plan.autoColumns).Cut(scanner, cells);
        if (std::any_of(cells.begin(), cells.end(),
                        [](std::string_view cell) { return cell.empty(); }))
            return LineShape::Other;
    } else {
        fields.clear();
        scanner.ForEachField([&](const FieldSpan& field) { fields.push_back(field); });
        if (!FieldsMatchColumns(scanner.columnText(), fields, plan.spans)) return LineShape::Other;
        for (const FieldSpan& field : fields) cells.push_back(field.Text);
    }
    // One number is enough: "Total" beside "12" is data, words alone are titles. plan.typing is
    // not used, as it is null until the columns have decided.
    const bool data = std::any_of(cells.begin(), cells.end(), [&](std::string_view cell) {
        return ParseCellNumber(cell, plan.regional).has_value();
    });
    return data ? LineShape::Data : LineShape::Titles;
}

std::string FirstLineKey(ByteSource& firstPart) {
    LineReader reader(firstPart);
    reader.Rewind();
    std::string_view line;
    while (reader.Next(line)) {
        if (!IsBlankLine(line)) return HeadingKey(WithoutBom(line));
    }
    return {};
}

FirstPageHeadings LearnFirstPage(ByteSource& firstPart, const LayoutPlan& plan,
                                 TextEncoding encoding) {
    FirstPageHeadings first;
    first.formFeedPages = plan.layout->formFeedPages && plan.reportHasFormFeeds;
    LineReader reader(firstPart);
    reader.Rewind();
    LineScanner scanner(encoding, true);
    HeadingZone zone;
    zone.Restart();
    std::vector<FieldSpan> fields;
    std::vector<std::string_view> cells;
    std::string buffer;
    bool nextStartsPage = false;
    std::string_view line;
    for (std::int64_t lines = 0; lines < kLongestFirstPage && reader.Next(line); ++lines) {
        if (lines == 0) SkipUtf8Bom(line, encoding);
        FormFeedMark mark;
        if (plan.reportHasFormFeeds) mark = TakeFormFeeds(line, buffer);
        if (first.formFeedPages) {
            if (lines > 0 && (nextStartsPage || (mark.present && mark.textAfter))) break;
            nextStartsPage = mark.present && !mark.textAfter;
        } else if (!IsBlankLine(line)) {
            if (first.firstLineKey.empty()) {
                first.firstLineKey = HeadingKey(line);
            } else if (HasHeadingKey(line, first.firstLineKey)) {
                break;  // the second page
            }
        }
        PrepareLine(scanner, plan, line);
        if (!zone.Take(line, ShapeOfLine(scanner, plan, fields, cells))) break;
        // Blank lines count here though they get no key, because LayoutRowMaker compares this
        // number with its count of all lines.
        ++first.headingLines;
        if (!IsBlankLine(line)) first.keys.push_back(HeadingKey(line));
    }
    // Without a line that matches the columns nothing tells headings from data.
    if (!zone.matched()) {
        first.keys.clear();
        first.headingLines = 0;
    }
    return first;
}

bool HasFormFeed(const std::vector<ByteSource*>& parts) {
    std::vector<char> chunk(1 << 20);
    bool found = false;
    for (ByteSource* part : parts) {
        part->Rewind();
        // A form feed is one byte, so the edge of a chunk cannot split it. The rewind afterwards
        // lets the next pass start at the first byte, even when the search stops early.
        for (std::size_t n; !found && (n = part->Read(chunk.data(), chunk.size())) > 0;)
            found = std::memchr(chunk.data(), '\f', n) != nullptr;
        part->Rewind();
        if (found) break;
    }
    return found;
}

bool LayoutPlan::checksNumbers() const {
    return std::find(keptTypes.begin(), keptTypes.end(), ColumnType::Number) != keptTypes.end();
}

// `column` is a position among the kept columns, not in the report: WriteShaped passes its k.
bool LayoutRowMaker::IsNumberOfColumn(std::size_t column, std::string_view cell) const {
    if (!plan_.typing) return ParseCellNumber(cell, plan_.regional).has_value();
    return plan_.typing->Type(column, cell, ColumnType::Number).kind == TypedCell::Kind::Number;
}

// The plan is kept by reference, so it must outlive this object, and it must be settled by now,
// since the placer, the cutter and the walker are set up from it here.
LayoutRowMaker::LayoutRowMaker(const LayoutPlan& plan, TextEncoding encoding, bool firstPart)
    : plan_(plan),
      scanner_(encoding, true),
      placer_(plan.detected),
      cutter_(plan.autoColumns ? std::optional<AutoCellCutter>(*plan.autoColumns) : std::nullopt),
      walker_(plan.firstPage, firstPart),
      firstPart_(firstPart) {}

LineShape LayoutRowMaker::Shape() {
    return ShapeOfLine(scanner_, plan_, fields_, cells_);
}

bool LayoutRowMaker::Line(std::string_view line, TableWriter& writer) {
    FormFeedMark mark;
    if (plan_.reportHasFormFeeds) mark = TakeFormFeeds(line, formFeedFree_);
    ++lines_;
    bool heading = false;
    if (plan_.walksPages()) {
        const PageWalker::Role role = walker_.Next(line, mark, [&] {
            PrepareLine(scanner_, plan_, line);
            return Shape();
        });
        // Leaves before rows_ is raised, so row numbers count written rows only.
        if (role == PageWalker::Role::Repeated) return false;
        heading = role == PageWalker::Role::Heading;
    } else if (plan_.typed) {
        heading = (firstPart_ && lines_ <= plan_.firstPage.headingLines) ||
                  plan_.firstPage.IsHeading(line);
    }
    // Prepared again, since the walker may not have asked for the shape, and without page walking
    // nothing has prepared the line yet.
    if (plan_.byBreaks()) {
        scanner_.PrepareForCut(line);
        scanner_.Cut(plan_.spans, row_);
    } else if (cutter_) {
        scanner_.PrepareColumns(line);
        cutter_->Cut(scanner_, row_);
    } else {
        placer_.Place(scanner_.Scan(line, true), row_);
    }
    lastHeading_ = heading;
    WriteShaped(writer, heading);
    return true;
}

void LayoutRowMaker::WriteShaped(TableWriter& writer, bool heading) {
    const std::vector<std::size_t>& kept = plan_.keptColumns;
    ++rows_;
    if (!plan_.typed && kept.size() == row_.size()) {
        writer.WriteRow(row_);
        return;
    }
    shaped_.assign(kept.size(), std::string_view());
    dates_.clear();
    dateCells_.clear();
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const std::string_view cell = kept[k] < row_.size() ? row_[kept[k]] : std::string_view();
        shaped_[k] = cell;
        if (heading || cell.empty()) continue;
        if (plan_.keptTypes[k] == ColumnType::Date) {
            const DateOrder order = plan_.layout->RuleOf(kept[k] + 1).dateOrder;
            // A date that cannot be parsed is written as it stands and is not noted as a problem.
            if (const auto date = ParseOrderedDate(cell, order, plan_.regional)) {
                dateCells_.emplace_back(k, dates_.size());
                dates_ += IsoDateText(*date);
                // The writers may read up to kCellSlack bytes past a cell. With ten-character
                // dates the first starts at offset 0 and the second at 26.
                dates_.append(kCellSlack, '\0');
            }
        } else if (plan_.keptTypes[k] == ColumnType::Number && !IsRuleLine(cell) &&
                   !IsNumberOfColumn(k, cell)) {
            // A rule under the figures ("---------") rules off a total: no figure.
            problems_.Add(rows_ - 1, k, cell);
        }
    }
    // Views only now, when the buffer no longer moves.
    for (const auto& [column, offset] : dateCells_)
        shaped_[column] = std::string_view(dates_).substr(offset, 10);
    // A heading gets no types, so its words are not taken for the dates or numbers of the columns
    // below.
    writer.SetCellTypes(heading || !plan_.typed ? nullptr : &plan_.keptTypes);
    writer.WriteRow(shaped_);
}

}  // namespace colvanta
