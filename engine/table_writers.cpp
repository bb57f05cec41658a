#include "engine/table_writers.h"

#include "engine/cell_number.h"
#include "engine/column_scan.h"
#include "engine/csv_quote.h"

#include <algorithm>

namespace colvanta {
namespace {
constexpr std::size_t kFlushSize = 1 << 20;
}  // namespace

void TextTableWriter::WriteRow(const std::vector<std::string_view>& cells) {
    std::size_t longest = 2 + cells.size() + kCellSlack;  // line break and separators
    for (const std::string_view cell : cells) longest += csv_ ? 2 * cell.size() + 2 : cell.size();
    if (buffer_.size() < used_ + longest) buffer_.resize(std::max(used_ + longest, 2 * kFlushSize));
    char* out = buffer_.data() + used_;
    const char separator = csv_ ? ',' : '\t';
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (k > 0) *out++ = separator;
        out = csv_ ? WriteCsvQuoted(out, cells[k]) : WriteCell(out, cells[k]);
    }
    *out++ = '\r';
    *out++ = '\n';
    used_ = static_cast<std::size_t>(out - buffer_.data());
    if (used_ >= kFlushSize) Finish();
}

void TextTableWriter::Finish() {
    sink_.Write(std::string_view(buffer_.data(), used_));
    used_ = 0;
}

WorkbookTableWriter::WorkbookTableWriter(ByteSink& sink, TextEncoding encoding,
                                         const RegionalSettings& regional)
    : sink_(sink), regional_(regional) {
    workbook_.SetTextEncoding(encoding);
}

void WorkbookTableWriter::WriteRow(const std::vector<std::string_view>& cells) {
    ++row_;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const std::string_view cell = cells[k];
        if (TrimControlAndSpace(cell).empty()) continue;
        const auto column = static_cast<std::int64_t>(k + 1);
        if (const auto value = ParseCellNumber(cell, regional_)) {
            workbook_.PutNumber(column, row_, 0, static_cast<double>(*value) / kFixedPointScale);
        } else {
            workbook_.PutLabel(column, row_, 0, cell);
        }
    }
}

void WorkbookTableWriter::Finish() { workbook_.WriteRecords(sink_); }

}  // namespace colvanta
