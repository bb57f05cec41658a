#include "engine/prn_table.h"

#include "engine/part_output.h"

#include "common/failure.h"
#include "common/parallel.h"
#include "common/path_helpers.h"
#include "common/replacement_file.h"
#include "common/translate.h"
#include "common/whole_number.h"
#include "engine/auto_cell_cutter.h"
#include "engine/column_layout.h"
#include "engine/first_pass.h"
#include "engine/layout_rows.h"
#include "engine/line_reader.h"
#include "engine/source_decoding.h"
#include "engine/source_layout.h"
#include "engine/xls_table_writer.h"
#include "engine/xlsx_table_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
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

// Tables up to this many columns are placed a row at a time; wider ones a cell at a
// time, so that no row of millions of columns is held.
constexpr std::size_t kRowAtOnceColumns = 1 << 16;

// What the second pass made of one part.
struct PartRows {
    std::int64_t rows = 0;
    CellProblems problems;  // cells of a layout's number columns that are no numbers
    CellProblems warnings;  // cells kept as text for their decimal separator
};

// What the second pass made of the whole table.
struct TableRows {
    CellProblems problems;
    CellProblems warnings;

    void Add(const PartRows& part, std::int64_t rowsBefore) {
        problems.Merge(part.problems, rowsBefore);
        warnings.Merge(part.warnings, rowsBefore);
    }
    void Report(LayoutUse* use) const {
        if (!use) return;
        use->cellProblems = problems.Message();
        use->decimalWarnings = warnings.DecimalWarning();
    }
};

// Second pass over one part: places each line's fields and hands the row to the writer.
// The part must hold as many lines as the first pass counted.
void WriteRows(ByteSource& part, bool firstPart, const SourceLayout& layout,
               std::int64_t expectedLines, TableWriter& writer, std::size_t chunkSize,
               const LayoutPlan* plan = nullptr, PartRows* done = nullptr) {
    LineReader reader(part, ThreadLineBuffer(), chunkSize);
    reader.Rewind();
    if (plan) {
        LayoutRowMaker maker(*plan, layout.encoding, firstPart);
        std::int64_t lines = 0;
        std::string_view line;
        while (reader.Next(line)) {
            if (firstPart && lines == 0) SkipUtf8Bom(line, layout.encoding);
            if (++lines > expectedLines) FailChangedSource();
            maker.Line(line, writer);
        }
        if (lines != expectedLines) FailChangedSource();
        if (done) *done = {maker.rows(), maker.problems(), writer.decimalWarnings()};
        return;
    }
    LineScanner scanner(layout.encoding, true);
    std::vector<std::string_view> row;
    std::int64_t lines = 0;
    std::string_view line;
    if (layout.autoColumns) {
        AutoCellCutter cutter(*layout.autoColumns);
        while (reader.Next(line)) {
            if (firstPart && lines == 0) SkipUtf8Bom(line, layout.encoding);
            if (++lines > expectedLines) FailChangedSource();
            scanner.PrepareColumns(line);
            cutter.Cut(scanner, row);
            writer.WriteRow(row);
        }
        if (lines != expectedLines) FailChangedSource();
        if (done) *done = {lines, {}, writer.decimalWarnings()};
        return;
    }
    const bool rowAtOnce = layout.columns.size() <= kRowAtOnceColumns;
    const std::vector<FieldSpan> columns =
        rowAtOnce ? layout.columns.ToNodes() : std::vector<FieldSpan>();
    FieldPlacer placer(columns);
    StreamingFieldPlacer streamingPlacer(layout.columns);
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
    if (done) *done = {lines, {}, writer.decimalWarnings()};
}

// Adds a part's evidence to the columns'.
void MergeEvidence(std::vector<ColumnEvidence>& columns, const std::vector<ColumnEvidence>& part) {
    if (columns.size() < part.size()) columns.resize(part.size());
    for (std::size_t k = 0; k < part.size(); ++k) columns[k].Merge(part[k]);
}

