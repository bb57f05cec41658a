#pragma once

#include "watch/file_system_watcher.h"

#include <cstdint>
#include <string>
#include <vector>

namespace colvanta {

// A file change as the monitor's worker read it, before the rules below.
enum class RawKind { Added, Removed, Modified, MovedFrom, MovedTo };

struct RawChange {
    RawKind kind;
    std::string name;          // relative to the watched folder
    std::uint32_t cookie = 0;  // pairs the two halves of a move
};

// A change as a watch reports it: the names are relative to the watched folder.
struct FileChange {
    FileOperation operation;
    std::string name;
    std::string oldName;  // of a rename; kept for the rest of the batch once set

    bool operator==(const FileChange&) const = default;
};

// Whether a file's name passes a watch's filter: one of its masks (";" between), matched
// as the list's folder search matches them; an empty filter passes every name.
bool PassesFileFilter(const std::string& name, const std::string& filters);

// The changes of one batch as they are reported: the two halves of a move are paired
// into a rename (a move in from elsewhere is an addition, a move out a removal, reported
// after the rest), repeats of a change are dropped (names compared without regard to
// ASCII case) and so are writes to a file that arrived in the same batch, and only names
// that pass the filter remain.
std::vector<FileChange> InterpretChanges(const std::vector<RawChange>& raw,
                                         const std::string& filters);

}  // namespace colvanta
