/*
 * Keeps in an SQLite database which files a watch has seen and with what outcome, and answers from
 * it whether a file is due for conversion. The constructor opens the database file or falls back
 * to a database in memory. After that the public calls run their SQL as steps through Guarded,
 * which on an SQLite failure copies what it can into memory, swaps db_ and runs the step once
 * more. RememberAsFound has to be called for a watch before the others are of use, since it alone
 * writes the row that Knows looks for.
 */
#include "watch/conversion_memory.h"

#include "common/failure.h"
#include "common/translate.h"

#include <sys/stat.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace colvanta {
namespace {

// A failed SQLite call, with its result code.
class SqliteFailure : public Failure {
  public:
    // Without a connection there is no message to ask for, so the text then comes from the result
    // code alone.
    SqliteFailure(sqlite3* db, int code)
        : Failure(db ? sqlite3_errmsg(db) : sqlite3_errstr(code)), code(code) {}
    int code;
};

// A prepared statement, finalised when it goes.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        // A failed prepare leaves statement_ null, so throwing from the constructor, which skips
        // the destructor, leaks nothing.
        const int result = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
        if (result != SQLITE_OK) throw SqliteFailure(db, result);
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, while the columns read by Integer and Text count from 0. SQLite
    // takes its own copy of the text, so the string need not outlive the call.
    Statement& Bind(int index, const std::string& text) {
        Check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& Bind(int index, std::int64_t value) {
        Check(sqlite3_bind_int64(statement_, index, value));
        return *this;
    }
    // Steps once; true while it yields a row, false when done.
    bool Step() {
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW) return true;
        if (result == SQLITE_DONE) return false;
        throw SqliteFailure(db_, result);
    }
    std::int64_t Integer(int column) { return sqlite3_column_int64(statement_, column); }
    std::string Text(int column) {
        // The text is fetched before its byte count, because fetching may convert the value and
        // change its length. A NULL column gives an empty string.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return text ? std::string(
                          text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                    : std::string();
    }

  private:
    void Check(int result) {
        if (result != SQLITE_OK) throw SqliteFailure(db_, result);
    }
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

void Run(sqlite3* db, const char* sql) {
    const int result = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) throw SqliteFailure(db, result);
}

// A transaction that is rolled back unless committed.
class Transaction {
  public:
    explicit Transaction(sqlite3* db) : db_(db) { Run(db_, "BEGIN"); }
    ~Transaction() {
        // Calls SQLite directly rather than through Run, which throws and must not do so from a
        // destructor. When a step fails, this runs before Guarded's handler, so the half-done work
        // is gone before the file is copied.
        if (!committed_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        Run(db_, "COMMIT");
        // Set only after COMMIT succeeded: a commit that fails, for instance because the file is
        // busy, is still rolled back.
        committed_ = true;
    }

  private:
    sqlite3* db_;
    bool committed_ = false;
};

// What is remembered of a file.
enum Outcome : int { kFound = 0, kConverted = 1, kFailed = 2 };

bool IsDamage(int code) {
    // The low byte holds the primary code, the rest the extended detail: SQLITE_CORRUPT_VTAB is
    // 267, and 267 & 0xff is 11, SQLITE_CORRUPT.
    return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
}

}  // namespace

// The state is filled only on success. Time is one count of nanoseconds, so 5 s and 20 ns become
// 5000000020; the cast keeps the product in 64 bits.
bool ReadFileState(const std::string& path, FileState& state) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    state.path = path;
    state.size = st.st_size;
    state.modifiedNs =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

