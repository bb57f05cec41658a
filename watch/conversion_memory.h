#pragma once

#include <cstdint>
#include <functional>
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
// while it was not running and never converts a file twice as it is. Each change is
// committed at once (WAL), so a killed process loses nothing it logged.
//
// Its faults never stop a watch: a file that cannot be opened (its permissions) is left
// alone and the memory is kept for the run only; a damaged file is made again; a write
// that fails (a full or read-only disk) moves what the memory holds into memory for the
// rest of the run. Each is told once through `problem`.
class ConversionMemory {
  public:
    // How the memory of earlier runs was found at the start.
    enum class Earlier { Kept, Missing, Damaged, Unreadable };
    using ProblemReport = std::function<void(const std::string& message)>;

    // `path` empty: kept in memory only (tests).
    explicit ConversionMemory(const std::string& path, ProblemReport problem = {});
    ~ConversionMemory();
    ConversionMemory(const ConversionMemory&) = delete;
    ConversionMemory& operator=(const ConversionMemory&) = delete;

    // Whether the watch `watch` ran before.
    bool Knows(const std::string& watch);
    // The first run of a watch: what is in its folder now is not for it to convert.
    void RememberAsFound(const std::string& watch, const std::vector<FileState>& files);
    // Whether a file is for the watch to convert: never seen, changed since it was
    // converted, or its last try failed for a reason outside the report. A file the watch
    // only found at its first run counts as changed only when it `arrived` anew (added or
    // renamed into the folder), not when it was written to.
    bool IsDue(const std::string& watch, const FileState& file, bool arrived);
    // Done with as it is: converted, or refused for what the report holds.
    void RememberConverted(const std::string& watch, const FileState& file);
    // Tried and failed for a reason outside the report: due again at every start.
    void RememberFailed(const std::string& watch, const FileState& file);
    // Forgets one file of a watch (it was removed).
    void Forget(const std::string& watch, const std::string& path);
    // Forgets the files of a watch that are no longer in `present` (sorted paths).
    void ForgetAllBut(const std::string& watch, const std::vector<std::string>& present);

    Earlier earlier() const { return earlier_; }
    // The path of its file; empty when it never had one.
    const std::string& path() const { return path_; }
    // The last problem told; empty when none.
    const std::string& problem() const { return problem_; }

  private:
    int Open(const std::string& path);
    void Execute(const char* sql);
    void Remember(const std::string& watch, const FileState& file, int outcome);
    // Runs `step`; when the file fails it, moves to memory and runs it again there.
    template <typename Step>
    auto Guarded(Step step) -> decltype(step());
    bool MoveIntoMemory(const std::string& reason);
    void Tell(const std::string& message);

    sqlite3* db_ = nullptr;
    std::string path_;
    bool inMemory_ = true;
    Earlier earlier_ = Earlier::Kept;
    ProblemReport report_;
    std::string problem_;
};

}  // namespace colvanta