// Each column's cells looked at once more, now that the columns are known, so that the
// column decides how its numbers and dates read before the first is written.
std::vector<ColumnEvidence> GatherEvidence(const std::vector<ByteSource*>& parts,
                                           const SourceLayout& layout, const TableTyping& typing,
                                           unsigned threads, std::size_t chunkSize,
                                           const LayoutPlan* plan) {
    std::vector<ColumnEvidence> columns;
    RunInOrder(
        parts.size(), threads,
        [&](std::size_t i) {
            ColumnEvidenceWriter writer(typing);
            WriteRows(*parts[i], i == 0, layout, layout.partLineCounts[i], writer, chunkSize, plan);
            return std::move(writer.evidence());
        },
        [&](std::size_t, const std::vector<ColumnEvidence>& part) {
            MergeEvidence(columns, part);
            return 0;
        },
        [](std::size_t, const std::vector<ColumnEvidence>&, int) {});
    return columns;
}

// How the table's cells read: decided from the columns' evidence where anything reads
// them (workbooks, plain numbers, a layout's number columns); undecided otherwise, as
// text formats keep every cell as written.
bool SettleTyping(TableFormat format, TableTyping& typing, const std::vector<ByteSource*>& parts,
                  const SourceLayout& layout, unsigned threads, std::size_t chunkSize,
                  LayoutPlan* plan) {
    const bool workbook = format == TableFormat::Xls || format == TableFormat::Xlsx;
    if (!workbook && !typing.plainNumbers && !(plan && plan->checksNumbers())) return false;
    typing.Decide(GatherEvidence(parts, layout, typing, threads, chunkSize, plan));
    if (plan) plan->typing = &typing;
    return workbook || typing.plainNumbers;
}

ColumnDetection DetectionFor(const LayoutUse* use) {
    return use ? use->detection : ColumnDetection::Auto;
}

TableTyping TypingFor(const RegionalSettings& regional, const LayoutUse* use,
                      TextEncoding encoding) {
    const ReportLayout* layout = use ? use->layout : nullptr;
    TableTyping typing(regional, layout && layout->numbers ? &*layout->numbers : nullptr, encoding);
    typing.plainNumbers =
        layout && layout->plainNumbers ? *layout->plainNumbers : use && use->plainNumbers;
    return typing;
}

// Where a workbook goes: it is written as a file, by its name.
struct WorkbookFile {
    std::string path;
    std::string sheetName;
    XlsxOptions xlsx;
};

// Consecutive parts of an .xlsx joined for its second pass (all but the first, which
// decides the typing alone), with their line counts, while the XML of a joined part stays
// within `mostXml`: its thread holds that XML until its turn. Fewer, larger parts where
// cells are few; the parts as they are where they are many.
std::vector<std::pair<std::pair<std::int64_t, std::int64_t>, std::int64_t>> JoinedForXml(
    const std::vector<std::pair<std::int64_t, std::int64_t>>& splits, const SourceLayout& layout,
    std::int64_t mostXml) {
    // About the XML of a cell and of a row, at most.
    constexpr std::int64_t kCellXml = 32, kRowXml = 24;
    const auto columns = static_cast<std::int64_t>(std::max<std::size_t>(1, layout.ColumnCount()));
    const auto xmlOf = [&](std::int64_t bytes, std::int64_t lines) {
        return bytes + lines * (columns * kCellXml + kRowXml);
    };
    std::vector<std::pair<std::pair<std::int64_t, std::int64_t>, std::int64_t>> joined;
    for (std::size_t k = 0; k < splits.size();) {
        std::int64_t end = splits[k].second, lines = layout.partLineCounts[k];
        std::size_t next = k + 1;
        while (k > 0 && next < splits.size() &&
               xmlOf(splits[next].second - splits[k].first, lines + layout.partLineCounts[next]) <=
                   mostXml) {
            end = splits[next].second;
            lines += layout.partLineCounts[next];
            ++next;
        }
        joined.push_back({{splits[k].first, end}, lines});
        k = next;
    }
    return joined;
}

