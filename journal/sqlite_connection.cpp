/*
 * Wraps SQLite's C API so that no call throws. A statement keeps the first error it meets, and
 * callers check it once at finish(). The connection caches persistent statements by the address of
 * their SQL text and resets them each time they are handed out again. A busy handler retries with
 * growing sleeps until the connection's timeout. The transaction guard rolls back unless commit()
 * succeeded. The cached statements are finalized before the handle closes.
 */
#include "journal/sqlite_connection.h"

#include <algorithm>
#include <array>
#include <thread>
#include <utility>

#include "core/wait_stop.h"

namespace veltrane {

SqlStatement::SqlStatement(sqlite3_stmt* statement, sqlite3* db) : statement_(statement), db_(db) {}

// A statement without a handle keeps its prepare error in prepareError_. Each time cached() hands
// it out again, restart() brings that error back, so every use reports the failed prepare.
SqlStatement::SqlStatement(SqlError prepareError) : prepareError_(std::move(prepareError)) {
    error_ = prepareError_;
}

// Only the first failure is kept, so a later one cannot hide the cause. Without a connection, the
// error text is SQLite's generic text for the code.
void SqlStatement::fail(int code) {
    if (!error_) {
        error_ = SqlError{code, db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code)};
    }
}

SqlStatement& SqlStatement::bind(int index, std::int64_t value) {
    if (statement_) {
        if (const int rc = sqlite3_bind_int64(statement_.get(), index, value); rc != SQLITE_OK) {
            fail(rc);
        }
    }
    return *this;
}

SqlStatement& SqlStatement::bind(int index, std::string_view text) {
    if (statement_) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string_view may go away
        // once bind returns.
        const int rc = sqlite3_bind_text64(statement_.get(), index, text.data(), text.size(),
                                           SQLITE_TRANSIENT, SQLITE_UTF8);
        if (rc != SQLITE_OK) {
            fail(rc);
        }
    }
    return *this;
}

SqlStatement& SqlStatement::bind(int index, const std::optional<std::int64_t>& value) {
    return value ? bind(index, *value) : bindNull(index);
}

SqlStatement& SqlStatement::bindNull(int index) {
    if (statement_) {
        if (const int rc = sqlite3_bind_null(statement_.get(), index); rc != SQLITE_OK) {
            fail(rc);
        }
    }
    return *this;
}

// Once any error is kept, step runs nothing, so a statement whose bind failed never executes with
// a parameter missing.
bool SqlStatement::step() {
    if (error_ || !statement_) {
        if (!statement_) {
            fail(SQLITE_MISUSE);
        }
        return false;
    }
    const int rc = sqlite3_step(statement_.get());
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc != SQLITE_DONE) {
        fail(rc);
    }
    return false;
}

SqlStatus SqlStatement::finish() {
    if (statement_) {
        // sqlite3_reset repeats the error of the last step, which step() has already kept.
        if (const int rc = sqlite3_reset(statement_.get()); rc != SQLITE_OK) {
            fail(rc);
        }
    }
    return error_;
}

SqlStatus SqlStatement::run() {
    while (step()) {
    }
    return finish();
}

std::int64_t SqlStatement::integer(int column) const {
    return sqlite3_column_int64(statement_.get(), column);
}

double SqlStatement::real(int column) const {
    return sqlite3_column_double(statement_.get(), column);
}

