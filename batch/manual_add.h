#pragma once

#include "batch/manual_list.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace colvanta {

// What "Add Sub-Folders" hands back after OK.
struct FolderChoice {
    std::string sourcePath;
    std::string filter;  // as typed
    std::string excludeWords;
    bool includeSubFolders = false;
    std::string rule;
};

// Where the add commands put their entries, and whom they tell about refusals.
struct ListAdder {
    ManualList& list;
    UserInterface& ui;
    const RegionalSettings& regional;
    TypeNamer typeName = DefaultTypeName;

    // "Add Files": one ticked entry per file, in the order given, all with `rule`.
    void AddFiles(const std::vector<std::string>& files, const std::string& rule) const;
    // "Add Folders": the typed filter's ";" and "," become line breaks, so that either
    // separates masks.
    void AddFolder(const FolderChoice& choice) const;

    // The dialogs a drop asks: each returns nothing on Cancel.
    struct DropDialogs {
        std::function<std::optional<std::string>()> destination;  // a file's rule
        std::function<std::optional<FolderChoice>()> folder;      // a folder's settings
    };
    // Adds the paths of one drop; each dialog is asked at most once, and every file (or
    // folder) of the drop gets its answer. Returns false when a Cancel ended the drop;
    // what was added before it stays.
    bool AddDroppedPaths(const std::vector<std::string>& paths, const DropDialogs& dialogs) const;
};

// The filter of an entry made by "Add Folders": every ";" and then every "," of the
// typed text replaced by CR LF.
std::string FilterWithLineBreaks(const std::string& typed);

}  // namespace colvanta