ConversionMemory::ConversionMemory(const std::string& path, ProblemReport problem)
    : path_(path), report_(std::move(problem)) {
    if (path.empty()) {
        Open("");
        return;
    }
    struct stat st {};
    // Asked before Open, which creates a missing file and would hide that there was none.
    const bool existed = lstat(path.c_str(), &st) == 0;
    const int result = Open(path);
    if (result == SQLITE_OK) {
        inMemory_ = false;
        if (!existed) earlier_ = Earlier::Missing;
        return;
    }
    // Saved because another failing Open overwrites problem_, and the message should give the
    // first cause.
    const std::string reason = problem_;
    if (IsDamage(result)) {
        // Only a damaged file is deleted: it holds nothing that can be read.
        earlier_ = Earlier::Damaged;
        // The side files of WAL mode go too, as they belong to the deleted database and must not
        // be applied to the new one.
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
        if (Open(path) == SQLITE_OK) {
            inMemory_ = false;
            Tell(FormatTranslated(
                "Error, the memory of what the watches converted, %s, was damaged (%s): it was "
                "made again, and reports whose output is missing or older than the report are "
                "converted",
                path, reason));
            return;
        }
    } else {
        earlier_ = Earlier::Unreadable;
    }
    // Left as it is (its permissions, a folder that cannot be written): this run only.
    Open("");
    Tell(FormatTranslated(
        "Error, cannot open the memory of what the watches converted, %s (%s): it is kept until "
        "the end of this run only, and reports whose output is missing or older than the report "
        "are converted",
        path, reason));
}

// Returns the SQLite code instead of throwing, so that the constructor can tell damage from other
// faults. After a failure db_ may still hold a handle; the next Open or the destructor closes it.
int ConversionMemory::Open(const std::string& path) {
    sqlite3_close(db_);
    db_ = nullptr;
    int result = sqlite3_open(path.empty() ? ":memory:" : path.c_str(), &db_);
    if (result != SQLITE_OK) {
        problem_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(result);
        return result;
    }
    sqlite3_busy_timeout(db_, 2000);  // another copy of the program may be writing
    try {
        // For a database in memory SQLite keeps its own journal mode here without an error, so
        // both kinds share this setup.
        Execute("PRAGMA journal_mode=WAL");
        Execute("PRAGMA synchronous=NORMAL");
        Execute(
            "CREATE TABLE IF NOT EXISTS watches (watch TEXT PRIMARY KEY);"
            "CREATE TABLE IF NOT EXISTS files (watch TEXT, path TEXT, size INTEGER,"
            " modified INTEGER, converted INTEGER, PRIMARY KEY (watch, path)) WITHOUT ROWID");
        // Read once, so that a damaged file shows now and not at the first write.
        Statement(db_, "SELECT count(*) FROM watches").Step();
        return SQLITE_OK;
    } catch (const SqliteFailure& failure) {
        problem_ = failure.what();
        return failure.code;
    }
}

ConversionMemory::~ConversionMemory() {
    sqlite3_close(db_);
}

void ConversionMemory::Execute(const char* sql) {
    Run(db_, sql);
}

void ConversionMemory::Tell(const std::string& message) {
    problem_ = message;
    if (report_) report_(message);
}

bool ConversionMemory::MoveIntoMemory(const std::string& reason) {
    // Already in memory there is nowhere left to go; false makes Guarded pass the failure on.
    if (inMemory_) return false;
    sqlite3* file = db_;
    db_ = nullptr;
    // What the file holds comes along where it can still be read.
    sqlite3* memory = nullptr;
    bool copied = false;
    if (sqlite3_open(":memory:", &memory) == SQLITE_OK) {
        if (sqlite3_backup* backup = sqlite3_backup_init(memory, "main", file, "main")) {
            // The -1 copies all pages in one step, tables included, so the copy needs no setup by
            // Open.
            copied = sqlite3_backup_step(backup, -1) == SQLITE_DONE;
            // The finish call stands first in the condition so that it runs even after a failed
            // copy: it releases the backup, which has to happen before either connection is
            // closed.
            copied = sqlite3_backup_finish(backup) == SQLITE_OK && copied;
        }
    }
    sqlite3_close(file);
    inMemory_ = true;
    if (copied) {
        db_ = memory;
    } else {
        sqlite3_close(memory);
        // Nothing could be copied: start with empty tables.
        Open("");
    }
    Tell(
        FormatTranslated("Error, cannot write the memory of what the watches converted, %s "
                         "(%s): what it holds is kept until the end of this run only",
                         path_, reason));
    return true;
}

