#include "engine/column_layout.h"

#include "engine/csv_quote.h"
#include "engine/source_text.h"

#include <cstring>

#include <algorithm>

namespace colvanta {

void LineScanner::MapLine(std::string_view rawLine, bool ascii) {
    // Most report lines are ASCII: they need neither normalising nor column mapping.
    rawLine_ = rawLine;
    ascii_ = ascii;
    normalised_ = rawLine;
    columnCount_ = rawLine.size();
    columnText_ = display_.MapAscii(rawLine);
    if (!ascii_) {
        normalised_ = NormaliseLine(rawLine, encoding_, buffer_);
        columnText_ = display_.Map(normalised_, encoding_);
        columnCount_ = columnText_.size();
    }
}

std::size_t LineScanner::Prepare(std::string_view rawLine) {
    PrepareColumns(rawLine);
    return CountFields(columnCount_, spaces_);
}

void LineScanner::PrepareColumns(std::string_view rawLine) {
    // The space bitmap of the raw line tells at once whether it is ASCII.
    MapLine(rawLine, spaces_.Build(rawLine));
    if (!ascii_) spaces_.Build(columnText_);
}

bool LineScanner::InsideCharacter(std::size_t column) const {
    if (encoding_ != TextEncoding::Gbk || ascii_) return false;
    std::size_t i = 0;
    while (i < column) {
        const auto byte = static_cast<unsigned char>(columnText_[i]);
        i += byte >= 0x81 && byte <= 0xFE && i + 1 < columnText_.size() ? 2 : 1;
    }
    return i > column;
}

void LineScanner::PrepareForCut(std::string_view rawLine) {
    MapLine(rawLine, IsAscii(rawLine));
}

void LineScanner::KeepTextWithSlack() {
    // Cells need kCellSlack readable bytes after them: the reader's lines have them,
    // other text is copied where it has. Ordinary lines are copied all the same: cells
    // in a small buffer of their own are written out faster. A long line is not held
    // twice.
    constexpr std::size_t kCopiedLineBytes = 1 << 20;
    if (normalised_.data() == padded_.data()) return;  // copied already
    if (!linesHaveSlack_ || normalised_.data() != rawLine_.data() ||
        normalised_.size() < kCopiedLineBytes) {
        if (padded_.size() < normalised_.size() + kCellSlack)
            padded_.resize(normalised_.size() + kCellSlack);
        std::memcpy(padded_.data(), normalised_.data(), normalised_.size());
        normalised_ = std::string_view(padded_.data(), normalised_.size());
    }
}

void LineScanner::Cut(const std::vector<ColumnSpan>& spans, std::vector<std::string_view>& row) {
    KeepTextWithSlack();
    row.assign(spans.size(), std::string_view());
    const auto columns = static_cast<std::int64_t>(columnCount_);
    for (std::size_t k = 0; k < spans.size() && spans[k].start <= columns; ++k) {
        const std::int64_t last = std::min(spans[k].end - 1, columns);
        row[k] = TrimControlAndSpace(
            display_.BytesStartingIn(normalised_, spans[k].start, last, encoding_));
    }
}

const std::vector<FieldSpan>& LineScanner::Scan(std::string_view rawLine, bool withText) {
    Prepare(rawLine);
    fields_.clear();
    if (withText) {
        ForEachField([&](const FieldSpan& field) { fields_.push_back(field); });
    } else {
        ForEachFieldBound([&](std::int64_t start, std::int64_t end) {
            fields_.push_back({start, end, {}});
        });
    }
    return fields_;
}

void FieldPlacer::Place(const std::vector<FieldSpan>& fields, std::vector<std::string_view>& row) {
    const std::size_t columnCount = merged_.size();
    row.assign(columnCount, std::string_view());
    const FieldSpan* columns = merged_.data();
    const FieldSpan* field = fields.data();
    const FieldSpan* const fieldsEnd = field + fields.size();
    std::size_t firstOverlapped = 0;  // first column whose end lies beyond the field's start
    std::size_t pastOverlapped = 0;   // first column that starts at or after the field's end
    std::size_t k = 0;
    bool leftOver = false;
    for (; field != fieldsEnd; ++field) {
        if (field->Text.empty()) continue;
        while (firstOverlapped < columnCount &&
               columns[firstOverlapped].EndPos <= field->StartPos) {
            ++firstOverlapped;
        }
        while (pastOverlapped < columnCount && columns[pastOverlapped].StartPos < field->EndPos) {
            ++pastOverlapped;
        }
        // The field overlaps columns [firstOverlapped, pastOverlapped); it takes the first
        // of them not taken yet, or none when they are all behind.
        k = std::max(k, firstOverlapped);
        if (k < pastOverlapped) {
            row[k++] = field->Text;
        } else {
            leftOver = true;
        }
    }
    if (leftOver) PlaceLeftovers(fields, row);
}

std::size_t FieldPlacer::NearestColumn(const FieldSpan& field) const {
    // Columns before `right` end at or before the field's start: they lie to its left,
    // the nearest of them just before `right`. `right` overlaps the field or lies to its
    // right, and is the nearer of what follows it.
    const auto right = static_cast<std::size_t>(
        std::partition_point(merged_.begin(), merged_.end(),
                             [&](const FieldSpan& c) { return c.EndPos <= field.StartPos; }) -
        merged_.begin());
    if (right == merged_.size()) return right - 1;
    if (right == 0) return 0;
    const std::int64_t toLeft = field.StartPos - merged_[right - 1].EndPos;
    const std::int64_t toRight = std::max<std::int64_t>(0, merged_[right].StartPos - field.EndPos);
    return toLeft <= toRight ? right - 1 : right;
}

void FieldPlacer::PlaceLeftovers(const std::vector<FieldSpan>& fields,
                                 std::vector<std::string_view>& row) {
    // The sweep again, noting which field each column took and where the others go.
    placed_.assign(merged_.size(), nullptr);
    leftovers_.clear();
    std::size_t firstOverlapped = 0;
    std::size_t pastOverlapped = 0;
    std::size_t k = 0;
    for (const FieldSpan& field : fields) {
        if (field.Text.empty()) continue;
        while (firstOverlapped < merged_.size() &&
               merged_[firstOverlapped].EndPos <= field.StartPos) {
            ++firstOverlapped;
        }
        while (pastOverlapped < merged_.size() && merged_[pastOverlapped].StartPos < field.EndPos) {
            ++pastOverlapped;
        }
        k = std::max(k, firstOverlapped);
        if (k < pastOverlapped) {
            placed_[k++] = &field;
        } else {
            leftovers_.emplace_back(NearestColumn(field), &field);
        }
    }
    // By column; within a column in line order, as the fields came.
    std::stable_sort(leftovers_.begin(), leftovers_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    joined_.clear();
    joinedCells_.clear();
    for (auto group = leftovers_.begin(); group != leftovers_.end();) {
        const std::size_t column = group->first;
        const FieldSpan* own = placed_[column];
        const std::size_t offset = joined_.size();
        auto append = [&](const FieldSpan& field) {
            if (joined_.size() > offset) joined_ += ' ';
            joined_.append(field.Text);
        };
        for (; group != leftovers_.end() && group->first == column; ++group) {
            if (own && own->StartPos < group->second->StartPos) {
                append(*own);
                own = nullptr;
            }
            append(*group->second);
        }
        if (own) append(*own);
        joinedCells_.push_back({column, offset, joined_.size() - offset});
        joined_.append(kCellSlack, '\0');
    }
    // Views only now, when the buffer no longer moves.
    for (const JoinedCell& cell : joinedCells_) {
        row[cell.column] = std::string_view(joined_).substr(cell.offset, cell.length);
    }
}

void StreamingFieldPlacer::HandOnBefore(std::size_t limit, CellSink& sink) {
    while (waitingBegin_ < waiting_.size() && waiting_[waitingBegin_].column < limit) {
        const std::size_t column = waiting_[waitingBegin_].column;
        std::size_t end = waitingBegin_ + 1;
        while (end < waiting_.size() && waiting_[end].column == column) ++end;
        if (end == waitingBegin_ + 1) {
            sink.WriteCell(column, waiting_[waitingBegin_].text);
        } else {
            joined_.clear();
            for (std::size_t i = waitingBegin_; i < end; ++i) {
                if (i > waitingBegin_) joined_ += ' ';
                joined_.append(waiting_[i].text);
            }
            const std::size_t length = joined_.size();
            joined_.append(kCellSlack, '\0');
            sink.WriteCell(column, std::string_view(joined_).substr(0, length));
        }
        waitingBegin_ = end;
    }
    // What was handed on is dropped once it is most of the list, so that the list
    // holds about what waits.
    if (waitingBegin_ > 64 && waitingBegin_ * 2 > waiting_.size()) {
        waiting_.erase(waiting_.begin(),
                       waiting_.begin() + static_cast<std::ptrdiff_t>(waitingBegin_));
        waitingBegin_ = 0;
    }
}

void StreamingFieldPlacer::Place(LineScanner& scanner, CellSink& sink) {
    const std::size_t n = columns_.size();
    waiting_.clear();
    waitingBegin_ = 0;
    // Three walks over the columns: the ends and the starts at firstOverlapped (the first
    // column that ends after the field's start), and the starts at pastOverlapped (the
    // first column that starts at or after the field's end).
    PositionSet::Walk ends(columns_.ends());
    PositionSet::Walk startsAtFirst(columns_.starts());
    PositionSet::Walk startsAtPast(columns_.starts());
    std::int64_t endOfFirst = 0;
    std::int64_t startOfFirst = 0;
    std::int64_t startOfPast = 0;
    std::int64_t endBeforeFirst = 0;
    if (n > 0) {
        ends.Next(endOfFirst);
        startsAtFirst.Next(startOfFirst);
        startsAtPast.Next(startOfPast);
    }
    std::size_t firstOverlapped = 0;
    std::size_t pastOverlapped = 0;
    std::size_t k = 0;
    scanner.ForEachField([&](const FieldSpan& field) {
        if (field.Text.empty() || n == 0) return;
        while (firstOverlapped < n && endOfFirst <= field.StartPos) {
            endBeforeFirst = endOfFirst;
            if (++firstOverlapped < n) {
                ends.Next(endOfFirst);
                startsAtFirst.Next(startOfFirst);
            }
        }
        while (pastOverlapped < n && startOfPast < field.EndPos) {
            if (++pastOverlapped < n) startsAtPast.Next(startOfPast);
        }
        k = std::max(k, firstOverlapped);
        std::size_t column = 0;
        if (k < pastOverlapped) {
            column = k++;
        } else if (firstOverlapped == n) {
            column = n - 1;
        } else if (firstOverlapped > 0) {
            // As FieldPlacer::NearestColumn, from the walks' positions.
            const std::int64_t toLeft = field.StartPos - endBeforeFirst;
            const std::int64_t toRight = std::max<std::int64_t>(0, startOfFirst - field.EndPos);
            column = toLeft <= toRight ? firstOverlapped - 1 : firstOverlapped;
        }
        HandOnBefore(firstOverlapped > 0 ? firstOverlapped - 1 : 0, sink);
        // Kept by column, and in line order within one.
        auto at = std::upper_bound(waiting_.begin() + static_cast<std::ptrdiff_t>(waitingBegin_),
                                   waiting_.end(), column,
                                   [](std::size_t c, const Waiting& w) { return c < w.column; });
        waiting_.insert(at, Waiting{column, field.Text});
    });
    HandOnBefore(n, sink);
    sink.EndRow(n);
}

CellTable DetectColumns(std::vector<std::string>& lines, TextEncoding encoding) {
    LineScanner scanner(encoding);
    ColumnBoundsMerger merger;
    for (std::string& line : lines) {
        merger.AddLine(scanner.Scan(line, false));
        line = std::string(scanner.normalised());
    }
    const std::vector<FieldSpan> columns = merger.merged().ToNodes();
    const std::size_t columnCount = columns.size();
    CellTable table(columnCount * lines.size());
    FieldPlacer placer(columns);
    std::vector<std::string_view> row;
    for (std::size_t r = 0; r < lines.size(); ++r) {
        placer.Place(scanner.Scan(lines[r], true), row);
        for (std::size_t k = 0; k < columnCount; ++k) {
            table[k * lines.size() + r] = std::string(row[k]);
        }
    }
    return table;
}

}  // namespace colvanta
