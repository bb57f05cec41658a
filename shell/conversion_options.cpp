/*
 * Turns the option controls' state into entries of "name=value" or a bare name, leaving out
 * whatever is empty or switched off; only textdelimit is written in every case.
 */
#include "shell/conversion_options.h"

namespace colvanta {

std::string BuildConversionOptions(const ConversionOptionState& state) {
    std::string text;
    auto entry = [&](const std::string& line) { text += "\r\n" + line; };
    if (!state.openPassword.empty()) entry("openpassword=" + state.openPassword);
    if (!state.workbookProtectPassword.empty()) {
        entry("workbookprotectpassword=" + state.workbookProtectPassword);
    }
    if (!state.worksheetProtectPassword.empty()) {
        entry("worksheetprotectpassword=" + state.worksheetProtectPassword);
    }
    if (state.runPluginMacro) entry("runplugin");
    if (state.pluginSave) entry("runpluginsave");
    // This entry brings a CR LF of its own, so a blank line follows it: the default state gives CR
    // LF, "textdelimit=-1", CR LF, CR LF.
    entry("textdelimit=" + std::to_string(state.textDelimitedIndex) + "\r\n");
    if (state.appointedSheet)
        entry("sheetrangedelimit=" + std::to_string(state.appointedSheetNumber));
    if (state.pagesFromTo && state.pageFrom > 0)
        entry("pagerangefromdelimit=" + std::to_string(state.pageFrom));
    if (state.pagesFromTo && state.pageTo > 0)
        entry("pagerangetodelimit=" + std::to_string(state.pageTo));
    return text + "\r\n";
}

}  // namespace colvanta
