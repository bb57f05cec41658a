/*
 * Turns the user's choice of files, folders or dropped paths into entries of the manual list. Each
 * command ends in AddListEntry with the list, messages and regional settings held by ListAdder;
 * they differ in where the rule and filter come from.
 */
#include "batch/manual_add.h"

#include "common/path_helpers.h"

#include <unistd.h>

namespace colvanta {

std::string FilterWithLineBreaks(const std::string& typed) {
    std::string filter;
    // The worst case is text made only of separators, where each character becomes two.
    filter.reserve(typed.size() * 2);
    for (const char c : typed) {
        if (c == ';' || c == ',') {
            filter += "\r\n";
        } else {
            filter += c;
        }
    }
    return filter;
}

void ListAdder::AddFiles(const std::vector<std::string>& files, const std::string& rule) const {
    for (const std::string& file : files)
        AddListEntry(list, true, file, rule, "", "", false, ui, regional, typeName);
}

void ListAdder::AddFolder(const FolderChoice& choice) const {
    AddListEntry(list, true, choice.sourcePath, choice.rule, FilterWithLineBreaks(choice.filter),
                 choice.excludeWords, choice.includeSubFolders, ui, regional, typeName);
}

// Each dialog is asked when the first path of its kind turns up, and its answer is kept for the
// rest. The folder answer's sourcePath is not used, since the dropped path takes its place.
bool ListAdder::AddDroppedPaths(const std::vector<std::string>& paths,
                                const DropDialogs& dialogs) const {
    std::optional<std::string> fileRule;
    std::optional<FolderChoice> folder;
    for (const std::string& path : paths) {
        // A path that cannot be read is taken for a folder, as the batch does.
        if (IsFolder(path) || access(path.c_str(), F_OK) != 0) {
            if (!folder && !(folder = dialogs.folder())) return false;
            // A dropped folder keeps the filter as typed: only ";" separates its masks.
            AddListEntry(list, true, path, folder->rule, folder->filter, folder->excludeWords,
                         folder->includeSubFolders, ui, regional, typeName);
        } else {
            if (!fileRule && !(fileRule = dialogs.destination())) return false;
            AddListEntry(list, true, path, *fileRule, "", "", false, ui, regional, typeName);
        }
    }
    return true;
}

}  // namespace colvanta
