#include "engine/column_layout.h"

#include "engine/csv_quote.h"
#include "engine/source_text.h"

#include <cstring>

#include <algorithm>

namespace colvanta {

const std::vector<TColNode>& LineScanner::Scan(std::string_view rawLine, bool withText) {
    // Most report lines are ASCII: they need neither normalising nor column mapping.
    ascii_ = spaces_.Build(rawLine);
    std::string_view columns = rawLine;
    normalised_ = rawLine;
    display_.MapAscii(rawLine);
    if (!ascii_) {
        normalised_ = NormaliseLine(rawLine, encoding_, buffer_);
        columns = display_.Map(normalised_, encoding_);
        spaces_.Build(columns);
    }
    ScanLineColumns(columns, spaces_, fields_);
    if (withText) {
        if (padded_.size() < normalised_.size() + kCellSlack)
            padded_.resize(normalised_.size() + kCellSlack);
        std::memcpy(padded_.data(), normalised_.data(), normalised_.size());
        normalised_ = std::string_view(padded_.data(), normalised_.size());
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
    const TColNode* columns = merged_.data();
    const TColNode* field = fields.data();
    const TColNode* const fieldsEnd = field + fields.size();
    std::size_t firstOverlapped = 0;  // first column whose end lies beyond the field's start
    std::size_t pastOverlapped = 0;   // first column that starts at or after the field's end
    std::size_t k = 0;
    for (; field != fieldsEnd && k < columnCount; ++field) {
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
        if (k < pastOverlapped) row[k++] = field->Text;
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
