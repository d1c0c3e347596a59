// A thin owner of SQLite's C API for the journal: a connection and its prepared statements,
// closed and finalized by their destructors, every sqlite3_* result checked and kept as a
// value (SqlError), never thrown.
//
// Errors are sticky on a statement: a failed prepare or bind is remembered and given back by
// the next step()/finish(), so a call site binds, steps and asks finish() once:
//
//     SqlStatement& select = db.cached(kSelectSql);
//     select.bind(1, shopId);
//     while (select.step()) { ... select.integer(0) ... }
//     if (SqlStatus error = select.finish()) return *error;
//
// Statements handed out by cached() are prepared once per connection (SQLITE_PREPARE_PERSISTENT)
// and reset, with their bindings cleared, every time they are handed out again; the SQL text
// must outlive the connection (a literal or a static string) because its address is the key.
// A connection is used by one thread at a time (it is opened without SQLite's own mutex);
// other threads and processes open their own and meet in the file's locks.
//
// Waiting: a connection asked to write while another one holds the write lock waits up to the
// busy timeout (retrying every few milliseconds, calling `onWait` before each retry), then
// fails with SQLITE_BUSY; so it does at once when the process's waits are stopped
// (core/wait_stop.h).
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace veltrane {

struct SqlError {
    int code = SQLITE_ERROR;  // extended result code
    std::string message;      // SQLite's text (UTF-8, English)

    int primaryCode() const { return code & 0xFF; }
};

// Nothing on success.
using SqlStatus = std::optional<SqlError>;

class SqlStatement {
  public:
    SqlStatement() = default;
    SqlStatement(sqlite3_stmt* statement, sqlite3* db);
    explicit SqlStatement(SqlError prepareError);

    // 1-based parameters. Texts are copied; an empty optional binds NULL.
    SqlStatement& bind(int index, std::int64_t value);
    SqlStatement& bind(int index, std::string_view text);
    SqlStatement& bind(int index, const std::optional<std::int64_t>& value);
    SqlStatement& bindNull(int index);

    // True when a row is ready; false at the end or on an error (kept for finish()).
    bool step();
    // The first error since the statement was handed out, if any; resets the statement so
    // that it releases its read lock.
    SqlStatus finish();
    // Steps to the end, then finish().
    SqlStatus run();

    // Columns of the current row, 0-based.
    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;  // UTF-8 as stored
    bool isNull(int column) const;

    // Back to the start with no bindings and no error (cached() does this).
    void restart();

  private:
    void fail(int code);

    struct Finalize {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    std::unique_ptr<sqlite3_stmt, Finalize> statement_;
    sqlite3* db_ = nullptr;
    SqlStatus error_;
    SqlStatus prepareError_;
};

class SqlDatabase {
  public:
    SqlDatabase() = default;
    SqlDatabase(const SqlDatabase&) = delete;  // SQLite holds the busy handler's address
    SqlDatabase& operator=(const SqlDatabase&) = delete;
    ~SqlDatabase();

    // Opens (flags as sqlite3_open_v2, SQLITE_OPEN_NOMUTEX added) the file at a UTF-8 path,
    // with extended result codes and SQLite's defensive mode on. A connection that fails to
    // open is closed again.
    SqlStatus open(const std::string& utf8Path, int flags);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    SqlStatus setBusyTimeout(std::chrono::milliseconds timeout, std::function<void()> onWait);

    // One or more statements without results (schema scripts, pragmas, transactions).
    SqlStatus exec(const char* sql);
    // A kept statement (see above).
    SqlStatement& cached(const char* sql);
    // A statement for one use.
    SqlStatement prepare(const char* sql);

    std::int64_t lastInsertId() const;
    int changes() const;
    bool inTransaction() const;
    // Drops every kept statement (before the file is closed or moved aside).
    void forgetStatements();

    SqlError lastError(int code) const;
    sqlite3* handle() const { return db_; }

  private:
    static int onBusy(void* self, int attempt);

    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, SqlStatement> statements_;
    std::chrono::milliseconds busyTimeout_{0};
    std::function<void()> onWait_;
    std::chrono::steady_clock::time_point waitStart_;
};

// BEGIN IMMEDIATE ... COMMIT; rolled back by the destructor unless committed. Beginning waits
// for the write lock (the busy timeout), so a transaction never has to upgrade a read lock.
// beginRead() starts a read transaction instead: every read in it sees one snapshot, and the
// destructor ends it.
class SqlTransaction {
  public:
    explicit SqlTransaction(SqlDatabase& db) : db_(db) {}
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;
    ~SqlTransaction();

    SqlStatus begin();
    SqlStatus beginRead();
    SqlStatus commit();

  private:
    SqlDatabase& db_;
    bool open_ = false;
};

}  // namespace veltrane
