#pragma once

#include "common/date_time_format.h"
#include "common/regional_settings.h"

#include <string>
#include <vector>

namespace colvanta {

// The destination controls that the two destination dialogs and the watch dialog
// share, as plain data: the window shows and edits it, the rule comes from here.
struct DestinationChoice {
    bool sameFilePath = true;   // "Same File Path" selected, else the folder option
    std::string folder;         // the destination folder box
    bool sameTree = false;      // "With Same Tree as Source File Path" (not in every dialog)
    std::string pattern = "*";  // the name pattern box
};

// The destination rule the controls stand for.
std::string GetDestinationRule(const DestinationChoice& choice);

// The controls set from a rule, starting from what they showed: the pattern after
// "[Specified File]" ("*" without it), the option, folder and same-tree tick from what
// comes before; an empty part before leaves those three as they were.
DestinationChoice LoadDestinationRule(const std::string& rule, DestinationChoice shown);

// What closing with OK must refuse, as the texts of the error boxes in their order;
// empty when OK is accepted. "Set Destination File Path" checks the rule only; "Add
// Sub-Folders" and the watch dialog check the source folder too.
std::vector<std::string> CheckDestinationDialog(const DestinationChoice& choice);
std::vector<std::string> CheckFolderDialog(const std::string& sourcePath,
                                           const DestinationChoice& choice);

// The preview beside the pattern box: "=" and the pattern formatted now ("*" kept).
std::string PatternPreview(const std::string& pattern, const LocalTime& now,
                           const RegionalSettings& regional);

// The help text of the name patterns, one entry per line.
std::vector<std::string> DestinationPatternHelp();

// The items offered in the pattern box.
std::vector<std::string> DestinationPatternItems();

// An editable box's history: its text goes first unless an item equals it (without
// regard to ASCII case).
void RememberInHistory(std::vector<std::string>& items, const std::string& text);

}  // namespace colvanta
