/*
 * Writes a report's cells as a one-sheet .xlsx workbook through libxlsxwriter. Each non-blank cell
 * is typed on arrival; those of the first rows are held with their types until enough rows or
 * bytes have gathered. Column widths are then chosen from the held texts, the held cells are
 * written, and later cells go straight to the sheet. Rows must come in ascending order, because in
 * constant-memory mode the library discards a row once a later one begins. Finish writes what is
 * still held and closes the workbook; without it the destructor only frees the library's state.
 */
#include "engine/xlsx_table_writer.h"

#include "common/failure.h"
#include "common/path_helpers.h"
#include "common/translate.h"
#include "engine/column_scan.h"
#include "engine/display_columns.h"
#include "engine/source_text.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>

namespace colvanta {
namespace {

// Bounds the held rows when their cells are very long. It is tested only at the end of a row, so a
// single row may exceed it.
constexpr std::size_t kMostHeldBytes = 16 << 20;

// Counts the bytes that do not continue a character (10xxxxxx): "Zür" has 4 bytes but 3
// characters.
std::size_t Utf8Characters(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

XlsxTableWriter::XlsxTableWriter(const std::string& path, std::string_view sheetName,
                                 TextEncoding encoding, const RegionalSettings& regional)
    : encoding_(encoding), ownTyping_(regional, nullptr, encoding) {
    SetTyping(&ownTyping_);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;  // a workbook of more than 4 GB stays readable
    workbook_ = workbook_new_opt(path.c_str(), &options);
    if (!workbook_) throw Failure(FormatTranslated("Cannot create file %s", path));
    const std::string name = SheetNameFor(sheetName);
    sheet_ = workbook_add_worksheet(workbook_, name.c_str());
    // If the library refuses the name, a null name makes it choose its default one.
    if (!sheet_) sheet_ = workbook_add_worksheet(workbook_, nullptr);
    if (!sheet_) throw Failure(FormatTranslated("Cannot create file %s", path));
}

XlsxTableWriter::~XlsxTableWriter() {
    // Not finished: the library's own temporaries are freed; the file is the caller's.
    if (workbook_) lxw_workbook_free(workbook_);
}

// An overlong cell is the report's own doing, so it is refused with advice; other errors count as
// failures to write.
void XlsxTableWriter::Check(int error) const {
    if (error == LXW_NO_ERROR) return;
    if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
        throw ReportRefused(Translate(
            "A cell of this report is longer than the 32,767 characters an .xlsx cell holds. "
            "Convert it to .csv or .txt, which keep every character"));
    }
    throw Failure(FormatTranslated("Cannot write the workbook: %s",
                                   std::string(lxw_strerror(static_cast<lxw_error>(error)))));
}

// The result may point into `utf8_`, which the next call reuses, so held cells copy their text.
std::string_view XlsxTableWriter::ToUtf8(std::string_view cell) {
    return CellTextAsUtf8(cell, encoding_, utf8_);
}

void XlsxTableWriter::WriteRow(const std::vector<std::string_view>& cells) {
    for (std::size_t k = 0; k < cells.size(); ++k) WriteCell(k, cells[k]);
    EndRow(cells.size());
}

void XlsxTableWriter::WriteCell(std::size_t column, std::string_view cell) {
    if (TrimControlAndSpace(cell).empty()) return;
    TypedCell typed = TypeCell(column, cell, row_);
    const std::string_view text = ToUtf8(cell);
    if (holding_) {
        // Also adds an empty entry for each row without cells, so that held_[r] stays row r and
        // back() is the current row.
        if (held_.size() <= static_cast<std::size_t>(row_)) held_.resize(row_ + 1);
        held_.back().push_back(
            {static_cast<std::uint16_t>(column), std::move(typed), std::string(text)});
        heldBytes_ += text.size() + sizeof(HeldCell);
        return;
    }
    Write(row_, column, text, typed);
}

void XlsxTableWriter::EndRow(std::size_t) {
    ++row_;
    if (holding_ &&
        (static_cast<std::size_t>(row_) >= SheetColumnWidths::kRows || heldBytes_ > kMostHeldBytes))
        WriteHeld();
}

// An empty format means General, for which the library takes null. The formats belong to the
// workbook and are gone once it is closed.
lxw_format* XlsxTableWriter::FormatFor(const std::string& numberFormat) {
    if (numberFormat.empty()) return nullptr;
    for (const auto& [text, format] : formats_) {
        if (text == numberFormat) return format;
    }
    lxw_format* format = workbook_add_format(workbook_);
    format_set_num_format(format, numberFormat.c_str());
    formats_.emplace_back(numberFormat, format);
    return format;
}

// Saves building the format text for each number; different looks with the same text still share
// one format.
lxw_format* XlsxTableWriter::FormatFor(const NumberLook& look) {
    for (const auto& [known, format] : lookFormats_) {
        if (known == look) return format;
    }
    lxw_format* format = FormatFor(NumberFormatOf(look));
    lookFormats_.emplace_back(look, format);
    return format;
}

void XlsxTableWriter::Write(std::int64_t row, std::size_t column, std::string_view text,
                            const TypedCell& cell) {
    const auto r = static_cast<lxw_row_t>(row);
    const auto c = static_cast<lxw_col_t>(column);
    if (cell.kind == TypedCell::Kind::Date) {
        lxw_datetime when{cell.date.year, cell.date.month, cell.date.day, 0, 0, 0};
        Check(worksheet_write_datetime(sheet_, r, c, &when, FormatFor(cell.date.numberFormat)));
    } else if (cell.kind == TypedCell::Kind::Number) {
        Check(worksheet_write_number(sheet_, r, c, cell.number.value, FormatFor(cell.number.look)));
    } else {
        if (Utf8Characters(text) > kXlsxMaxCellCharacters)
            Check(LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED);
        // The view need not end in a zero byte, which the library's C string needs.
        text_.assign(text);
        Check(worksheet_write_string(sheet_, r, c, text_.c_str(), nullptr));
    }
}

void XlsxTableWriter::WriteHeld() {
    holding_ = false;
    SheetColumnWidths widths;
    for (const auto& cells : held_) {
        for (const HeldCell& cell : cells) widths.See(cell.column, cell.text);
    }
    const std::vector<double> chosen = widths.Widths();
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        // Columns with no width chosen keep the library's default.
        if (chosen[k] > 0) {
            Check(worksheet_set_column(sheet_, static_cast<lxw_col_t>(k), static_cast<lxw_col_t>(k),
                                       chosen[k], nullptr));
        }
    }
    for (std::size_t r = 0; r < held_.size(); ++r) {
        for (const HeldCell& cell : held_[r])
            Write(static_cast<std::int64_t>(r), cell.column, cell.text, cell.typed);
    }
    held_ = {};
    heldBytes_ = 0;
}

void XlsxTableWriter::Finish() {
    if (holding_) WriteHeld();
    lxw_workbook* workbook = workbook_;
    // Cleared before the close, which frees the workbook even when it fails; if Check then throws,
    // the destructor must not free it again.
    workbook_ = nullptr;
    Check(workbook_close(workbook));
}

}  // namespace colvanta
