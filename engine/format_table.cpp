/*
 * Builds the list of destination formats and answers lookups in it by extension, display line or
 * index. BuildFormatTable joins code and caption into the display line, and FormatByDisplayLine
 * compares that whole text, so a changed caption no longer matches a line stored earlier. Lookups
 * by text ignore ASCII case and answer a miss with an empty or null result, while lookups by index
 * throw.
 */
#include "engine/format_table.h"

#include "common/failure.h"
#include "common/path_helpers.h"
#include "common/translate.h"

namespace colvanta {
namespace {

std::string MissingFormatMessage(int index) {
    return FormatTranslated("Destination file format %d does not exist!", index);
}

bool Contains(const FormatTable& table, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < table.size();
}

}  // namespace

FormatTable BuildFormatTable() {
    struct Format {
        FormatCode code;
        const char* caption;
        const char* extension;
    };
    // This order becomes the table's index order, so a new entry goes at the end if existing
    // indexes are to hold.
    static constexpr Format kFormats[] = {
        {kFormatCodeXls, "Excel Files(*.xls)", ".xls"},
        {kFormatCodeTab, "Text(Tab delimited)(*.txt)", ".txt"},
        {kFormatCodeCsv, "CSV(Comma delimited)(*.csv)", ".csv"},
        {kFormatCodeXlsx, "Excel Workbook(*.xlsx)", ".xlsx"},
    };
    FormatTable table;
    for (const Format& format : kFormats) {
        const std::string code = std::to_string(format.code);
        table.push_back({code + "=" + format.caption, code, format.extension});
    }
    return table;
}

std::string FormatCodeByName(const FormatTable& table, std::string_view name) {
    // One leading dot is dropped here and put back below, so "csv" and ".CSV" both become ".csv";
    // a lone dot finds nothing.
    if (!name.empty() && name.front() == '.') name.remove_prefix(1);
    if (name.empty()) return {};
    const std::string wanted = "." + LowerCaseAscii(name);
    for (const TFormatNode& node : table) {
        if (LowerCaseAscii(node.Extension) == wanted) return node.CodeText;
    }
    return {};
}

const TFormatNode* FormatByDisplayLine(const FormatTable& table, std::string_view line) {
    const std::string wanted = LowerCaseAscii(line);
    for (const TFormatNode& node : table) {
        // Points into the caller's table, so it is valid only until that table changes or goes
        // away.
        if (LowerCaseAscii(node.DisplayLine) == wanted) return &node;
    }
    return nullptr;
}

bool IsWorkbookExtension(std::string_view extension) {
    const std::string lower = LowerCaseAscii(extension);
    // The dot is part of the match: "xls" without it gives false.
    return lower == ".xls" || lower == ".xlsx";
}

std::string FormatShownName(const TFormatNode& node) {
    // Holds the untranslated names, as the array is built once while the translation is looked up
    // at each call. Both workbooks share a name; the extension tells them apart.
    static const std::pair<FormatCode, const char*> kNames[] = {
        {kFormatCodeXls, N_("Excel workbook")},
        {kFormatCodeTab, N_("Tab-delimited text")},
        {kFormatCodeCsv, N_("Comma-separated values")},
        {kFormatCodeXlsx, N_("Excel workbook")},
    };
    for (const auto& [code, name] : kNames) {
        if (node.CodeText == std::to_string(code))
            return Translate(name) + " (" + node.Extension + ")";
    }
    return node.DisplayLine;
}

std::string FormatTableText(const FormatTable& table) {
    std::string text;
    for (const TFormatNode& node : table) {
        if (!text.empty()) text += "\r\n";
        text += node.DisplayLine;
    }
    return text;
}

std::string FormatCodeAt(const FormatTable& table, int index) {
    if (!Contains(table, index)) throw Failure(MissingFormatMessage(index));
    return table[static_cast<std::size_t>(index)].CodeText;
}

std::string FormatExtensionAt(const FormatTable& table, int index) {
    if (!Contains(table, index)) throw Failure(MissingFormatMessage(index));
    return table[static_cast<std::size_t>(index)].Extension;
}

}  // namespace colvanta
