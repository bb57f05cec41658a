#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace colvanta {

// Finds the files of a folder, or of its whole sub-tree, that match a filter such as
// "*.prn;*.txt", and hands each to Finding as soon as it is found (traced as
// ThhFindFile, kept to what the batch uses). Folders are searched depth first and each
// folder's entries are taken in alphabetical order (without regard to ASCII case); hidden
// files ("." names) and files that are neither regular files nor folders are found too,
// folders never. A folder reached twice (through a symbolic link) is searched once.
class FileSearch {
  public:
    std::string Directory;
    std::string Filter = "*.*";
    // Paths containing any of these ";"-separated words (any ASCII case) are passed over;
    // in a tree search, so are folders whose "/name/" contains one.
    std::string ExcludeWords;
    bool Recurse = false;
    // Called once per file and matching mask: a file matching two masks is found twice.
    std::function<void(const std::string& path)> Finding;
    // Called for each folder below Directory, or entry, that cannot be read (its path is
    // longer than the system opens, its permissions): nothing in it is found.
    std::function<void(const std::string& path, const std::string& reason)> Unreadable;
    void Execute();

    // How often Finding was called in the last search.
    std::int64_t FileCount = 0;

  private:
    struct Entry;
    std::vector<Entry> Enumerate(const std::string& folder, bool withFolders, bool report) const;
    void SearchFolder(const std::string& folder);
    void SearchTree(const std::string& root);

    std::vector<std::string> excludeWords_;
};

// Orders paths folder by folder, each name without regard to ASCII case (then by
// bytes, so that names differing only in case stay apart).
bool PathLess(const std::string& a, const std::string& b);

}  // namespace colvanta