// The text is fetched before the byte count, so the size is that of the UTF-8 form. A NULL column
// gives an empty string.
std::string SqlStatement::text(int column) const {
    const auto* bytes = sqlite3_column_text(statement_.get(), column);
    const int size = sqlite3_column_bytes(statement_.get(), column);
    return bytes == nullptr
               ? std::string()
               : std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

bool SqlStatement::isNull(int column) const {
    return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

void SqlStatement::restart() {
    // The error goes back to the prepare error, not to nothing, so a statement that failed to
    // prepare stays failed across reuses.
    error_ = prepareError_;
    if (statement_) {
        sqlite3_reset(statement_.get());  // its result is the last step's, already reported
        sqlite3_clear_bindings(statement_.get());  // always SQLITE_OK
    }
}

SqlDatabase::~SqlDatabase() {
    close();
}

SqlStatus SqlDatabase::open(const std::string& utf8Path, int flags) {
    close();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(utf8Path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        SqlError error{rc, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
        if (db != nullptr) {
            // Extended result codes are not switched on yet at this point, so the extended code is
            // read from the handle when one exists.
            error.code = sqlite3_extended_errcode(db);
        }
        sqlite3_close_v2(db);
        return error;
    }
    db_ = db;
    int defensive = 0;
    int setting = sqlite3_extended_result_codes(db_, 1);
    if (setting == SQLITE_OK) {
        // Nothing that reads the file can change how SQLite reads it (writable_schema...).
        setting = sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, &defensive);
    }
    // If either setting fails, the half-configured connection is closed, so open() leaves either a
    // fully set-up connection or none.
    if (setting != SQLITE_OK) {
        SqlError error = lastError(setting);
        close();
        return error;
    }
    return std::nullopt;
}

void SqlDatabase::close() {
    statements_.clear();  // finalized before the connection goes
    if (db_ != nullptr) {
        // With every statement finalized, close_v2 releases the file now; it cannot fail.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

SqlStatus SqlDatabase::setBusyTimeout(std::chrono::milliseconds timeout,
                                      std::function<void()> onWait) {
    busyTimeout_ = timeout;
    onWait_ = std::move(onWait);
    if (db_ == nullptr) {
        return SqlError{SQLITE_MISUSE, "no open connection"};
    }
    if (const int rc = sqlite3_busy_handler(db_, &SqlDatabase::onBusy, this); rc != SQLITE_OK) {
        return lastError(rc);
    }
    return std::nullopt;
}

int SqlDatabase::onBusy(void* self, int attempt) {
    auto& db = *static_cast<SqlDatabase*>(self);
    const auto now = std::chrono::steady_clock::now();
    // Attempt 0 starts a new wait, so each blocked statement gets the full timeout from its own
    // start.
    if (attempt == 0) {
        db.waitStart_ = now;
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - db.waitStart_);
    if (waited >= db.busyTimeout_ || otherProcessWaitStop().stop_requested()) {
        return 0;  // give up: the statement fails with SQLITE_BUSY
    }
    if (db.onWait_) {
        db.onWait_();
    }
    // Short waits first, as SQLite's own handler does, so a brief lock costs little.
    constexpr std::array<int, 8> kDelaysMs{1, 2, 5, 10, 15, 20, 25, 50};
    // Attempts 0 to 7 sleep 1, 2, 5, 10, 15, 20, 25 and 50 ms; every later attempt sleeps 50 ms.
    // The sleep is capped at the time left: with a 5000 ms timeout and 4990 ms waited, it sleeps
    // 10 ms, not 50.
    const int delay = kDelaysMs[std::min<std::size_t>(attempt, kDelaysMs.size() - 1)];
    std::this_thread::sleep_for(
        std::min(std::chrono::milliseconds(delay), db.busyTimeout_ - waited));
    return 1;
}

SqlStatus SqlDatabase::exec(const char* sql) {
    if (db_ == nullptr) {
        return SqlError{SQLITE_MISUSE, "no open connection"};
    }
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK) {
        return std::nullopt;
    }
    // The extended code is read from the handle because extended codes are on. The message from
    // sqlite3_exec is preferred and then freed.
    SqlError error{sqlite3_extended_errcode(db_),
                   message != nullptr ? message : sqlite3_errstr(rc)};
    sqlite3_free(message);
    return error;
}

SqlStatement SqlDatabase::prepare(const char* sql) {
    if (db_ == nullptr) {
        return SqlStatement(SqlError{SQLITE_MISUSE, "no open connection"});
    }
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        return SqlStatement(lastError(rc));
    }
    return SqlStatement(statement, db_);
}

// The key is the pointer, not the text, so the same SQL at two addresses gives two cached
// statements. A newly prepared statement needs no restart.
SqlStatement& SqlDatabase::cached(const char* sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
        it = statements_.emplace(sql, prepare(sql)).first;
    } else {
        it->second.restart();
    }
    return it->second;
}

std::int64_t SqlDatabase::lastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}

int SqlDatabase::changes() const {
    return sqlite3_changes(db_);
}

bool SqlDatabase::inTransaction() const {
    return db_ != nullptr && sqlite3_get_autocommit(db_) == 0;
}

void SqlDatabase::forgetStatements() {
    statements_.clear();
}

SqlError SqlDatabase::lastError(int code) const {
    if (db_ == nullptr) {
        return SqlError{code, sqlite3_errstr(code)};
    }
    return SqlError{sqlite3_extended_errcode(db_), sqlite3_errmsg(db_)};
}

SqlTransaction::~SqlTransaction() {
    // open_ is false after a failed begin or a successful commit, so only a live transaction is
    // rolled back. inTransaction() skips the rollback when SQLite has already ended the
    // transaction itself.
    if (open_ && db_.inTransaction()) {
        // A failed rollback leaves nothing to do here: SQLite rolls back by itself when the
        // connection closes, and the next BEGIN reports a transaction still open.
        db_.exec("ROLLBACK");
    }
}

SqlStatus SqlTransaction::begin() {
    // IMMEDIATE takes the write lock at BEGIN, so the busy handler's wait happens here rather than
    // partway through the writes.
    SqlStatus error = db_.exec("BEGIN IMMEDIATE");
    open_ = !error;
    return error;
}

SqlStatus SqlTransaction::beginRead() {
    SqlStatus error = db_.exec("BEGIN DEFERRED");
    open_ = !error;
    return error;
}

SqlStatus SqlTransaction::commit() {
    // A failed COMMIT leaves open_ true, so the destructor rolls back and the file stays as it was
    // before begin().
    SqlStatus error = db_.exec("COMMIT");
    if (!error) {
        open_ = false;
    }
    return error;
}

}  // namespace veltrane