// The first part of a workbook in parts, whose evidence decides how cells are typed until
// the whole report's does: about a thousand lines of a report.
constexpr std::int64_t kFirstWorkbookPartBytes = std::int64_t{96} << 10;

// A sheet's XML takes at most about twenty times its report (cells of one character
// apart): zip64 records only where that may pass 4 GiB, as some readers refuse them.
constexpr std::int64_t kZip64ReportBytes = std::int64_t{128} << 20;

// The second pass, part after part, into one writer.
TableRows WriteInOnePass(TableFormat format, const std::vector<ByteSource*>& parts,
                         const SourceLayout& layout, ByteSink& sink,
                         const RegionalSettings& regional, const TableTyping* typing,
                         std::size_t chunkSize, const LayoutPlan* plan,
                         const WorkbookFile& workbookFile = {}) {
    std::unique_ptr<TableWriter> writer;
    if (format == TableFormat::Xlsx) {
        writer = std::make_unique<XlsxTableWriter>(workbookFile.path, workbookFile.sheetName,
                                                   layout.encoding, regional, workbookFile.xlsx);
    } else if (format == TableFormat::Xls) {
        writer = std::make_unique<XlsTableWriter>(workbookFile.path, workbookFile.sheetName,
                                                  layout.encoding, regional);
    } else {
        if (layout.utf8Bom) sink.Write(kUtf8Bom);
        writer = std::make_unique<TextTableWriter>(sink, format);
    }
    if (typing) writer->SetTyping(typing);
    TableRows table;
    std::int64_t rows = 0;
    for (std::size_t i = 0; i < layout.partLineCounts.size(); ++i) {
        PartRows done;
        WriteRows(*parts[i], i == 0, layout, layout.partLineCounts[i], *writer, chunkSize, plan,
                  &done);
        // The writer counts its warnings' rows from the table's first row.
        table.problems.Merge(done.problems, rows);
        rows += done.rows;
    }
    writer->Finish();
    table.warnings = writer->decimalWarnings();
    return table;
}

// The lines before each part, as the first pass counted them.
std::vector<std::int64_t> LinesBeforeEachPart(const SourceLayout& layout) {
    std::vector<std::int64_t> before{0};
    for (const std::int64_t lines : layout.partLineCounts) before.push_back(before.back() + lines);
    return before;
}

// The records a thread makes its parts of an .xls into: reused by every part it makes,
// as a thread writes its part before it makes the next one.
XlsPartRecords& ThreadPartRecords() {
    thread_local XlsPartRecords records(TextEncoding::SingleByte);
    return records;
}

// The second pass of an .xls over parts on several threads. Each part's cells are typed
// and made into records on its thread; in part order a part only takes its place (its
// rows' numbers, its labels' indexes in the table of strings and where its records go),
// and is then filled in and written there while the next parts are being made.
TableRows WriteXlsPartsAtOnce(const std::vector<ByteSource*>& parts, const SourceLayout& layout,
                              XlsTableWriter& workbook, unsigned threads, const TableTyping& typing,
                              std::size_t chunkSize, const LayoutPlan* plan,
                              std::vector<ColumnEvidence>* seen = nullptr) {
    struct MadePart {
        XlsPartRecords* records;
        PartRows done;
        std::vector<ColumnEvidence> evidence;
    };
    // Rows before each part, as far as its lines tell: a layout may skip some.
    const std::vector<std::int64_t> linesBefore = LinesBeforeEachPart(layout);
    // The calling thread makes parts too, and may live long (a service's loop): its
    // records give their memory back at the end.
    struct Released {
        ~Released() { ThreadPartRecords().Release(); }
    } released;
    TableRows table;
    std::int64_t rowsBefore = 0;
    RunInOrder(
        layout.partLineCounts.size(), threads,
        [&](std::size_t i) {
            XlsPartRecords& records = ThreadPartRecords();
            records.Reset(layout.encoding, plan || linesBefore[i] < static_cast<std::int64_t>(
                                                                        SheetColumnWidths::kRows));
            records.SetTyping(&typing);
            MadePart part{&records, {}, {}};
            records.ObserveCellsInto(seen ? &part.evidence : nullptr);
            WriteRows(*parts[i], i == 0, layout, layout.partLineCounts[i], records, chunkSize, plan,
                      &part.done);
            records.ObserveCellsInto(nullptr);
            records.Finish();
            return part;
        },
        [&](std::size_t, const MadePart& part) {
            if (seen) MergeEvidence(*seen, part.evidence);
            const std::uint64_t offset = workbook.Place(*part.records);
            table.Add(part.done, rowsBefore);
            rowsBefore += part.done.rows;
            return offset;
        },
        [&](std::size_t, const MadePart& part, std::uint64_t offset) {
            workbook.Write(*part.records, offset);
        });
    workbook.Finish();
    return table;
}

