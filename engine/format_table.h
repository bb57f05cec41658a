#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace colvanta {

// Destination format codes; stored in settings and given on the command line as
// decimal text, so they keep these values.
using FormatCode = std::int32_t;
inline constexpr FormatCode kFormatCodeXls = -4143;
inline constexpr FormatCode kFormatCodeTab = -4158;
inline constexpr FormatCode kFormatCodeCsv = 6;
inline constexpr FormatCode kFormatCodeXlsx = 51;

// One destination format: "<code>=<caption>", the code's decimal text, the extension.
struct TFormatNode {
    std::string DisplayLine;
    std::string CodeText;
    std::string Extension;
};

// The destination formats in picker order; a format's index is its picker item index.
using FormatTable = std::vector<TFormatNode>;

// The formats: the three text and workbook formats of old, then the Excel Workbook (.xlsx).
FormatTable BuildFormatTable();
// The code text of the format whose extension is `name` ("csv", ".CSV"), in any letter
// case; empty when there is none.
std::string FormatCodeByName(const FormatTable& table, std::string_view name);
// The format whose display line is `line` ("6=CSV(Comma delimited)(*.csv)", as a watch
// stores it), in any letter case; null when there is none.
const TFormatNode* FormatByDisplayLine(const FormatTable& table, std::string_view line);
// Whether the format writes a workbook (binary) rather than text.
bool IsWorkbookExtension(std::string_view extension);
// The name the interface shows for a format, in the current language, with its
// extension: "Excel workbook (.xls)". The stored and given value stays DisplayLine.
std::string FormatShownName(const TFormatNode& node);
// The display lines joined by CR LF.
std::string FormatTableText(const FormatTable& table);
// The code text at `index`; throws Failure for an index outside the table.
std::string FormatCodeAt(const FormatTable& table, int index);
// The extension at `index`; throws Failure for an index outside the table.
std::string FormatExtensionAt(const FormatTable& table, int index);

}  // namespace colvanta
