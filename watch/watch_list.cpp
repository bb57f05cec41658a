/*
 * Holds the folder watches in memory and merges them with a file that other processes may also
 * write. Each entry keeps in `Stored` the record last read or written, and a removed entry leaves
 * its stored record in `removed_`; comparing these with the current fields shows what this process
 * changed. Loading appends entries with such a baseline. Saving locks, reads the file again,
 * applies only the local differences, replaces the file and then moves the baseline forward.
 */
#include "watch/watch_list.h"

#include "common/failure.h"
#include "common/folder_lock.h"
#include "common/path_helpers.h"
#include "common/replacement_file.h"
#include "common/text_between.h"
#include "common/translate.h"

#include <algorithm>

namespace colvanta {

// The order is the file's line order, and the code here relies on the indexes: 3 is the filter
// column, 6 the layout. `Status` is left out, so a watch that starts converting does not make the
// list changed.
WatchRecord RecordOf(const WatchEntry& entry) {
    return {entry.Checked ? "1" : "0", entry.SourcePath, entry.DestinationRule, entry.FilterColumn,
            entry.SubFolderText,       entry.FormatName, entry.LayoutName};
}

// Only the first word is translated, as the rest is a path: "converting /in/a b.prn" is cut at its
// first space, and " /in/a b.prn" is appended untouched. Without a space the whole status is the
// word.
std::string WatchList::DisplayStatus(const std::string& status) {
    const std::size_t space = status.find(' ');
    const std::string word = status.substr(0, space);
    return Translate(word) + (space == std::string::npos ? "" : status.substr(space));
}

std::string WatchList::YesText() {
    return N_("Yes");
}

std::string WatchList::NoText() {
    return N_("No");
}

std::string WatchList::IdleText() {
    return N_("idle");
}

// Filter "*.prn" with words "old;tmp" gives "<-old;tmp->*.prn"; without words there are no
// markers, just "*.prn".
std::string WatchList::FilterColumnOf(const std::string& filter, const std::string& excludeWords) {
    return excludeWords.empty() ? filter : "<-" + excludeWords + "->" + filter;
}

std::string WatchList::FileFilterOf(const std::string& column) {
    return TextBetween(column, "->", "", false);
}

std::string WatchList::ExcludeWordsOf(const std::string& column) {
    return TextBetween(column, "<-", "->", true);
}

// The entry lives on the heap, so the returned reference outlasts growth of `entries_`. It has no
// `Stored` yet, which makes it count as added until a save succeeds.
WatchEntry& WatchList::AddWatchEntry(bool checked, const std::string& sourcePath,
                                     const std::string& rule, const std::string& filter,
                                     const std::string& excludeWords,
                                     const std::string& subFolderText,
                                     const std::string& formatName) {
    auto entry = std::make_unique<WatchEntry>();
    entry->Checked = checked;
    entry->SourcePath = sourcePath;
    entry->DestinationRule = rule;
    entry->FilterColumn = FilterColumnOf(filter, excludeWords);
    entry->SubFolderText = subFolderText == YesText() ? YesText() : NoText();
    entry->FormatName = formatName;
    entry->Status = IdleText();
    entry->Id = nextId_++;
    entries_.push_back(std::move(entry));
    return *entries_.back();
}

// `Stored`, `Id` and `LayoutName` stay as they were. The old `Stored` is what lets the next save
// find the record in the file and replace it in place.
void WatchList::SetWatchEntry(WatchEntry& entry, bool checked, const std::string& sourcePath,
                              const std::string& rule, const std::string& filter,
                              const std::string& excludeWords, const std::string& subFolderText,
                              const std::string& formatName) {
    entry.Checked = checked;
    entry.SourcePath = sourcePath;
    entry.DestinationRule = rule;
    entry.FilterColumn = FilterColumnOf(filter, excludeWords);
    entry.SubFolderText = subFolderText;
    entry.Status = IdleText();
    entry.FormatName = formatName;
}

// The result is a reference, so callers can write through it. Positions outside 0 to 4 throw.
std::string& WatchList::Column(WatchEntry& entry, int position) {
    switch (position) {
        case 0:
            return entry.DestinationRule;
        case 1:
            return entry.FilterColumn;
        case 2:
            return entry.SubFolderText;
        case 3:
            return entry.FormatName;
        case 4:
            return entry.Status;
        default:
            throw Failure("No watch list column " + std::to_string(position));
    }
}

// The stored record is noted, not the current fields: after an edit that was not saved, the file
// still holds the old text. It is copied before the erase destroys the entry. An entry without
// `Stored` needs no note. An index out of range throws.
void WatchList::Remove(std::size_t i) {
    WatchEntry* entry = entries_.at(i).get();
    if (entry->Stored) removed_.push_back(*entry->Stored);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
}

// `i` must be below size(); it is not checked here.
void WatchList::Forget(std::size_t i) {
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
}

WatchEntry& WatchList::AddStoredRecord(const WatchRecord& r) {
    WatchEntry& entry = AddWatchEntry(r[0] == "1", r[1], r[2], FileFilterOf(r[3]),
                                      ExcludeWordsOf(r[3]), r[4], r[5]);
    entry.LayoutName = r[6];
    // The record is kept exactly as read, since SaveWatchList finds it in the file by comparing
    // all seven fields.
    entry.Stored = r;
    entry.FromFile = true;
    return entry;
}

bool WatchList::Contains(const WatchEntry* entry) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [entry](const std::unique_ptr<WatchEntry>& e) { return e.get() == entry; });
}

