#pragma once

#include "watch/watch_list_file.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace colvanta {

// One folder watch: the rows of the watch list, saved in "watcher.ini".
struct WatchEntry {
    bool Checked = true;
    std::string SourcePath;       // the watched folder
    std::string DestinationRule;  // where the outputs go
    std::string FilterColumn;     // "<-" words "->" filter, or the filter alone
    std::string SubFolderText;    // "Yes" or "No"
    std::string FormatName;       // a format's display line, "-4143=Excel Files(*.xls)"
    std::string LayoutName;       // the layout its reports follow; empty: chosen by mask
    std::string Status;           // "idle", "watching", "converting <path>"; not saved
    std::uint64_t Id = 0;         // unique for the run, never reused: what queued changes name
    // The entry as "watcher.ini" held it when this process last read or wrote it; none
    // for an entry this process added. What differs is what this process changed.
    std::optional<WatchRecord> Stored;
    // Read from "watcher.ini" (at the start or a reload), not added by this process: a
    // watch that may have run before.
    bool FromFile = false;
};

// The entry as "watcher.ini" stores it.
WatchRecord RecordOf(const WatchEntry& entry);

// The watch list as data, in row order. Entries keep their addresses for as long as
// they are in the list, so that a queued change can name the entry itself.
class WatchList {
  public:
    // The words of the Sub-Folder column and the idle status as stored: English in every
    // interface language, so that watcher.ini and comparisons survive a language change.
    static std::string YesText();
    static std::string NoText();
    static std::string IdleText();
    // A status ("idle", "watching", "converting <path>") in the current language.
    static std::string DisplayStatus(const std::string& status);

    // The filter column for a filter and exclude words, and the two read back.
    static std::string FilterColumnOf(const std::string& filter, const std::string& excludeWords);
    static std::string FileFilterOf(const std::string& column);
    static std::string ExcludeWordsOf(const std::string& column);

    // Appends an entry, idle. The sub-folder text
    // becomes "Yes" only when it is exactly "Yes".
    WatchEntry& AddWatchEntry(bool checked, const std::string& sourcePath, const std::string& rule,
                              const std::string& filter, const std::string& excludeWords,
                              const std::string& subFolderText, const std::string& formatName);
    // Overwrites an entry.
    static void SetWatchEntry(WatchEntry& entry, bool checked, const std::string& sourcePath,
                              const std::string& rule, const std::string& filter,
                              const std::string& excludeWords, const std::string& subFolderText,
                              const std::string& formatName);
    // The five columns after the source path by position: Convert to 0, File Filter 1,
    // Sub-Folder 2, Destination Format 3, Status 4.
    static std::string& Column(WatchEntry& entry, int position);

    // What went wrong reading "watcher.ini", for the log; empty when nothing did.
    struct LoadProblem {
        std::string message;
        bool news = false;  // to be shown: unreadable, or damaged and kept aside just now
    };
    // Appends the entries of a "watcher.ini" (the current layout and both older ones).
    // A damaged file gives the records it holds and is kept aside; a file that cannot
    // be read gives none.
    LoadProblem LoadWatchList(const std::string& path);
    // Appends an entry as "watcher.ini" holds it: nothing of it is this process's change.
    WatchEntry& AddStoredRecord(const WatchRecord& record);
    // Whether this process changed the list since it last read or wrote the file.
    bool Changed() const;
    // Writes what this process changed into the file as it is now: entries added,
    // edited, ticked or removed here; what another process saved meanwhile stays. Writes
    // nothing when nothing changed; false when the file cannot be read or written, with
    // the reason in `why` (nothing is shown). A damaged file is kept aside before it is
    // replaced.
    bool SaveWatchList(const std::string& path, std::string* why = nullptr);

    std::size_t size() const { return entries_.size(); }
    WatchEntry& operator[](std::size_t i) { return *entries_[i]; }
    const WatchEntry& operator[](std::size_t i) const { return *entries_[i]; }
    // Removes an entry; the caller has stopped its watch.
    void Remove(std::size_t i);
    // Removes an entry that "watcher.ini" no longer holds: there is nothing to write back.
    void Forget(std::size_t i);
    bool Contains(const WatchEntry* entry) const;
    // The entry with this Id, or null when it was deleted.
    WatchEntry* FindById(std::uint64_t id);

  private:
    std::vector<std::unique_ptr<WatchEntry>> entries_;
    std::vector<WatchRecord> removed_;  // stored entries removed here since the last save
    std::uint64_t nextId_ = 1;
};

}  // namespace colvanta
