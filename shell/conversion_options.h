#pragma once

#include <string>

namespace colvanta {

// The option controls behind the conversion options text. No converter of this
// program reads the text; it is built as it always was for the callers' sake.
struct ConversionOptionState {
    std::string openPassword;
    std::string workbookProtectPassword;
    std::string worksheetProtectPassword;
    bool runPluginMacro = false;
    bool pluginSave = false;
    int textDelimitedIndex = -1;  // the delimiter selector's item, -1 for none
    bool appointedSheet = false;
    long appointedSheetNumber = 1;
    bool pagesFromTo = false;
    long pageFrom = 0;
    long pageTo = 0;
};

// The CR LF separated entries in their order, with the final CR LF.
std::string BuildConversionOptions(const ConversionOptionState& state);

// The seven items of the text delimiter selector.
inline constexpr int kTextDelimitedItems = 7;

}  // namespace colvanta
