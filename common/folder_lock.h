#pragma once

#include <string>

namespace colvanta {

// An exclusive lock on the folder of `file`, held for one read-change-write of that file,
// so that several copies of the program never interleave their changes. Where the folder
// cannot be locked (some network file systems) the caller goes on unlocked.
class FolderLock {
  public:
    explicit FolderLock(const std::string& file);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    int fd_ = -1;
};

}  // namespace colvanta