template <typename Step>
auto ConversionMemory::Guarded(Step step) -> decltype(step()) {
    try {
        return step();
    } catch (const SqliteFailure& failure) {
        if (!MoveIntoMemory(failure.what())) throw;
    }
    return step();
}

bool ConversionMemory::Knows(const std::string& watch) {
    return Guarded([&] {
        Statement known(db_, "SELECT 1 FROM watches WHERE watch = ?");
        return known.Bind(1, watch).Step();
    });
}

// Not guarded itself: callers wrap it. The key is watch and path, so a new outcome replaces the
// earlier row of that file.
void ConversionMemory::Remember(const std::string& watch, const FileState& file, int outcome) {
    Statement insert(db_, "INSERT OR REPLACE INTO files VALUES (?, ?, ?, ?, ?)");
    insert.Bind(1, watch)
        .Bind(2, file.path)
        .Bind(3, file.size)
        .Bind(4, file.modifiedNs)
        .Bind(5, std::int64_t{outcome})
        .Step();
}

void ConversionMemory::RememberAsFound(const std::string& watch,
                                       const std::vector<FileState>& files) {
    Guarded([&] {
        // The watch and its files are stored together or not at all. A watch known without its
        // files would take everything it found at first for new.
        Transaction transaction(db_);
        Statement(db_, "INSERT OR IGNORE INTO watches VALUES (?)").Bind(1, watch).Step();
        for (const FileState& file : files) Remember(watch, file, kFound);
        transaction.Commit();
    });
}

bool ConversionMemory::IsDue(const std::string& watch, const FileState& file, bool arrived) {
    return Guarded([&] {
        Statement seen(db_,
                       "SELECT size, modified, converted FROM files WHERE watch = ? AND path = ?");
        if (!seen.Bind(1, watch).Bind(2, file.path).Step()) return true;
        const std::int64_t outcome = seen.Integer(2);
        if (outcome == kFailed) return true;
        // Any difference counts, an older time as well. Found with time 1000 and now 1001, a file
        // is due if it arrived but not if it was written to; once converted, it is due either way.
        const bool changed = seen.Integer(0) != file.size || seen.Integer(1) != file.modifiedNs;
        return changed && (arrived || outcome != kFound);
    });
}

void ConversionMemory::RememberConverted(const std::string& watch, const FileState& file) {
    Guarded([&] { Remember(watch, file, kConverted); });
}

void ConversionMemory::RememberFailed(const std::string& watch, const FileState& file) {
    Guarded([&] { Remember(watch, file, kFailed); });
}

void ConversionMemory::Forget(const std::string& watch, const std::string& path) {
    Guarded([&] {
        Statement(db_, "DELETE FROM files WHERE watch = ? AND path = ?")
            .Bind(1, watch)
            .Bind(2, path)
            .Step();
    });
}

// The paths must be sorted as std::string compares them, or the binary search misses some and
// forgets files that are still there. An empty list forgets all files of the watch, but the watch
// stays known.
void ConversionMemory::ForgetAllBut(const std::string& watch,
                                    const std::vector<std::string>& present) {
    Guarded([&] {
        std::vector<std::string> gone;
        {
            // Paths are collected first and deleted later, since deleting rows from a table that a
            // SELECT is still stepping through makes its further rows unpredictable.
            Statement all(db_, "SELECT path FROM files WHERE watch = ?");
            all.Bind(1, watch);
            while (all.Step()) {
                std::string path = all.Text(0);
                if (!std::binary_search(present.begin(), present.end(), path))
                    gone.push_back(std::move(path));
            }
        }
        if (gone.empty()) return;
        Transaction transaction(db_);
        for (const std::string& path : gone) {
            Statement(db_, "DELETE FROM files WHERE watch = ? AND path = ?")
                .Bind(1, watch)
                .Bind(2, path)
                .Step();
        }
        transaction.Commit();
    });
}

}  // namespace colvanta
