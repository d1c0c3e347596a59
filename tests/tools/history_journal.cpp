/*
 * Reads the order journal directly with SQLite and can hold its write lock. readJournal checks
 * integrity, detects whether the orders table has an announced_at column, and reads each row keyed
 * by number. JournalWriteLock begins an immediate transaction when built and rolls it back when
 * destroyed.
 */
#include "history_journal.h"

#include "tests/journal/raw_sqlite.h"
#include "text/charset.h"

namespace veltrane::testing {

namespace {

// A NULL column stays empty; text is parsed with stoll.
std::optional<std::int64_t> number(const std::optional<std::string>& text) {
    return text ? std::optional<std::int64_t>(std::stoll(*text)) : std::nullopt;
}

}  // namespace

std::optional<JournalView> readJournal(const std::filesystem::path& path) {
    if (!std::filesystem::exists(path)) {
        return std::nullopt;
    }
    // The path is converted to GBK before the connection opens it.
    RawSqlite db(utf8ToGbk(path.string()));
    JournalView view;
    view.integrity = db.text("PRAGMA integrity_check");
    view.hasAnnouncedAt =
        db.integer(
            "SELECT count(*) FROM pragma_table_info('orders') WHERE name = 'announced_at'") == 1;
    // Selecting NULL when the column is absent keeps every row six columns wide, and announcedAt
    // then stays empty.
    const std::string announced = view.hasAnnouncedAt ? "announced_at" : "NULL";
    for (const auto& row : db.rows("SELECT number, deadline, last_seen, left_at, outcome, " +
                                   announced + " FROM orders")) {
        // A NULL number becomes the "" key; a NULL last_seen or outcome becomes 0.
        view.orders[row[0].value_or("")] =
            JournalOrderRow{number(row[1]), number(row[2]).value_or(0), number(row[3]),
                            static_cast<int>(number(row[4]).value_or(0)), number(row[5])};
    }
    return view;
}

JournalWriteLock::JournalWriteLock(const std::filesystem::path& path)
    : db_(std::make_unique<RawSqlite>(utf8ToGbk(path.string()))) {
    db_->exec("BEGIN IMMEDIATE;");
}

JournalWriteLock::~JournalWriteLock() {
    db_->exec("ROLLBACK;");
}

}  // namespace veltrane::testing
