#include "engine/convert_source_file.h"

#include "common/path_helpers.h"
#include "common/translate.h"
#include "engine/format_table.h"
#include "engine/prn_table.h"

#include <charconv>
#include <string>

namespace colvanta {
namespace {

std::string ConvertByCode(const std::string& formatCodeText, const std::string& source,
                          const std::string& destination, const RegionalSettings& regional) {
    FormatCode code = 0;
    const char* begin = formatCodeText.data();
    const char* end = begin + formatCodeText.size();
    const auto [parsedTo, error] = std::from_chars(begin, end, code);
    if (error != std::errc() || parsedTo != end) {
        return FormatTranslated("Unknown destination file format %s", formatCodeText);
    }
    switch (code) {
        case kFormatCodeTab:
            return ConvertPrnToTab(source, destination, regional);
        case kFormatCodeXls:
            return ConvertPrnToXls(source, destination, regional);
        case kFormatCodeCsv:
            return ConvertPrnToCsv(source, destination, regional);
        case kFormatCodeXlsx:
            return ConvertPrnToXlsx(source, destination, regional);
        default:
            return FormatTranslated("Unknown destination file format %s", formatCodeText);
    }
}

}  // namespace

std::string ConvertSourceFile(const std::string& source, const std::string& destination,
                              const std::string& formatCodeText, const std::string& /*options*/,
                              UserInterface& ui, const RegionalSettings& regional) {
    // Names with brackets are read and written as they are, so that no copy of the
    // source, and no other file of the bracket-free name, is ever read in its place.
    ui.ProcessPendingEvents();
    const std::string folder = ExtractFileDir(destination);
    if (!IsFolder(folder)) return FormatTranslated("%s directory do not exist", folder);
    // Written over its own source, a report would be lost for a converted copy of it.
    if (IsSameFile(source, destination))
        return FormatTranslated("The destination %s is the source file itself", destination);
    return ConvertByCode(formatCodeText, source, destination, regional);
}

}  // namespace colvanta