// Ids start at 1, so 0 finds nothing.
WatchEntry* WatchList::FindById(std::uint64_t id) {
    for (const auto& entry : entries_) {
        if (entry->Id == id) return entry.get();
    }
    return nullptr;
}

// Entries are appended to those already in the list, so a second load of the same file would
// double them.
WatchList::LoadProblem WatchList::LoadWatchList(const std::string& path) {
    const WatchFileContent content = ReadWatchFile(path);
    for (const WatchRecord& r : content.records) AddStoredRecord(r);
    if (content.problem.empty()) return {};
    if (!content.readable) {
        return {FormatTranslated("The watch list %s cannot be read (%s); it is left as it is.",
                                 path, content.problem),
                true};
    }
    const std::string count = std::to_string(content.records.size());
    try {
        // The lock covers KeepAside's search for a free name and the creation of the copy.
        const FolderLock lock(path);
        // `isNew` is false when an equal copy was already there, so a later start with the same
        // damaged file has a message but no news.
        const auto [aside, isNew] = KeepAside(path, content.bytes);
        return {FormatTranslated("The watch list %s is damaged (%s): the %s watches it holds "
                                 "were read, and the file was kept as %s.",
                                 path, content.problem, count, aside),
                isNew};
    } catch (const Failure& failure) {
        return {FormatTranslated("The watch list %s is damaged (%s): the %s watches it holds "
                                 "were read, but the file could not be kept aside: %s",
                                 path, content.problem, count, failure.what()),
                true};
    }
}

bool WatchList::Changed() const {
    return !removed_.empty() ||
           std::any_of(entries_.begin(), entries_.end(), [](const auto& entry) {
               return !entry->Stored || *entry->Stored != RecordOf(*entry);
           });
}

bool WatchList::SaveWatchList(const std::string& path, std::string* why) {
    // An unchanged list returns before the lock and the read, and so leaves the file alone.
    if (!Changed()) return true;
    try {
        // Held from the read to the commit, so that no other holder of this lock can save in
        // between and have its changes overwritten.
        const FolderLock lock(path);
        const WatchFileContent theirs = ReadWatchFile(path);
        if (!theirs.readable) {
            // What cannot be read is never overwritten.
            if (why) *why = theirs.problem;
            return false;
        }
        // When the copy cannot be made, the Failure ends the save before the damaged file is
        // replaced.
        if (!theirs.problem.empty()) KeepAside(path, theirs.bytes);
        std::vector<WatchRecord> merged = theirs.records;
        // Each removal takes out one equal record at most, so of two identical watches one
        // remains. A record that is no longer there is passed over.
        for (const WatchRecord& gone : removed_) {
            const auto found = std::find(merged.begin(), merged.end(), gone);
            if (found != merged.end()) merged.erase(found);
        }
        for (const auto& entry : entries_) {
            const WatchRecord now = RecordOf(*entry);
            if (entry->Stored == now) continue;  // unchanged here: the file decides
            // The search is by the old text: a watch unticked here is looked up with "1" and
            // overwritten with "0". If another process edited the same record, the old text is not
            // found and both versions end up in the file.
            const auto found = entry->Stored
                                   ? std::find(merged.begin(), merged.end(), *entry->Stored)
                                   : merged.end();
            if (found != merged.end()) {
                *found = now;  // edited here: in its place
            } else {
                merged.push_back(now);  // added here, or removed meanwhile by another
            }
        }
        // Written whole beside the old list and renamed over it: a crash or a full disk
        // never leaves half a list.
        ReplacementFile file(path);
        file.Write(FormatWatchFile(merged));
        file.Commit();
    } catch (const Failure& failure) {
        if (why) *why = failure.what();
        return false;
    }
    // Reached only after the commit. A failed save keeps `Stored` and `removed_`, so the next one
    // tries the same changes again.
    for (const auto& entry : entries_) entry->Stored = RecordOf(*entry);
    removed_.clear();
    return true;
}

}  // namespace colvanta
