#include "engine/column_layout.h"

#include "engine/source_text.h"

#include <algorithm>

namespace colvanta {

const std::vector<TColNode>& LineScanner::Scan(std::string_view rawLine, bool withText) {
    normalised_ = NormaliseLine(rawLine, encoding_, buffer_);
    const std::string_view columns = display_.Map(normalised_, encoding_);
    ScanLineColumns(columns, fields_);
    if (withText) {
        const auto length = static_cast<std::int64_t>(columns.size());
        for (TColNode& field : fields_) {
            const std::int64_t last = std::min(field.EndPos, length);
            field.Text = TrimControlAndSpace(display_.Bytes(normalised_, field.StartPos, last));
        }
    }
    return fields_;
}

void ColumnBoundsMerger::AddLine(const std::vector<TColNode>& fields) {
    if (fields.size() > merged_.size()) {
        merged_.assign(fields.begin(), fields.end());
        for (TColNode& column : merged_) column.Text = {};
    } else if (fields.size() == merged_.size()) {
        for (std::size_t c = 0; c < fields.size(); ++c) {
            merged_[c].StartPos = std::min(merged_[c].StartPos, fields[c].StartPos);
            merged_[c].EndPos = std::max(merged_[c].EndPos, fields[c].EndPos);
        }
    }
}

void FieldPlacer::Place(const std::vector<TColNode>& fields,
                        std::vector<std::string_view>& row) const {
    const std::size_t columnCount = merged_.size();
    row.assign(columnCount, std::string_view());
    std::size_t field = 0;
    std::size_t firstOverlapped = 0;  // first column whose end lies beyond the field's start
    std::size_t pastOverlapped = 0;   // first column that starts at or after the field's end
    auto advanceBounds = [&](const TColNode& f) {
        while (firstOverlapped < columnCount && merged_[firstOverlapped].EndPos <= f.StartPos) {
            ++firstOverlapped;
        }
        while (pastOverlapped < columnCount && merged_[pastOverlapped].StartPos < f.EndPos) {
            ++pastOverlapped;
        }
    };
    if (field < fields.size()) advanceBounds(fields[field]);
    for (std::size_t k = 0; k < columnCount && field < fields.size(); ++k) {
        // Skip fields that are empty or lie wholly left of this column.
        while (field < fields.size() && (fields[field].Text.empty() || pastOverlapped <= k)) {
            if (++field < fields.size()) advanceBounds(fields[field]);
        }
        if (field < fields.size() && firstOverlapped <= k) {
            row[k] = fields[field].Text;
            if (++field < fields.size()) advanceBounds(fields[field]);
        }
    }
}

CellTable DetectColumns(std::vector<std::string>& lines, TextEncoding encoding) {
    LineScanner scanner(encoding);
    ColumnBoundsMerger merger;
    for (std::string& line : lines) {
        merger.AddLine(scanner.Scan(line, false));
        line = std::string(scanner.normalised());
    }
    const std::size_t columnCount = merger.merged().size();
    CellTable table(columnCount * lines.size());
    const FieldPlacer placer(merger.merged());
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