// The rows a thread makes its parts of an .xlsx into: reused by every part it makes.
XlsxRows& ThreadXlsxRows() {
    thread_local XlsxRows rows(TextEncoding::SingleByte);
    return rows;
}

// The second pass of an .xlsx over parts on several threads, for a report without a layout,
// whose rows are its lines: each part's rows are typed and made into XML on its thread,
// numbered from its first line, and handed to the sheet in part order.
TableRows WriteXlsxPartsAtOnce(const std::vector<ByteSource*>& parts, const SourceLayout& layout,
                               XlsxTableWriter& workbook, unsigned threads,
                               const TableTyping& typing, std::size_t chunkSize,
                               std::vector<ColumnEvidence>* seen = nullptr) {
    struct MadePart {
        XlsxRows* rows;
        PartRows done;
        std::vector<ColumnEvidence> evidence;
    };
    const std::vector<std::int64_t> linesBefore = LinesBeforeEachPart(layout);
    // The calling thread makes parts too, and may live long: its rows give their memory
    // back at the end.
    struct Released {
        ~Released() { ThreadXlsxRows().Release(); }
    } released;
    TableRows table;
    RunInOrder(
        layout.partLineCounts.size(), threads,
        [&](std::size_t i) {
            XlsxRows& rows = ThreadXlsxRows();
            rows.Reset(layout.encoding, linesBefore[i]);
            rows.SetTyping(&typing);
            MadePart part{&rows, {}, {}};
            rows.ObserveCellsInto(seen ? &part.evidence : nullptr);
            WriteRows(*parts[i], i == 0, layout, layout.partLineCounts[i], rows, chunkSize, nullptr,
                      &part.done);
            rows.ObserveCellsInto(nullptr);
            return part;
        },
        [&](std::size_t i, const MadePart& part) {
            if (seen) MergeEvidence(*seen, part.evidence);
            workbook.Place(*part.rows);
            table.Add(part.done, linesBefore[i]);
        });
    workbook.Finish();
    return table;
}

// The second pass over text parts on several threads. Each part's rows are made in a
// buffer of the thread's; in part order a part only takes the next offset of the
// output, and is then written there while the next parts are being made.
TableRows WritePartsAtOnce(TableFormat format, const std::vector<ByteSource*>& parts,
                           const SourceLayout& layout, ReplacementFile& output, unsigned threads,
                           const TableTyping* typing, std::size_t chunkSize,
                           const LayoutPlan* plan) {
    std::uint64_t nextOffset = 0;
    if (layout.utf8Bom) {
        output.WriteAt(0, kUtf8Bom);
        nextOffset = kUtf8Bom.size();
    }
    struct MadePart {
        const PartOutput* bytes;
        PartRows rows;
    };
    TableRows table;
    std::int64_t rowsBefore = 0;
    RunInOrder(
        layout.partLineCounts.size(), threads,
        [&](std::size_t i) {
            thread_local PartOutput rows;  // reused by every part this thread makes
            rows.Clear();
            TextTableWriter writer(rows, format);
            if (typing) writer.SetTyping(typing);
            MadePart made{&rows, {}};
            WriteRows(*parts[i], i == 0, layout, layout.partLineCounts[i], writer, chunkSize, plan,
                      &made.rows);
            writer.Finish();
            return made;
        },
        [&](std::size_t, const MadePart& made) {
            const std::uint64_t offset = nextOffset;
            nextOffset += made.bytes->size();
            table.Add(made.rows, rowsBefore);
            rowsBefore += made.rows.rows;
            return offset;
        },
        [&](std::size_t, const MadePart& made, std::uint64_t offset) {
            made.bytes->ForEachPiece([&](std::string_view piece) {
                output.WriteAt(offset, piece);
                offset += piece.size();
            });
        });
    return table;
}

