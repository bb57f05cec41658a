#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace colvanta {

// A file as a watch saw it: enough to tell whether it changed since.
struct FileState {
    std::string path;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
};

// The state of a file now, without following a link; false when it is no regular file.
bool ReadFileState(const std::string& path, FileState& state);

// What each watch has converted (or found in its folder when it first ran), kept across
// runs in an SQLite file in the state folder, so that a watch catches up on what arrived
// while it was not running and never converts a file twice as it is. The file may be
// deleted at any time: it is then made again as "nothing converted before this start".
// Each change is committed at once (WAL), so a killed process loses nothing it logged.
class ConversionMemory {
  public:
    // `path` empty: kept in memory only (tests, or when the file cannot be opened).
    explicit ConversionMemory(const std::string& path);
    ~ConversionMemory();
    ConversionMemory(const ConversionMemory&) = delete;
    ConversionMemory& operator=(const ConversionMemory&) = delete;

    // Whether the watch `watch` ran before.
    bool Knows(const std::string& watch);
    // The first run of a watch: what is in its folder now is not for it to convert.
    void RememberAsFound(const std::string& watch, const std::vector<FileState>& files);
    // Whether a file is for the watch to convert: never seen, or changed since it was
    // converted. A file the watch only found at its first run counts as changed only when
    // it `arrived` anew (added or renamed into the folder), not when it was written to.
    bool IsDue(const std::string& watch, const FileState& file, bool arrived);
    void RememberConverted(const std::string& watch, const FileState& file);
    // Forgets one file of a watch (it was removed).
    void Forget(const std::string& watch, const std::string& path);
    // Forgets the files of a watch that are no longer in `present` (sorted paths).
    void ForgetAllBut(const std::string& watch, const std::vector<std::string>& present);
    // The error that made the memory fall back to memory only; empty when none.
    const std::string& problem() const { return problem_; }

  private:
    bool Open(const std::string& path);
    void Execute(const char* sql);
    void Remember(const std::string& watch, const FileState& file, bool converted);

    sqlite3* db_ = nullptr;
    std::string problem_;
};

}  // namespace colvanta
