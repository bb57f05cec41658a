#pragma once

#include "common/conversion_log.h"
#include "common/user_interface.h"
#include "watch/watch_list.h"
#include "watch/watch_runtime.h"

#include <cstddef>
#include <string>
#include <vector>

namespace colvanta {

// What the watch dialog holds: one watch entry's fields as they are typed.
struct WatchValues {
    std::string sourcePath;
    std::string rule;
    std::string filter;
    std::string excludeWords;
    std::string subFolderText;  // "Yes" or "No"
    std::string formatName;
    std::string layout = {};  // the report layout; empty: the one a file's name chooses
};

// An entry's fields as the dialog shows them for editing.
WatchValues WatchValuesOf(const WatchEntry& entry);

// The commands that change the watch list; each ends by writing the list file. A file
// that cannot be written is said (logged and shown): the list in memory
// stays as it is, and is lost when the program ends.
class WatchCommands {
  public:
    WatchCommands(WatchList& list, WatchRuntime& runtime, std::string listFile, UserInterface& ui,
                  ConversionLog& log)
        : list_(list), runtime_(runtime), listFile_(std::move(listFile)), ui_(ui), log_(log) {}

    // Appends a ticked entry as the last row, saves, then starts every checked entry that
    // is not running.
    void AddWatch(const WatchValues& values);
    // The entry at `row` (the view's current row) when it may be edited; refuses a running
    // one with the "must stop" message, and gives null quietly for no row (-1).
    WatchEntry* EntryToEdit(int row);
    // Overwrites the entry (its tick stays) and saves; the entry stays idle.
    void EditWatch(WatchEntry& entry, const WatchValues& values);
    // Ticks or unticks the entries at `rows` (those selected in the view) and saves;
    // running watches go on.
    void CheckRows(const std::vector<std::size_t>& rows, bool on);
    // Removes the entries at `rows`, last first, stopping running ones; saves.
    void DeleteRows(const std::vector<std::size_t>& rows);

  private:
    void Save();

    WatchList& list_;
    WatchRuntime& runtime_;
    std::string listFile_;
    UserInterface& ui_;
    ConversionLog& log_;
};

// The error text for a watch list that cannot be saved.
std::string UnsavedWatchListText(const std::string& path, const std::string& why);

}  // namespace colvanta
