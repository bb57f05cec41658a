#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace colvanta {

// The small parts of a one-sheet .xlsx package, around its sheet
// ("xl/worksheets/sheet1.xml"), by their names in the package.
inline constexpr const char* kXlsxSheetPart = "xl/worksheets/sheet1.xml";

struct XlsxPart {
    std::string name;
    std::string text;
};

// The parts written before the sheet: the content types, the relationships and the
// workbook, whose one sheet is named `sheetName` (a valid sheet name).
std::vector<XlsxPart> XlsxPartsBeforeTheSheet(std::string_view sheetName);
// The styles part: the default cell format (0), then one cell format per number format,
// in the order given, so that cell format k + 1 shows numbers as `numberFormats[k]`.
XlsxPart XlsxStylesPart(const std::vector<std::string>& numberFormats);

// The sheet's XML up to and after its rows.
inline constexpr std::string_view kXlsxSheetStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
inline constexpr std::string_view kXlsxSheetEnd =
    "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
    "header=\"0.3\" footer=\"0.3\"/></worksheet>";
// The views and column widths (`widths`: in characters by column, 0 for the default),
// then the start of the rows.
std::string XlsxSheetColumns(const std::vector<double>& widths);

}  // namespace colvanta
