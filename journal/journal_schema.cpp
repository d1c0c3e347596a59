#include "journal/journal_schema.h"

#include <array>
#include <string>

#include "text/charset.h"

namespace veltrane {

namespace {

// Outcome codes of orders.outcome and listing codes of shop_updates.listing are the numbers of
// OrderOutcome and ShopListing (order_journal.h); they are stored, so they never change.
constexpr const char* kVersion1 = R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;
CREATE TABLE shops(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, last_listed INTEGER);
CREATE TABLE goods(id INTEGER PRIMARY KEY, text TEXT NOT NULL UNIQUE);
CREATE TABLE updates(
  id INTEGER PRIMARY KEY,
  time INTEGER NOT NULL,
  waiting INTEGER NOT NULL,
  hidden INTEGER NOT NULL,
  failed_shops INTEGER NOT NULL);
CREATE INDEX updates_by_time ON updates(time);
CREATE TABLE shop_updates(
  shop_id INTEGER NOT NULL,
  update_id INTEGER NOT NULL,
  waiting INTEGER NOT NULL,
  hidden INTEGER NOT NULL,
  listing INTEGER NOT NULL,
  PRIMARY KEY(shop_id, update_id)) WITHOUT ROWID;
CREATE TABLE orders(
  id INTEGER PRIMARY KEY,
  number TEXT NOT NULL UNIQUE,
  shop_id INTEGER NOT NULL,
  group_id TEXT NOT NULL DEFAULT '',
  goods_id INTEGER,
  variant TEXT NOT NULL DEFAULT '',
  order_time INTEGER,
  deadline INTEGER,
  first_seen INTEGER NOT NULL,
  seen_day INTEGER NOT NULL,
  last_seen INTEGER NOT NULL,
  left_at INTEGER,
  left_day INTEGER,
  outcome INTEGER NOT NULL DEFAULT 0,
  wait INTEGER);
CREATE INDEX orders_waiting ON orders(shop_id, number, deadline) WHERE left_at IS NULL;
CREATE INDEX orders_by_seen_day ON orders(seen_day, shop_id, goods_id);
CREATE INDEX orders_by_left_day ON orders(left_day, shop_id, goods_id, outcome);
CREATE INDEX orders_waits ON orders(left_day, shop_id, goods_id, wait, outcome)
  WHERE outcome = 1 AND wait IS NOT NULL;
)sql";

constexpr const char* kVersion2 = R"sql(
CREATE TABLE deliveries(
  robot TEXT NOT NULL,
  reason INTEGER NOT NULL,
  subject TEXT NOT NULL,
  queued_at INTEGER NOT NULL,
  delivered_at INTEGER,
  PRIMARY KEY(robot, reason, subject)) WITHOUT ROWID;
CREATE INDEX deliveries_pending ON deliveries(robot, queued_at) WHERE delivered_at IS NULL;
)sql";

// Orders remember whether an update has announced them (first stored with their record). The
// orders a version 2 file knows were announced by the rule of that time: they count as told.
constexpr const char* kVersion3 = R"sql(
ALTER TABLE orders ADD COLUMN announced_at INTEGER;
UPDATE orders SET announced_at = first_seen;
DROP INDEX orders_waiting;
CREATE INDEX orders_waiting ON orders(shop_id, number, deadline, announced_at)
  WHERE left_at IS NULL;
)sql";

constexpr std::array<const char*, kJournalVersion> kSteps{kVersion1, kVersion2, kVersion3};

// What a file at kJournalVersion holds: these tables and indexes (SQLite's own automatic
// indexes aside), and nothing that runs by itself (triggers) or stands for a query (views).
constexpr const char* kSchemaCheck =
    "SELECT count(*) = 13 AND sum(type IN ('trigger', 'view')) = 0 FROM sqlite_schema "
    "WHERE name NOT LIKE 'sqlite_autoindex_%' AND ("
    "  (type = 'table' AND name IN ('meta', 'shops', 'goods', 'updates', 'shop_updates', "
    "     'orders', 'deliveries')) OR "
    "  (type = 'index' AND name IN ('updates_by_time', 'orders_waiting', 'orders_by_seen_day', "
    "     'orders_by_left_day', 'orders_waits', 'deliveries_pending')) OR "
    "  type IN ('trigger', 'view'))";

