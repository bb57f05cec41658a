/*
 * Each command changes the list in memory first and then has Save write the whole list to the
 * file. A failed save is reported but undoes nothing and does not stop the command. An edit takes
 * two calls: EntryToEdit checks that the entry is idle, and EditWatch then overwrites it without
 * checking again.
 */
#include "watch/watch_commands.h"

#include "common/translate.h"

#include <algorithm>

namespace colvanta {

WatchValues WatchValuesOf(const WatchEntry& entry) {
    return {entry.SourcePath,
            entry.DestinationRule,
            WatchList::FileFilterOf(entry.FilterColumn),
            WatchList::ExcludeWordsOf(entry.FilterColumn),
            entry.SubFolderText,
            entry.FormatName,
            entry.LayoutName};
}

std::string UnsavedWatchListText(const std::string& path, const std::string& why) {
    return FormatTranslated(
        "Error, the watch list cannot be saved in %s (%s): the change holds until the program "
        "ends only",
        path, why);
}

void WatchCommands::Save() {
    std::string why;
    if (list_.SaveWatchList(listFile_, &why)) return;
    const std::string text = UnsavedWatchListText(listFile_, why);
    log_.AddErrorLog(text);
    ui_.ShowMessage(text, MessageKind::Error);
}

void WatchCommands::AddWatch(const WatchValues& values) {
    // The layout is not among the arguments, so it is set on the returned entry, before the save
    // that must include it.
    list_
        .AddWatchEntry(true, values.sourcePath, values.rule, values.filter, values.excludeWords,
                       values.subFolderText, values.formatName)
        .LayoutName = values.layout;
    Save();
    runtime_.StartCheckedWatches();
}

WatchEntry* WatchCommands::EntryToEdit(int row) {
    // The sign is tested before the cast, since -1 as a size_t would be a huge index.
    if (row < 0 || row >= static_cast<int>(list_.size())) return nullptr;
    WatchEntry& entry = list_[static_cast<std::size_t>(row)];
    if (entry.Status != WatchList::IdleText()) {
        ui_.ShowMessage(
            Translate(
                "Error, Before you edit this folder watcher, you must stop this folder watcher"),
            MessageKind::Plain);
        return nullptr;
    }
    return &entry;
}

void WatchCommands::EditWatch(WatchEntry& entry, const WatchValues& values) {
    WatchList::SetWatchEntry(entry, entry.Checked, values.sourcePath, values.rule, values.filter,
                             values.excludeWords, values.subFolderText, values.formatName);
    entry.LayoutName = values.layout;
    Save();
}

void WatchCommands::CheckRows(const std::vector<std::size_t>& rows, bool on) {
    for (const std::size_t row : rows) {
        if (row < list_.size()) list_[row].Checked = on;
    }
    Save();
}

void WatchCommands::DeleteRows(const std::vector<std::size_t>& rows) {
    // Going from the last row down keeps the lower indexes valid: with four entries and rows 0, 1
    // and 3, it removes 3, 1 and 0, and the old row 2 remains. Since the loop runs over the list,
    // rows given twice or beyond its end do no harm.
    for (std::size_t i = list_.size(); i-- > 0;) {
        if (std::find(rows.begin(), rows.end(), i) == rows.end()) continue;
        // Stopping needs the entry itself, so it comes before the removal.
        if (list_[i].Status != WatchList::IdleText()) runtime_.StopWatchEntry(list_[i]);
        list_.Remove(i);
    }
    Save();
}

}  // namespace colvanta
