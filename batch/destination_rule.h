#pragma once

#include "common/date_time_format.h"
#include "common/regional_settings.h"
#include "common/user_interface.h"

#include <string>

namespace colvanta {

// The markers of a destination rule as stored: English in every interface language, so
// that a rule keeps working after the language changes. DisplayRule shows them
// translated.
// A rule as the interface shows it: its markers in the current language.
std::string DisplayRule(const std::string& rule);

std::string SameFilePathMarker();   // "Same File Path"
std::string SameFileTreeMarker();   // "[With Same File Tree]"
std::string SpecifiedFileMarker();  // "[Specified File]"

// What resolving a rule reads besides the rule: the regional settings, the clock (read
// once by the caller), the current directory and where to show the same-tree message.
struct DestinationContext {
    const RegionalSettings& regional;
    LocalTime now;
    std::string currentDirectory;
    UserInterface& ui;
};

// The output path for `source` under `rule` (a folder part, then optionally the
// specified-file marker and a date-and-time name pattern in which "*" is the source's
// name and "\" separates sub-folders), with the extension `ext` (".xls"). With `root`,
// the source's folders below `root` are reproduced under the destination folder.
// Creates the folders the result needs. Empty when the rule names no place. Throws
// Failure("Unable to create directory") when a pattern leaves no folder to create.
std::string ResolveDestination(const std::string& source, const std::string& rule,
                               const std::string& ext, const std::string& root,
                               const DestinationContext& context);

// Creates every missing folder of `folder`, from the top; reports nothing.
void ForceFolders(const std::string& folder);

}  // namespace colvanta