// A value the file's header or table list gives.
JournalResult<std::int64_t> pragmaValue(SqlDatabase& db, const char* sql) {
    SqlStatement statement = db.prepare(sql);
    const std::int64_t value = statement.step() ? statement.integer(0) : 0;
    if (SqlStatus error = statement.finish()) {
        return fileReadingFailureOf(*error);
    }
    return value;
}

// One step under the write lock. The version is read again there: another process may have
// taken the file further while this one waited for the lock. Gives the version reached.
JournalResult<int> runNextStep(SqlDatabase& db) {
    SqlTransaction transaction(db);
    if (SqlStatus error = transaction.begin()) {
        return journalFailureOf(*error);
    }
    const JournalResult<int> version = journalVersion(db);
    if (!version || version.value() >= kJournalVersion) {
        return version;
    }
    const int from = version.value();
    SqlStatus error = db.exec(kSteps[static_cast<std::size_t>(from)]);
    if (error && error->primaryCode() == SQLITE_ERROR) {
        // The step's tables clash with what the file holds: not the version it says it is.
        return JournalFailure{JournalFailureKind::kCorrupt, utf8ToGbk(error->message)};
    }
    if (!error) {
        // Neither value can come from outside: both are numbers of this program.
        const std::string stamp =
            "PRAGMA user_version = " + std::to_string(from + 1) +
            "; PRAGMA application_id = " + std::to_string(kJournalApplicationId) + ";";
        error = db.exec(stamp.c_str());
    }
    if (!error) {
        error = transaction.commit();
    }
    if (error) {
        return journalFailureOf(*error);
    }
    return from + 1;
}

}  // namespace

JournalResult<int> journalVersion(SqlDatabase& db) {
    const JournalResult<std::int64_t> version = pragmaValue(db, "PRAGMA user_version");
    if (!version) {
        return version.failure();
    }
    const JournalResult<std::int64_t> application = pragmaValue(db, "PRAGMA application_id");
    if (!application) {
        return application.failure();
    }
    if (application.value() != kJournalApplicationId) {
        const JournalResult<std::int64_t> tables =
            pragmaValue(db, "SELECT count(*) FROM sqlite_schema");
        if (!tables) {
            return tables.failure();
        }
        if (application.value() != 0 || tables.value() != 0 || version.value() != 0) {
            return JournalFailure{JournalFailureKind::kCorrupt, "不是订单历史文件"};
        }
    }
    if (version.value() < 0) {
        return JournalFailure{JournalFailureKind::kCorrupt,
                              "版本 " + std::to_string(version.value())};
    }
    if (version.value() > kJournalVersion) {
        return JournalFailure{JournalFailureKind::kTooNew,
                              "版本 " + std::to_string(version.value())};
    }
    return static_cast<int>(version.value());
}

JournalStatus migrateJournal(SqlDatabase& db) {
    JournalResult<int> version = journalVersion(db);
    while (version && version.value() < kJournalVersion) {
        version = runNextStep(db);
    }
    if (!version) {
        return version.failure();
    }
    return checkJournalSchema(db);
}

JournalStatus checkJournalSchema(SqlDatabase& db) {
    const JournalResult<std::int64_t> whole = pragmaValue(db, kSchemaCheck);
    if (!whole) {
        return whole.failure();
    }
    if (whole.value() != 1) {
        return JournalFailure{JournalFailureKind::kCorrupt, "表结构不完整"};
    }
    return std::nullopt;
}

}  // namespace veltrane
