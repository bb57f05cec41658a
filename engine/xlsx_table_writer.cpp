#include "engine/xlsx_table_writer.h"

#include "common/failure.h"
#include "common/translate.h"
#include "engine/column_scan.h"
#include "engine/report_layout.h"
#include "engine/source_text.h"
#include "engine/xlsx_parts.h"
#include "engine/xlsx_xml.h"

#include <zlib.h>

#include <algorithm>

namespace colvanta {
namespace {

constexpr std::size_t kMostHeldBytes = 16 << 20;
// Rows are handed to the compression a quarter of a megabyte at a time.
constexpr std::size_t kXmlPiece = std::size_t{1} << 18;
// The range of the cells is known only at the end: the sheet's first bytes keep room for
// the widest one, "<dimension ref="A1:XFD1048576"/>", and spaces fill what it leaves.
constexpr std::size_t kDimensionRoom = 48;
// A deflate block of stored bytes, not the last: the sheet's first bytes go uncompressed
// so that they can be written again at the end. Its header is a byte of block type and
// the length, then the length's complement.
constexpr std::size_t kStoredHeader = 5;

std::size_t Utf8Characters(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string StoredBlockHeader(std::size_t length) {
    const auto size = static_cast<std::uint16_t>(length);
    const auto complement = static_cast<std::uint16_t>(~size);
    return {'\0', static_cast<char>(size & 0xFF), static_cast<char>(size >> 8),
            static_cast<char>(complement & 0xFF), static_cast<char>(complement >> 8)};
}

}  // namespace

XlsxTableWriter::XlsxTableWriter(const std::string& path, std::string_view sheetName,
                                 TextEncoding encoding, const RegionalSettings& regional,
                                 const XlsxOptions& options)
    : encoding_(encoding), ownTyping_(regional, nullptr, encoding), package_(path) {
    SetTyping(&ownTyping_);
    for (const XlsxPart& part : XlsxPartsBeforeTheSheet(SheetNameFor(sheetName)))
        package_.Add(part.name, part.text);
    package_.BeginRaw(kXlsxSheetPart, options.zip64);
    // The first bytes of the sheet stay uncompressed; the rest is compressed after them,
    // without them as its dictionary, since they change.
    const std::string start = SheetStart();
    sheetStartAt_ = package_.position() + kStoredHeader;
    package_.raw().Write(StoredBlockHeader(start.size()));
    package_.raw().Write(start);
    sheet_.emplace(package_.raw(), options.threads, options.deflate, options.deflateBlockBytes);
    xml_.reserve(kXmlPiece + 4096);
}

std::string XlsxTableWriter::SheetStart() const {
    std::string start(kXlsxSheetStart);
    std::string range = "A1";
    if (firstRow_ >= 0) {
        range = letters_[firstColumn_] + std::to_string(firstRow_ + 1) + ":" +
                letters_[lastColumn_] + std::to_string(lastRow_ + 1);
    }
    std::string dimension = "<dimension ref=\"" + range + "\"/>";
    dimension.resize(kDimensionRoom, ' ');
    return start + dimension;
}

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
        if (held_.size() <= static_cast<std::size_t>(row_)) held_.resize(row_ + 1);
        held_.back().push_back(
            {static_cast<std::uint16_t>(column), std::move(typed), std::string(text)});
        heldBytes_ += text.size() + sizeof(HeldCell);
        return;
    }
    AppendCell(column, text, typed);
}

void XlsxTableWriter::EndRow(std::size_t) {
    if (!holding_) CloseRow();
    ++row_;
    if (holding_ &&
        (static_cast<std::size_t>(row_) >= SheetColumnWidths::kRows || heldBytes_ > kMostHeldBytes))
        WriteHeld();
}

void XlsxTableWriter::CloseRow() {
    if (rowOpen_) xml_ += "</row>";
    rowOpen_ = false;
    rowNumber_.clear();
    if (xml_.size() >= kXmlPiece) Flush();
}

void XlsxTableWriter::Flush() {
    sheet_->Write(xml_);
    xml_.clear();
}

const std::string& XlsxTableWriter::LettersOf(std::size_t column) {
    while (letters_.size() <= column) letters_.push_back(ColumnLetters(letters_.size()));
    return letters_[column];
}

