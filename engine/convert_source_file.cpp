#include "engine/convert_source_file.h"

#include "common/path_helpers.h"
#include "common/translate.h"
#include "common/whole_number.h"
#include "engine/format_table.h"
#include "engine/prn_table.h"

#include <charconv>
#include <string>

namespace colvanta {
namespace {

std::string ConvertByCode(const std::string& formatCodeText, const std::string& source,
                          const std::string& destination, const RegionalSettings& regional,
                          LayoutUse* layout) {
    const std::optional<FormatCode> code = ParseWholeNumber<FormatCode>(formatCodeText);
    if (!code) return FormatTranslated("Unknown destination file format %s", formatCodeText);
    const char* name = nullptr;
    switch (*code) {
        case kFormatCodeTab:
            name = "tab";
            break;
        case kFormatCodeXls:
            name = "xls";
            break;
        case kFormatCodeCsv:
            name = "csv";
            break;
        case kFormatCodeXlsx:
            name = "xlsx";
            break;
        default:
            return FormatTranslated("Unknown destination file format %s", formatCodeText);
    }
    return ConvertPrnTable(name, source, destination, regional, ParallelPlan::ForThisMachine(),
                           layout);
}

}  // namespace

std::string ConvertSourceFile(const std::string& source, const std::string& destination,
                              const std::string& formatCodeText, const RegionalSettings& regional,
                              LayoutUse* layout) {
    // Names with brackets are read and written as they are, so that no copy of the
    // source, and no other file of the bracket-free name, is ever read in its place.
    const std::string folder = ExtractFileDir(destination);
    if (!IsFolder(folder)) return FormatTranslated("%s directory do not exist", folder);
    // Written over its own source, a report would be lost for a converted copy of it.
    if (IsSameFile(source, destination))
        return FormatTranslated("The destination %s is the source file itself", destination);
    // The boundary of the engine: whatever went wrong below becomes the error text.
    try {
        return ConvertByCode(formatCodeText, source, destination, regional, layout);
    } catch (const std::exception& e) {
        const std::string reason = e.what();
        return reason.empty() ? Translate("Unknown error") : reason;
    }
}

}  // namespace colvanta
