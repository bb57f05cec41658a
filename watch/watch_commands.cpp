#include "watch/watch_commands.h"

#include "common/translate.h"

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

void WatchCommands::AddWatch(const WatchValues& values) {
    list_
        .AddWatchEntry(true, values.sourcePath, values.rule, values.filter, values.excludeWords,
                       values.subFolderText, values.formatName)
        .LayoutName = values.layout;
    Save();
    runtime_.StartCheckedWatches();
}

WatchEntry* WatchCommands::EntryToEdit() {
    const int focused = list_.focused();
    if (focused < 0 || focused >= static_cast<int>(list_.size())) return nullptr;
    WatchEntry& entry = list_[static_cast<std::size_t>(focused)];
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

void WatchCommands::CheckSelected(bool on) {
    for (std::size_t i = 0; i < list_.size(); ++i) {
        if (list_[i].Selected) list_[i].Checked = on;
    }
    Save();
}

void WatchCommands::DeleteSelected() {
    for (std::size_t i = list_.size(); i-- > 0;) {
        if (!list_[i].Selected) continue;
        if (list_[i].Status != WatchList::IdleText()) runtime_.StopWatchEntry(list_[i]);
        list_.Remove(i);
    }
    Save();
}

void WatchCommands::SelectAll() {
    for (std::size_t i = 0; i < list_.size(); ++i) list_.SetSelected(i, true);
}

void WatchCommands::InvertSelection() {
    for (std::size_t i = 0; i < list_.size(); ++i) list_.SetSelected(i, !list_[i].Selected);
}

}  // namespace colvanta