// Where the parts of a report under a layout lie: after its skipped lines, and, when
// pages are followed, each beginning at a page's first line.
std::vector<std::pair<std::int64_t, std::int64_t>> LayoutParts(const SourceFile& file,
                                                               const ReportLayout& layout,
                                                               unsigned count, bool& hasFormFeed) {
    std::int64_t from = 0;
    if (layout.skipLines > 0) {
        FileRange whole(file, 0, file.size());
        LinesSkippedSource skipped(whole, layout.skipLines);
        from = skipped.SkippedBytes();
    }
    auto splits = SplitAtLineStarts(file, count, from);
    FileRange text(file, from, file.size());
    hasFormFeed = layout.formFeedPages && HasFormFeed({&text});
    if (!layout.dropRepeatedHeadings || splits.size() < 2) return splits;
    const std::string firstLineKey = FirstLineKey(text);
    std::function<bool(std::string_view)> startsPage;
    if (hasFormFeed) {
        startsPage = [](std::string_view line) {
            std::string buffer;
            const FormFeedMark mark = TakeFormFeeds(line, buffer);
            return mark.present && mark.textAfter;
        };
    } else {
        startsPage = [&](std::string_view line) {
            return !firstLineKey.empty() && HasHeadingKey(line, firstLineKey);
        };
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> aligned;
    std::int64_t begin = splits.front().first;
    for (std::size_t i = 1; i < splits.size(); ++i) {
        const std::int64_t start =
            FindLineStart(file, splits[i].first, splits[i].second, startsPage);
        if (start >= splits[i].second) continue;  // no page begins there: parts join
        aligned.emplace_back(begin, start);
        begin = start;
    }
    aligned.emplace_back(begin, file.size());
    return aligned;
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
        const long wanted = ParseWholeNumber<long>(limit).value_or(0);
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
                      const RegionalSettings& regional, std::size_t chunkSize, LayoutUse* use) {
    DecodedReport decoded(source, use && use->layout ? use->layout->encoding : std::string());
    ByteSource* text = &decoded.text();
    CheckIsTextReport(*text);
    std::optional<LinesSkippedSource> skipped;
    std::optional<LayoutPlan> plan;
    if (use && use->layout) {
        if (use->layout->skipLines > 0) text = &skipped.emplace(*text, use->layout->skipLines);
        plan.emplace();
        plan->layout = use->layout;
        plan->reportHasFormFeeds = use->layout->formFeedPages && HasFormFeed({text});
    }
    const std::vector<ByteSource*> parts{text};
    LayoutPlan* layoutPlan = plan ? &*plan : nullptr;
    const SourceLayout layout =
        ScanConvertibleLayout(format, parts, regional, 1, chunkSize, layoutPlan, DetectionFor(use));
    const RegionalSettings& typingRegional = plan ? plan->regional : regional;
    TableTyping typing = TypingFor(regional, use, layout.encoding);
    const TableTyping* typed =
        SettleTyping(format, typing, parts, layout, 1, chunkSize, layoutPlan) ? &typing : nullptr;
    if (format != TableFormat::Xlsx && format != TableFormat::Xls) {
        WriteInOnePass(format, parts, layout, sink, typingRegional, typed, chunkSize, layoutPlan)
            .Report(use);
        return;
    }
    // A workbook is written as a file: an unnamed one, copied to the sink.
    const char* tmp = std::getenv("TMPDIR");
    const int fd = open(tmp && *tmp == '/' ? tmp : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) throw Failure(FormatTranslated("Cannot create file %s", std::string("/tmp")));
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    WriteInOnePass(format, parts, layout, sink, typingRegional, typed, chunkSize, layoutPlan,
                   {"/proc/self/fd/" + std::to_string(fd), "Sheet1", {1, true}})
        .Report(use);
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
                            const ParallelPlan& plan, LayoutUse* use) {
    const ReleaseLongLineBuffer release;
    try {
        const std::optional<TableFormat> format = TableFormatByName(formatName);
        if (!format) {
            return FormatTranslated("Destination file format %s does not exist!",
                                    std::string(formatName));
        }
        const SourceFile file(source);
        FileRange whole(file, 0, file.size());
        const ReportLayout* rules = use ? use->layout : nullptr;
        std::optional<LayoutPlan> layoutPlan;
        if (rules) {
            layoutPlan.emplace();
            layoutPlan->layout = rules;
        }
        DecodedReport decoded(whole, rules ? rules->encoding : std::string());
        std::optional<LinesSkippedSource> skipped;
        std::vector<std::pair<std::int64_t, std::int64_t>> splits;
        std::vector<FileRange> ranges;
        std::vector<ByteSource*> parts;
        if (decoded.converted()) {
            // Decoded as it is read, so in one part.
            ByteSource* text = &decoded.text();
            CheckIsTextReport(*text);
            if (rules && rules->skipLines > 0) text = &skipped.emplace(*text, rules->skipLines);
            if (rules) layoutPlan->reportHasFormFeeds = rules->formFeedPages && HasFormFeed({text});
            parts.push_back(text);
        } else {
            CheckIsTextReport(whole);
            // An .xls places its parts one after another while the next ones are typed:
            // smaller parts keep every thread busy meanwhile. An .xlsx part's XML is up to
            // twenty times its text (cells of one digit), held until its turn: smaller
            // still, so that memory stays flat.
            ParallelPlan parting = plan;
            if (*format == TableFormat::Xls)
                parting.partBytes = std::max<std::int64_t>(1, plan.partBytes / 4);
            if (*format == TableFormat::Xlsx)
                parting.partBytes = std::max<std::int64_t>(1, plan.partBytes / 8);
            const unsigned count = parting.PartsFor(file.size());
            splits = rules ? LayoutParts(file, *rules, count, layoutPlan->reportHasFormFeeds)
                           : SplitAtLineStarts(file, count);
            // A workbook is typed as its first part says until the whole report has
            // spoken (below): a small first part is read for it alone, while the other
            // threads wait.
            if (!rules && splits.size() > 1 &&
                (*format == TableFormat::Xls || *format == TableFormat::Xlsx))
                CutFirstRange(file, splits, kFirstWorkbookPartBytes);
            for (const auto& [begin, end] : splits) ranges.emplace_back(file, begin, end);
            for (FileRange& range : ranges) parts.push_back(&range);
        }
        const std::size_t chunkSize = std::size_t{1} << 20;
        LayoutPlan* planned = layoutPlan ? &*layoutPlan : nullptr;
        const SourceLayout layout = ScanConvertibleLayout(*format, parts, regional, plan.threads,
                                                          chunkSize, planned, DetectionFor(use));
        const RegionalSettings& typingRegional = planned ? planned->regional : regional;
        TableTyping typing = TypingFor(regional, use, layout.encoding);
        const bool workbook = *format == TableFormat::Xls || *format == TableFormat::Xlsx;
        // A workbook in parts without a layout is typed as its first part says while the
        // whole report's evidence is gathered, instead of reading the report once more for
        // it; written again only where the whole report reads otherwise.
        const bool typedAsWritten = workbook && parts.size() > 1 && !planned;
        std::optional<TableTyping> firstPartTyping;
        const TableTyping* typed = nullptr;
        if (typedAsWritten) {
            firstPartTyping.emplace(typing);
            firstPartTyping->Decide(
                GatherEvidence({parts.front()}, layout, typing, 1, chunkSize, nullptr));
        } else if (SettleTyping(*format, typing, parts, layout, plan.threads, chunkSize, planned)) {
            typed = &typing;
        }

        // The second pass of an .xlsx in parts takes them joined (JoinedForXml).
        std::vector<FileRange> joinedRanges;
        std::vector<ByteSource*> joinedParts;
        SourceLayout joinedLayout;
        const std::vector<ByteSource*>* writtenParts = &parts;
        const SourceLayout* writtenLayout = &layout;
        if (typedAsWritten && *format == TableFormat::Xlsx && splits.size() == parts.size()) {
            joinedLayout = layout;
            const auto joined = JoinedForXml(splits, layout, plan.partBytes);
            joinedLayout.partLineCounts.clear();
            for (const auto& [range, lines] : joined) {
                joinedRanges.emplace_back(file, range.first, range.second);
                joinedLayout.partLineCounts.push_back(lines);
            }
            for (FileRange& range : joinedRanges) joinedParts.push_back(&range);
            writtenParts = &joinedParts;
            writtenLayout = &joinedLayout;
        }

        // Created only now: a source that cannot be converted leaves no file behind. It
        // is readable by whom the source is, so that a copy never shows more of it.
        ReplacementFile output(destination, file.permissions());
        TableRows table;
        XlsxOptions xlsx;
        xlsx.threads = plan.threads;
        xlsx.zip64 = file.size() > kZip64ReportBytes;
        if (typedAsWritten) {
            const auto writeParts = [&](const TableTyping& by, std::vector<ColumnEvidence>* seen) {
                if (*format == TableFormat::Xls) {
                    XlsTableWriter sheet(output.ReopenablePath(), ExtractFileName(source),
                                         layout.encoding, typingRegional);
                    return WriteXlsPartsAtOnce(parts, layout, sheet, plan.threads, by, chunkSize,
                                               nullptr, seen);
                }
                XlsxTableWriter sheet(output.ReopenablePath(), ExtractFileName(source),
                                      layout.encoding, typingRegional, xlsx);
                return WriteXlsxPartsAtOnce(*writtenParts, *writtenLayout, sheet, plan.threads, by,
                                            chunkSize, seen);
            };
            std::vector<ColumnEvidence> seen;
            table = writeParts(*firstPartTyping, &seen);
            typing.Decide(seen);
            if (!typing.ReadsEveryCellAs(*firstPartTyping)) table = writeParts(typing, nullptr);
        } else if (*format == TableFormat::Xls && parts.size() > 1 && typed) {
            XlsTableWriter workbook(output.ReopenablePath(), ExtractFileName(source),
                                    layout.encoding, typingRegional);
            table = WriteXlsPartsAtOnce(parts, layout, workbook, plan.threads, *typed, chunkSize,
                                        planned);
        } else if (workbook) {
            if (*format == TableFormat::Xlsx && parts.size() > 1 && typed && !planned) {
                XlsxTableWriter workbook(output.ReopenablePath(), ExtractFileName(source),
                                         layout.encoding, typingRegional, xlsx);
                table =
                    WriteXlsxPartsAtOnce(parts, layout, workbook, plan.threads, *typed, chunkSize);
            } else {
                table = WriteInOnePass(*format, parts, layout, output, typingRegional, typed,
                                       chunkSize, planned,
                                       {output.ReopenablePath(), ExtractFileName(source), xlsx});
            }
        } else if (parts.size() == 1) {
            table = WriteInOnePass(*format, parts, layout, output, typingRegional, typed, chunkSize,
                                   planned);
        } else {
            table = WritePartsAtOnce(*format, parts, layout, output, plan.threads, typed, chunkSize,
                                     planned);
        }
        if (file.ChangedSinceOpen()) FailChangedSource();
        output.Commit(use ? use->syncLater : nullptr);
        table.Report(use);
        return {};
    } catch (const NotATextReport&) {
        if (use) use->refusedForTheReport = true;
        return FormatTranslated("%s is not a text report", source);
    } catch (const EmptyReport&) {
        if (use) use->refusedForTheReport = true;
        return FormatTranslated("%s is empty: it holds no text to convert", source);
    } catch (const ReportRefused& refusal) {
        if (use) use->refusedForTheReport = true;
        return refusal.what();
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
