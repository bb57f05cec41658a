#pragma once

#include "common/user_interface.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace colvanta {

// Kinds of folder entry the enumeration returns, as attribute bits. On Linux a name that
// starts with "." is hidden, and anything that is neither a regular file nor a folder (a
// pipe, a socket, a device) counts as a system file.
enum TAttrOption : unsigned {
    ffReadOnly = 1,
    ffHidden = 2,
    ffSysFile = 4,
    ffVolumeID = 8,
    ffDirectory = 16,
};

// Finds the files of a folder, or of its whole sub-tree, that match a filter such as
// "*.prn;*.txt", and hands each to Finding as soon as it is found. With Sorted, folders
// are searched depth first and each folder's entries are taken in alphabetical order
// (without regard to ASCII case); Files is sorted. A folder reached twice (through a
// symbolic link) is searched once.
class ThhFindFile {
  public:
    using TNotifyEvent = std::function<void(ThhFindFile& sender)>;
    using TFindingEvent =
        std::function<void(ThhFindFile& sender, const std::string& sFindFileName, bool& abort)>;
    using TNewPathEvent =
        std::function<void(ThhFindFile& sender, const std::string& newPath, bool& abort)>;

    unsigned Attributes = ffReadOnly | ffHidden | ffSysFile;
    std::string Directory;
    std::string Filter = "*.*";
    std::string ExcludeWords;
    std::string IncludeWords;
    bool Recurse = false;
    bool Sorted = true;
    bool StrictRO = false;
    TNotifyEvent BeforeExecute;
    TFindingEvent Finding;
    TFindingEvent AllFinding;
    TNotifyEvent AfterExecute;
    TNewPathEvent OnNewPath;
    long Tag = 0;
    // Lets the window take clicks at the points where the search waits on nothing.
    UserInterface* Ui = nullptr;

    // One search; results are the events, Files and the counts.
    void Execute();

    bool Abort = false;
    std::vector<std::string> Files;
    std::int64_t FileCount = 0;
    std::int64_t DirCount = 0;
    std::int64_t TotalSize = 0;

  private:
    struct Entry;
    std::vector<Entry> Enumerate(const std::string& folder, unsigned mask) const;
    void SearchFolder(const std::string& folder);
    void SearchTree(const std::string& root);
    void ProcessPendingEvents();

    unsigned searchMask_ = 0;
    std::vector<std::string> includeWords_;
    std::vector<std::string> excludeWords_;
};

// Orders paths folder by folder, each name without regard to ASCII case (then by
// bytes, so that names differing only in case stay apart).
bool PathLess(const std::string& a, const std::string& b);

}  // namespace colvanta