std::size_t XlsxTableWriter::CellFormatFor(const std::string& numberFormat) {
    if (numberFormat.empty() || numberFormat == "General") return 0;
    const auto known = std::find(numberFormats_.begin(), numberFormats_.end(), numberFormat);
    const auto index = static_cast<std::size_t>(known - numberFormats_.begin());
    if (known == numberFormats_.end()) numberFormats_.push_back(numberFormat);
    return 1 + index;
}

std::size_t XlsxTableWriter::CellFormatFor(const NumberLook& look) {
    for (const auto& [known, format] : lookFormats_) {
        if (known == look) return format;
    }
    const std::size_t format = CellFormatFor(NumberFormatOf(look));
    lookFormats_.emplace_back(look, format);
    return format;
}

void XlsxTableWriter::AppendCell(std::size_t column, std::string_view text, const TypedCell& cell) {
    // The first pass refuses such reports; this keeps a cell from a wrong place.
    if (column >= static_cast<std::size_t>(kXlsxMaxColumns) || row_ >= kXlsxMaxRows) {
        throw ReportRefused(FormatTranslated(
            "This report has %s lines and %s columns; an .xlsx sheet holds at most 1,048,576 "
            "rows and 16,384 columns. Convert it to .csv or .txt, which have no such limit",
            std::to_string(row_ + 1), std::to_string(column + 1)));
    }
    const bool number = cell.kind == TypedCell::Kind::Number || cell.kind == TypedCell::Kind::Date;
    if (!number && Utf8Characters(text) > kXlsxMaxCellCharacters) {
        throw ReportRefused(Translate(
            "A cell of this report is longer than the 32,767 characters an .xlsx cell holds. "
            "Convert it to .csv or .txt, which keep every character"));
    }
    if (rowNumber_.empty()) rowNumber_ = std::to_string(row_ + 1);
    if (!rowOpen_) {
        xml_ += "<row r=\"";
        xml_ += rowNumber_;
        xml_ += "\">";
        rowOpen_ = true;
    }
    if (firstRow_ < 0) firstRow_ = row_;
    lastRow_ = row_;
    firstColumn_ = std::min(firstColumn_, column);
    lastColumn_ = std::max(lastColumn_, column);
    xml_ += "<c r=\"";
    xml_ += LettersOf(column);
    xml_ += rowNumber_;
    xml_ += '"';
    if (number) {
        const bool date = cell.kind == TypedCell::Kind::Date;
        if (const std::size_t format =
                date ? CellFormatFor(cell.date.numberFormat) : CellFormatFor(cell.number.look)) {
            xml_ += " s=\"";
            xml_ += std::to_string(format);
            xml_ += '"';
        }
        xml_ += "><v>";
        AppendShortestNumber(xml_, date ? SpreadsheetDay(cell.date) : cell.number.value);
        xml_ += "</v></c>";
        return;
    }
    xml_ += NeedsSpacePreserved(text) ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                                      : " t=\"inlineStr\"><is><t>";
    AppendCellText(xml_, text);
    xml_ += "</t></is></c>";
}

void XlsxTableWriter::WriteHeld() {
    holding_ = false;
    SheetColumnWidths widths;
    for (const auto& cells : held_) {
        for (const HeldCell& cell : cells) widths.See(cell.column, cell.text);
    }
    xml_ += XlsxSheetColumns(widths.Widths());
    const std::int64_t rows = row_;
    for (std::size_t r = 0; r < held_.size(); ++r) {
        row_ = static_cast<std::int64_t>(r);
        for (const HeldCell& cell : held_[r]) AppendCell(cell.column, cell.text, cell.typed);
        CloseRow();
    }
    row_ = rows;
    held_ = {};
    heldBytes_ = 0;
}

void XlsxTableWriter::Finish() {
    if (holding_) WriteHeld();
    CloseRow();
    xml_ += kXlsxSheetEnd;
    Flush();
    const ParallelDeflate::Result rest = sheet_->Finish();
    sheet_.reset();
    const std::string start = SheetStart();
    const auto startCrc = static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(start.data()), start.size()));
    const auto crc = static_cast<std::uint32_t>(
        crc32_combine(startCrc, rest.crc, static_cast<z_off_t>(rest.bytesIn)));
    package_.EndRaw(crc, start.size() + rest.bytesIn);
    const XlsxPart styles = XlsxStylesPart(numberFormats_);
    package_.Add(styles.name, styles.text);
    package_.Overwrite(sheetStartAt_, start);
    package_.Close();
}

}  // namespace colvanta
