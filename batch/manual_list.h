#pragma once

#include "common/regional_settings.h"
#include "common/user_interface.h"

#include <functional>
#include <string>
#include <vector>

namespace colvanta {

// What the last run did with an entry, shown in its row; never saved.
struct EntryOutcome {
    int converted = 0;
    int failed = 0;
    std::string reasons;  // one line per failure: the file and why
};

// One row of the manual list: a file or a folder to convert, and how.
struct ManualListEntry {
    bool Checked = true;
    std::string SourcePath;
    std::string Rule;           // the entry's destination rule
    std::string SubFolderText;  // folder options; empty for a file entry
    std::string TypeName;
    std::string SizeText;
    std::string ModifiedText;
    std::string Layout;  // the layout its reports follow; empty: chosen by mask
    // The code page its reports are written in (iconv's name); empty: the layout's, or as
    // the report's bytes tell.
    std::string Encoding;
    EntryOutcome outcome;
};

// The manual list as data; the window shows it, the command line fills it with one
// entry. Not saved: it lives for one run of the program. Which rows are selected is the
// view's business: commands are given the rows they act on.
struct ManualList {
    std::vector<ManualListEntry> entries;
    int sortColumn = 0;
    bool sortDescending = false;
};

// The file types the folder dialogs offer as their filter.
inline constexpr const char* kSourceFileTypes = "*.prn;*.txt";

// How the list describes the type of a path (the desktop's MIME comment in the
// window); the default says "Folder" or "<EXT> File".
using TypeNamer = std::function<std::string(const std::string& path, bool isFolder)>;
std::string DefaultTypeName(const std::string& path, bool isFolder);

// The folder options of a folder entry: "Convert" or "No Convert", the filter in
// parentheses, and the exclude words between "<-" and "->" when there are any.
std::string SubFolderText(bool includeSubFolders, const std::string& filter,
                          const std::string& excludeWords);
// The folder options as the interface shows them: "Convert" or "No Convert" in the current
// language (the stored text keeps the English words, whatever the language).
std::string DisplaySubFolderText(const std::string& text);
bool EntryIncludesSubFolders(const ManualListEntry& entry);
std::string EntryFilter(const ManualListEntry& entry);
std::string EntryExcludeWords(const ManualListEntry& entry);

// Appends an entry. Refuses a path that does not exist with
// "Error, \"%s\" is not exists!", and silently a file whose name begins with "~".
bool AddListEntry(ManualList& list, bool checked, const std::string& path, const std::string& rule,
                  const std::string& filter, const std::string& excludeWords,
                  bool includeSubFolders, UserInterface& ui, const RegionalSettings& regional,
                  const TypeNamer& typeName = DefaultTypeName);

// How many entries there are and how many are ticked, as the status bar shows them.
std::string ListCountsText(const ManualList& list);

// An entry's outcome as its row shows it: "converted", "failed", "3 converted, 1 failed";
// empty when the last run did not convert it.
std::string OutcomeText(const EntryOutcome& outcome);

// Why a run of the list would convert nothing ("There is nothing to convert..."), or
// empty when some entry is ticked.
std::string NothingToConvertText(const ManualList& list);

}  // namespace colvanta
