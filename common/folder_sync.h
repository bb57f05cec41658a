#pragma once

#include <set>
#include <string>

namespace colvanta {

// Folders whose new files are to be put on disk later, all at once: a run of many small
// outputs flushes each file system once instead of each file.
class FolderSync {
  public:
    void Add(const std::string& folder);
    // Puts the file system of every folder added on disk (syncfs) and forgets them.
    // Returns the folders that failed, each with why; empty when all are on disk.
    std::string SyncAll();

  private:
    std::set<std::string> folders_;
};

}  // namespace colvanta
