#include "engine/table_writers.h"

#include "engine/cell_number.h"
#include "engine/column_scan.h"
#include "engine/csv_quote.h"

namespace colvanta {
namespace {
constexpr std::size_t kFlushSize = 1 << 20;
}  // namespace

void TextTableWriter::WriteRow(const std::vector<std::string_view>& cells) {
    const char separator = csv_ ? ',' : '\t';
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (k > 0) buffer_.push_back(separator);
        if (csv_) {
            AppendCsvQuoted(buffer_, cells[k]);
        } else {
            buffer_.append(cells[k]);
        }
    }
    buffer_.append("\r\n");
    if (buffer_.size() >= kFlushSize) {
        sink_.Write(buffer_);
        buffer_.clear();
    }
}

void TextTableWriter::Finish() {
    sink_.Write(buffer_);
    buffer_.clear();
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
