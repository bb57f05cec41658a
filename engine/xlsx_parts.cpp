/*
 * Builds the fixed XML around a workbook's single sheet as plain strings, by concatenation rather
 * than through an XML library. XlsxTableWriter adds the first group of parts to its package in its
 * constructor, before any cell is known. It asks for the column block once the first rows have set
 * the widths, and for the styles last, when the number formats have all been collected. Part
 * names, relationship ids and format ids recur across these strings, so a change to one has to be
 * made wherever it is repeated.
 */
#include "engine/xlsx_parts.h"

#include "engine/xlsx_xml.h"

namespace colvanta {
namespace {

// Has to be the very first bytes of a part, so each part's string is constructed from it.
constexpr std::string_view kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Left open: whoever appends it adds the closing tag after the last relationship.
constexpr std::string_view kRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
constexpr std::string_view kOfficeRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Number formats of a workbook's own begin here; lower ones are built in.
constexpr int kFirstOwnNumberFormat = 164;

// Nothing is escaped here, so the arguments must already be valid attribute text; the callers pass
// literals.
std::string Relationship(std::string_view id, std::string_view type, std::string_view target) {
    std::string text = "<Relationship Id=\"";
    text += id;
    text += "\" Type=\"";
    text += kOfficeRelationships;
    text += type;
    text += "\" Target=\"";
    text += target;
    text += "\"/>";
    return text;
}

}  // namespace

std::vector<XlsxPart> XlsxPartsBeforeTheSheet(std::string_view sheetName) {
    std::vector<XlsxPart> parts;
    std::string types(kDeclaration);
    // The styles part is declared here although it is added only after the sheet, so its name must
    // stay the one XlsxStylesPart returns.
    types +=
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/"
        ">"
        "<Override PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "</Types>";
    parts.push_back({"[Content_Types].xml", types});

    std::string rels(kDeclaration);
    rels += kRelationships;
    rels += Relationship("rId1", "officeDocument", "xl/workbook.xml");
    rels += "</Relationships>";
    parts.push_back({"_rels/.rels", rels});

    std::string workbook(kDeclaration);
    workbook +=
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<bookViews><workbookView/></bookViews><sheets><sheet name=\"";
    // The name comes from outside, so unlike the literals around it, it is appended as attribute
    // text.
    AppendAttributeText(workbook, sheetName);
    // This r:id is looked up in the workbook's own relationships below, not in the package's,
    // which has a separate rId1.
    workbook += "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    parts.push_back({"xl/workbook.xml", workbook});

    std::string workbookRels(kDeclaration);
    workbookRels += kRelationships;
    // Targets are relative to the folder of the workbook, so "worksheets/sheet1.xml" means
    // xl/worksheets/sheet1.xml.
    workbookRels += Relationship("rId1", "worksheet", "worksheets/sheet1.xml");
    workbookRels += Relationship("rId2", "styles", "styles.xml");
    workbookRels += "</Relationships>";
    parts.push_back({"xl/_rels/workbook.xml.rels", workbookRels});
    return parts;
}

XlsxPart XlsxStylesPart(const std::vector<std::string>& numberFormats) {
    std::string styles(kDeclaration);
    styles += "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    if (!numberFormats.empty()) {
        styles += "<numFmts count=\"" + std::to_string(numberFormats.size()) + "\">";
        for (std::size_t k = 0; k < numberFormats.size(); ++k) {
            // Ids follow list order: two formats get 164 and 165, and the cell formats further
            // down compute the same ids again.
            styles += "<numFmt numFmtId=\"" + std::to_string(kFirstOwnNumberFormat + k) +
                      "\" formatCode=\"";
            AppendAttributeText(styles, numberFormats[k]);
            styles += "\"/>";
        }
        styles += "</numFmts>";
    }
    // The style sheet's elements have a fixed order, and spreadsheet programs expect the first two
    // fills to be "none" and "gray125".
    styles +=
        "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/>"
        "</font></fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill></fills><borders count=\"1\">"
        "<border><left/><right/><top/><bottom/><diagonal/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
        "</cellStyleXfs>";
    // The extra one is the default cell format: with two number formats the count is 3, and cell
    // format 2 refers to id 165.
    styles += "<cellXfs count=\"" + std::to_string(1 + numberFormats.size()) +
              "\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
    for (std::size_t k = 0; k < numberFormats.size(); ++k) {
        styles +=
            "<xf numFmtId=\"" + std::to_string(kFirstOwnNumberFormat + k) +
            "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
    }
    styles +=
        "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
        "</cellStyles><dxfs count=\"0\"/><tableStyles count=\"0\"/></styleSheet>";
    return {"xl/styles.xml", styles};
}

std::string XlsxSheetColumns(const std::vector<double>& widths) {
    std::string text =
        "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
        "<sheetFormatPr defaultRowHeight=\"15\"/>";
    bool any = false;
    for (std::size_t k = 0; k < widths.size(); ++k) {
        // Columns left at the default width get no element, but k still counts them: widths {0,
        // 12} give a single entry for column 2.
        if (widths[k] <= 0) continue;
        // Opened only at the first width that is set, since an empty cols element is not valid.
        if (!any) text += "<cols>";
        any = true;
        const std::string column = std::to_string(k + 1);
        text += "<col min=\"" + column + "\" max=\"" + column + "\" width=\"";
        AppendShortestNumber(text, StoredColumnWidth(widths[k]));
        text += "\" customWidth=\"1\"/>";
    }
    if (any) text += "</cols>";
    // The rows element stays open for the rows that follow; kXlsxSheetEnd closes it.
    return text + "<sheetData>";
}

}  // namespace colvanta
