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
#include <cstring>

namespace colvanta {

using namespace std::string_view_literals;
namespace {

// The first rows are held for the widths up to this size; beyond it, what was seen sets them.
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

// Counts the bytes that do not continue a character (10xxxxxx): "Zür" has 4 bytes but 3
// characters.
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

// A cell's format in the XML of rows not yet placed: a field of kFormatField bytes, the
// part's own format in its first two, which the sheet's attribute (` s="12"`) fills when
// the part takes its place, spaces after it, so that the rows are filled in where they are.
constexpr std::size_t kFormatField = 10;  // ` s="99999"`: more formats than a sheet has
// A text cell of at most this many bytes is made in one piece.
constexpr std::size_t kShortCellText = 128;

}  // namespace

void XlsxRows::Reset(TextEncoding encoding, std::int64_t firstRow) {
    encoding_ = encoding;
    row_ = partFirstRow_ = firstRow;
    rowNumber_.clear();
    rowOpen_ = false;
    formats_.Clear();
    SetCellTypes(nullptr);
    ForgetWarnings();
    Clear();
}

void XlsxRows::Clear() {
    xml_.clear();
    marks_.clear();
    firstRow_ = lastRow_ = -1;
    firstColumn_ = SIZE_MAX;
    lastColumn_ = 0;
    measured_.clear();
    texts_.clear();
}

void XlsxRows::Release() {
    Clear();
    xml_ = {};
    marks_ = {};
    measured_ = {};
    texts_ = {};
}

std::string_view XlsxRows::ToUtf8(std::string_view cell) {
    return CellTextAsUtf8(cell, encoding_, utf8_);
}

const std::string& XlsxRows::LettersOf(std::size_t column) {
    while (letters_.size() <= column) letters_.push_back(ColumnLetters(letters_.size()));
    return letters_[column];
}

void XlsxRows::WriteRow(const std::vector<std::string_view>& cells) {
    for (std::size_t k = 0; k < cells.size(); ++k) WriteCell(k, cells[k]);
    EndRow(cells.size());
}

void XlsxRows::WriteCell(std::size_t column, std::string_view cell) {
    if (TrimControlAndSpace(cell).empty()) return;
    // The first pass refuses such reports; this keeps a cell from a wrong place.
    if (column >= static_cast<std::size_t>(kXlsxMaxColumns) || row_ >= kXlsxMaxRows) {
        throw ReportRefused(FormatTranslated(
            "This report has %s lines and %s columns; an .xlsx sheet holds at most 1,048,576 "
            "rows and 16,384 columns. Convert it to .csv or .txt, which have no such limit",
            std::to_string(row_ + 1), std::to_string(column + 1)));
    }
    // Warnings name rows from the part's first.
    const TypedCell typed = TypeCell(column, cell, row_ - partFirstRow_);
    const bool number =
        typed.kind == TypedCell::Kind::Number || typed.kind == TypedCell::Kind::Date;
    const bool measured = row_ < static_cast<std::int64_t>(SheetColumnWidths::kRows);
    // A number's text is needed only for the widths.
    const std::string_view text = !number || measured ? ToUtf8(cell) : std::string_view();
    // No more characters than bytes: only a long text is counted.
    if (!number && text.size() > kXlsxMaxCellCharacters &&
        Utf8Characters(text) > kXlsxMaxCellCharacters) {
        throw ReportRefused(Translate(
            "A cell of this report is longer than the 32,767 characters an .xlsx cell holds. "
            "Convert it to .csv or .txt, which keep every character"));
    }
    if (measured) {
        // Parts of a sheet hold far less than 4 GB of text.
        measured_.push_back({column, static_cast<std::uint32_t>(texts_.size()),
                             static_cast<std::uint32_t>(text.size())});
        texts_ += text;
    }
    if (!rowOpen_) {
        rowNumber_ = std::to_string(row_ + 1);
        xml_ += "<row r=\""sv;
        xml_ += rowNumber_;
        xml_ += "\">"sv;
        rowOpen_ = true;
    }
    if (firstRow_ < 0) firstRow_ = row_;
    lastRow_ = row_;
    firstColumn_ = std::min(firstColumn_, column);
    lastColumn_ = std::max(lastColumn_, column);
    // The cell in one piece where it is a number or a short text, its start else, as
    // cells are many: within the sheet's limits (checked above) its column takes at most
    // three letters and its row seven digits.
    char start[64 + kMostNumberChars + kShortCellText];
    char* at = start;
    const auto put = [&at](std::string_view piece) {
        std::memcpy(at, piece.data(), piece.size());
        at += piece.size();
    };
    put("<c r=\""sv);
    put(LettersOf(column));
    put(rowNumber_);
    *at++ = '"';
    if (number) {
        const bool date = typed.kind == TypedCell::Kind::Date;
        if (const std::uint16_t format =
                date ? formats_.For(typed.date.numberFormat) : formats_.For(typed.number.look)) {
            // Parts of a sheet hold far less than 4 GB of XML.
            marks_.push_back(static_cast<std::uint32_t>(xml_.size() + (at - start)));
            at[0] = static_cast<char>(format & 0xFF);
            at[1] = static_cast<char>(format >> 8);
            std::memset(at + 2, ' ', kFormatField - 2);
            at += kFormatField;
        }
        put("><v>"sv);
        at = date ? WriteShortestNumber(at, SpreadsheetDay(typed.date))
                  : WriteCellNumber(at, typed.number);
        put("</v></c>"sv);
        xml_.append(start, static_cast<std::size_t>(at - start));
        return;
    }
    put(NeedsSpacePreserved(text) ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"sv
                                  : " t=\"inlineStr\"><is><t>"sv);
    // A short text as it stands goes in the same piece.
    if (text.size() <= kShortCellText && IsPlainCellText(text)) {
        put(text);
        put("</t></is></c>"sv);
        xml_.append(start, static_cast<std::size_t>(at - start));
        return;
    }
    xml_.append(start, static_cast<std::size_t>(at - start));
    AppendCellText(xml_, text);
    xml_ += "</t></is></c>"sv;
}

void XlsxRows::EndRow(std::size_t) {
    if (rowOpen_) xml_ += "</row>"sv;
    rowOpen_ = false;
    ++row_;
}

XlsxTableWriter::XlsxTableWriter(const std::string& path, std::string_view sheetName,
                                 TextEncoding encoding, const RegionalSettings& regional,
                                 const XlsxOptions& options)
    : XlsxRows(encoding), ownTyping_(regional, nullptr, encoding), package_(path) {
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
}

std::string XlsxTableWriter::SheetStart() const {
    std::string range = "A1";
    if (sheetFirstRow_ >= 0) {
        range = ColumnLetters(sheetFirstColumn_) + std::to_string(sheetFirstRow_ + 1) + ":" +
                ColumnLetters(sheetLastColumn_) + std::to_string(sheetLastRow_ + 1);
    }
    std::string dimension = "<dimension ref=\"" + range + "\"/>";
    dimension.resize(kDimensionRoom, ' ');
    return std::string(kXlsxSheetStart) + dimension;
}

void XlsxTableWriter::EndRow(std::size_t columns) {
    XlsxRows::EndRow(columns);
    if (xml_.size() >= kXmlPiece) {
        Place(*this);
        Clear();
    }
}

std::size_t XlsxTableWriter::CellFormatFor(const std::string& numberFormat) {
    const auto known = std::find(numberFormats_.begin(), numberFormats_.end(), numberFormat);
    const auto index = static_cast<std::size_t>(known - numberFormats_.begin());
    if (known == numberFormats_.end()) numberFormats_.push_back(numberFormat);
    return 1 + index;
}

void XlsxTableWriter::Place(XlsxRows& part) {
    cellFormats_.assign(1, " s=\"0\"");
    for (const std::string& format : part.formats_.formats()) {
        std::string attribute = " s=\"" + std::to_string(CellFormatFor(format)) + "\"";
        // Beyond what any sheet has, a number keeps its value and shows as General.
        if (attribute.size() > kFormatField) attribute = " s=\"0\"";
        attribute.resize(kFormatField, ' ');
        cellFormats_.push_back(std::move(attribute));
    }
    if (part.firstRow_ >= 0) {
        if (sheetFirstRow_ < 0) sheetFirstRow_ = part.firstRow_;
        sheetLastRow_ = part.lastRow_;
        sheetFirstColumn_ = std::min(sheetFirstColumn_, part.firstColumn_);
        sheetLastColumn_ = std::max(sheetLastColumn_, part.lastColumn_);
    }
    rowsPlaced_ = part.row_;
    if (holding_) {
        for (const MeasuredCell& cell : part.measured_) {
            widths_.See(cell.column,
                        std::string_view(part.texts_).substr(cell.textStart, cell.textLength));
        }
    }
    // The widths are known once the first rows have been seen.
    if (holding_ && (rowsPlaced_ >= static_cast<std::int64_t>(SheetColumnWidths::kRows) ||
                     held_.size() + part.xml_.size() > kMostHeldBytes))
        BeginRows();
    Hand(part, cellFormats_);
}

void XlsxTableWriter::Hand(XlsxRows& part, const std::vector<std::string>& cellFormats) {
    // The sheet's formats written over the part's, in place: formatted cells are many.
    char* xml = part.xml_.data();
    for (const std::uint32_t at : part.marks_) {
        const auto format = static_cast<std::size_t>(
            static_cast<unsigned char>(xml[at]) |
            static_cast<std::size_t>(static_cast<unsigned char>(xml[at + 1])) << 8);
        std::memcpy(xml + at, cellFormats[format].data(), kFormatField);
    }
    if (holding_) {
        held_.append(part.xml_);
    } else {
        sheet_->Write(part.xml_);
    }
}

void XlsxTableWriter::BeginRows() {
    holding_ = false;
    sheet_->Write(XlsxSheetColumns(widths_.Widths()));
    sheet_->Write(held_);
    held_ = {};
}

void XlsxTableWriter::Finish() {
    Place(*this);
    Clear();
    if (holding_) BeginRows();
    sheet_->Write(kXlsxSheetEnd);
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
