#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace colvanta {

// One watch as "watcher.ini" stores it: checked ("1"/"0"), source path, destination rule,
// filter column, sub-folder text, format name, layout name (empty in the older layouts).
using WatchRecord = std::array<std::string, 7>;

// What a "watcher.ini" holds. A hand-edited or damaged file is read as far as it can
// be: the records that are there count, whatever the header says.
struct WatchFileContent {
    bool readable = true;  // false: the file exists but cannot be read (`problem` says why)
    std::string bytes;     // as read, for keeping a damaged file aside
    std::vector<WatchRecord> records;
    std::string problem;  // empty when the file is as the program writes it
};

// The records of the current layouts ("record count3=", seven lines each, and
// "record count2=", six) and of the two older ones ("record count=", and no header with
// four lines each). A UTF-8 byte-order mark is skipped; line breaks are CR LF, CR or LF.
WatchFileContent ParseWatchFile(std::string_view bytes);
// Reads and parses the file; a missing file is an empty, well-formed one.
WatchFileContent ReadWatchFile(const std::string& path);
// "record count2=N", then six lines per record, each ended by CR LF, as every version
// reads it; "record count3=N" and seven lines per record only when a watch names a
// layout.
std::string FormatWatchFile(const std::vector<WatchRecord>& records);

// Copies a damaged file's bytes to "<path>.bad-<yyyy-mm-dd>" (a number added when that
// name holds other bytes). Returns the copy's path, and whether it is new (false when
// the same bytes were kept aside before); throws Failure when nothing can be written.
std::pair<std::string, bool> KeepAside(const std::string& path, const std::string& bytes);

}  // namespace colvanta
