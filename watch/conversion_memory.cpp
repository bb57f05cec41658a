#include "watch/conversion_memory.h"

#include "common/failure.h"

#include <sys/stat.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace colvanta {
namespace {

// A prepared statement, finalised when it goes.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
            throw Failure(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, const std::string& text) {
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int index, std::int64_t value) {
        sqlite3_bind_int64(statement_, index, value);
        return *this;
    }
    // Steps once; true while it yields a row.
    bool Step() { return sqlite3_step(statement_) == SQLITE_ROW; }
    std::int64_t Integer(int column) { return sqlite3_column_int64(statement_, column); }
    std::string Text(int column) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return text ? std::string(
                          text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                    : std::string();
    }

  private:
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace

bool ReadFileState(const std::string& path, FileState& state) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    state.path = path;
    state.size = st.st_size;
    state.modifiedNs =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

ConversionMemory::ConversionMemory(const std::string& path) {
    if (Open(path)) return;
    // A damaged file: forget it and start again, as if it had been deleted.
    sqlite3_close(db_);
    db_ = nullptr;
    if (!path.empty()) {
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
        if (Open(path)) return;
    }
    sqlite3_close(db_);
    db_ = nullptr;
    Open("");  // kept in memory for this run
}

bool ConversionMemory::Open(const std::string& path) {
    if (sqlite3_open(path.empty() ? ":memory:" : path.c_str(), &db_) != SQLITE_OK) {
        problem_ = db_ ? sqlite3_errmsg(db_) : "out of memory";
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);  // another copy of the program may be writing
    try {
        Execute("PRAGMA journal_mode=WAL");
        Execute("PRAGMA synchronous=NORMAL");
        Execute(
            "CREATE TABLE IF NOT EXISTS watches (watch TEXT PRIMARY KEY);"
            "CREATE TABLE IF NOT EXISTS files (watch TEXT, path TEXT, size INTEGER,"
            " modified INTEGER, converted INTEGER, PRIMARY KEY (watch, path)) WITHOUT ROWID");
        return true;
    } catch (const Failure& failure) {
        problem_ = failure.what();
        return false;
    }
}

ConversionMemory::~ConversionMemory() {
    sqlite3_close(db_);
}

void ConversionMemory::Execute(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "SQLite error";
        sqlite3_free(error);
        throw Failure(message);
    }
}

bool ConversionMemory::Knows(const std::string& watch) {
    Statement known(db_, "SELECT 1 FROM watches WHERE watch = ?");
    return known.Bind(1, watch).Step();
}

void ConversionMemory::Remember(const std::string& watch, const FileState& file, bool converted) {
    Statement insert(db_, "INSERT OR REPLACE INTO files VALUES (?, ?, ?, ?, ?)");
    insert.Bind(1, watch)
        .Bind(2, file.path)
        .Bind(3, file.size)
        .Bind(4, file.modifiedNs)
        .Bind(5, std::int64_t{converted ? 1 : 0})
        .Step();
}

void ConversionMemory::RememberAsFound(const std::string& watch,
                                       const std::vector<FileState>& files) {
    Execute("BEGIN");
    Statement(db_, "INSERT OR IGNORE INTO watches VALUES (?)").Bind(1, watch).Step();
    for (const FileState& file : files) Remember(watch, file, false);
    Execute("COMMIT");
}

bool ConversionMemory::IsDue(const std::string& watch, const FileState& file, bool arrived) {
    Statement seen(db_, "SELECT size, modified, converted FROM files WHERE watch = ? AND path = ?");
    if (!seen.Bind(1, watch).Bind(2, file.path).Step()) return true;
    const bool changed = seen.Integer(0) != file.size || seen.Integer(1) != file.modifiedNs;
    return changed && (arrived || seen.Integer(2) != 0);
}

void ConversionMemory::RememberConverted(const std::string& watch, const FileState& file) {
    Remember(watch, file, true);
}

void ConversionMemory::Forget(const std::string& watch, const std::string& path) {
    Statement(db_, "DELETE FROM files WHERE watch = ? AND path = ?")
        .Bind(1, watch)
        .Bind(2, path)
        .Step();
}

void ConversionMemory::ForgetAllBut(const std::string& watch,
                                    const std::vector<std::string>& present) {
    std::vector<std::string> gone;
    {
        Statement all(db_, "SELECT path FROM files WHERE watch = ?");
        all.Bind(1, watch);
        while (all.Step()) {
            std::string path = all.Text(0);
            if (!std::binary_search(present.begin(), present.end(), path))
                gone.push_back(std::move(path));
        }
    }
    if (gone.empty()) return;
    Execute("BEGIN");
    for (const std::string& path : gone) {
        Statement(db_, "DELETE FROM files WHERE watch = ? AND path = ?")
            .Bind(1, watch)
            .Bind(2, path)
            .Step();
    }
    Execute("COMMIT");
}

}  // namespace colvanta
