/*
 * Opens the order journal over one SQLite connection, either as a writer, which creates the file,
 * switches it to WAL and migrates it, or as a reader, which takes an existing file as it is. A
 * writer that finds the file corrupt moves it aside and starts a new one: at open, and again when
 * recording an update reports corruption, then it hands back a notice. Each update is one
 * transaction that first prunes old rows at most once per China-time day and then writes the
 * update. Order lookups, explicit pruning and the integrity check use the same connection.
 */
#include "journal/order_journal.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <utility>

#include "journal/journal_file.h"
#include "journal/journal_schema.h"
#include "journal/update_recorder.h"
#include "text/charset.h"

namespace veltrane {

namespace {

// SQLite's settings for the connection: WAL, so that readers never wait for the writer and
// a killed writer leaves the last committed state; NORMAL sync, safe against a killed
// process in WAL mode; the WAL cut back after checkpoints.
constexpr const char* kConnectionSettings =
    "PRAGMA synchronous = NORMAL; PRAGMA journal_size_limit = 8388608;";

constexpr const char* kDefensive = "PRAGMA trusted_schema = OFF;";

constexpr const char* kLastPruneDay = "SELECT value FROM meta WHERE key = 'last_prune_day'";
// meta's key is its primary key, so this keeps a single last_prune_day row.
constexpr const char* kSetPruneDay =
    "INSERT OR REPLACE INTO meta(key, value) VALUES('last_prune_day', ?1)";
// Compares day numbers (chinaDay values), so whole days of left orders go at once.
constexpr const char* kPruneLeft = "DELETE FROM orders WHERE left_day < ?1";
// Orders never seen to leave go once their deadline, or their first sighting when no deadline is
// known, is before the cutoff.
constexpr const char* kPruneStale =
    "DELETE FROM orders WHERE left_at IS NULL AND COALESCE(deadline, first_seen) < ?1";
// The first update at or after the cutoff; when none is that recent, one past the highest id so
// every update goes; on an empty table that is 1 and deletes nothing.
constexpr const char* kFirstKeptUpdate =
    "SELECT COALESCE((SELECT MIN(id) FROM updates WHERE time >= ?1), "
    "(SELECT COALESCE(MAX(id), 0) + 1 FROM updates))";
constexpr const char* kPruneShopUpdates =
    "DELETE FROM shop_updates WHERE shop_id IN (SELECT id FROM shops) AND update_id < ?1";
constexpr const char* kPruneUpdates = "DELETE FROM updates WHERE id < ?1";
constexpr const char* kPruneDeliveries = "DELETE FROM deliveries WHERE queued_at < ?1";
// For an order still waiting, last_seen is raised to its shop's last complete listing when that is
// later, e.g. last_seen 100 and last_listed 160 give 160; an order that left keeps its own.
constexpr const char* kSelectOrder =
    "SELECT o.number, s.name, o.group_id, COALESCE(g.text, ''), o.variant, o.order_time, "
    "o.deadline, o.first_seen, "
    "CASE WHEN o.left_at IS NULL THEN MAX(o.last_seen, COALESCE(s.last_listed, 0)) "
    "ELSE o.last_seen END, o.left_at, o.outcome "
    "FROM orders o JOIN shops s ON s.id = o.shop_id LEFT JOIN goods g ON g.id = o.goods_id "
    "WHERE o.number = ?1";

// Keeps a NULL column as nullopt instead of reading it as 0.
std::optional<std::int64_t> optionalInteger(const SqlStatement& row, int column) {
    if (row.isNull(column)) {
        return std::nullopt;
    }
    return row.integer(column);
}

SqlStatus useWal(SqlDatabase& db) {
    SqlStatement wal = db.prepare("PRAGMA journal_mode = WAL");
    const bool isWal = wal.step() && wal.text(0) == "wal";
    SqlStatus status = wal.finish();
    if (!status && !isWal) {
        // SQLITE_CANTOPEN maps to kCannotOpen, not kCorrupt, so such a file is never moved aside.
        status = SqlError{SQLITE_CANTOPEN, "WAL mode is not available"};
    }
    return status;
}

std::string movedAsideNotice(const std::string& asideName) {
    return "订单历史已损坏,已另存为 " + asideName + ",并开始新的订单历史";
}

}  // namespace

Journal::Journal(std::string path, JournalOptions options)
    : path_(std::move(path)), options_(std::move(options)), db_(std::make_unique<SqlDatabase>()) {}

Journal::~Journal() = default;

JournalResult<OpenedJournal> Journal::open(const std::string& gbkPath, JournalOptions options) {
    std::unique_ptr<Journal> journal(new Journal(gbkPath, std::move(options)));
    std::optional<std::string> notice;
    if (JournalStatus failure = journal->openOrReplace(notice)) {
        return *failure;
    }
    return OpenedJournal{std::move(journal), std::move(notice)};
}

JournalStatus Journal::connect() {
    // Closing first lets connect run again on the same object after replaceDamaged moved the file.
    db_->close();
    std::error_code error;
    const std::filesystem::path file = gbkToPath(path_);
    if (!options_.create) {
        // A reader: a missing or empty file (nothing recorded yet) is missing, and is left so.
        const bool exists = std::filesystem::exists(file, error);
        // A zero-length file counts as missing too, since that is what preparePrivateFile leaves
        // before a writer lays out any tables.
        if (!exists || std::filesystem::file_size(file, error) == 0) {
            return JournalFailure{JournalFailureKind::kMissing, path_};
        }
    } else if (!preparePrivateFile(path_)) {
        // errno still holds the reason open failed inside preparePrivateFile.
        return JournalFailure{JournalFailureKind::kCannotOpen, utf8ToGbk(std::strerror(errno))};
    }
    SqlStatus status =
        db_->open(file.string(), options_.create ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
    if (!status) {
        status = db_->setBusyTimeout(options_.busyTimeout, options_.onWait);
    }
    if (!status) {
        // The file is data, never code: no SQL functions from the schema, no writes to it.
        status = db_->exec(kDefensive);
    }
    // With a page limit, writes past it fail with SQLITE_FULL, which maps to kFull.
    if (!status && options_.maxPages) {
        const std::string limit = "PRAGMA max_page_count = " + std::to_string(*options_.maxPages);
        SqlStatement pragma = db_->prepare(limit.c_str());
        status = pragma.run();
    }
    if (status) {
        db_->close();
        // SQLITE_ERROR from these first statements counts as damage, so a writer may go on to move
        // the file aside.
        return fileReadingFailureOf(*status);
    }
    // Any failure closes the connection, so later record calls see isOpen false and fail with
    // kCannotOpen.
    JournalStatus failure = options_.create ? prepareForWriting() : checkForReading();
    if (failure) {
        db_->close();
    }
    return failure;
}

JournalStatus Journal::prepareForWriting() {
    // Nothing is changed in a file that is not a journal of a known version.
    JournalResult<int> version = journalVersion(*db_);
    // WAL and the settings are applied only after the version check passed; a version failure is
    // returned as it is.
    if (version) {
        SqlStatus status = useWal(*db_);
        if (!status) {
            status = db_->exec(kConnectionSettings);
        }
        if (status) {
            version = fileReadingFailureOf(*status);
        }
    }
    return version ? migrateJournal(*db_) : version.failure();
}

JournalStatus Journal::checkForReading() {
    // Read as it is: an older version's tables answer the readers' queries as well; a file
    // without any is missing (only the writer lays them out).
    const JournalResult<int> version = journalVersion(*db_);
    if (!version) {
        return version.failure();
    }
    if (version.value() == 0) {
        // Nothing laid out yet is missing; tables under version 0 are not a journal's.
        SqlStatement tables = db_->prepare("SELECT count(*) FROM sqlite_schema");
        const bool empty = tables.step() && tables.integer(0) == 0;
        if (SqlStatus error = tables.finish()) {
            return fileReadingFailureOf(*error);
        }
        return empty ? JournalFailure{JournalFailureKind::kMissing, path_}
                     : JournalFailure{JournalFailureKind::kCorrupt, "版本 0"};
    }
    // Only a file at the current version is checked for completeness; an older version is read as
    // it stands.
    return version.value() == kJournalVersion ? checkJournalSchema(*db_) : std::nullopt;
}

JournalStatus Journal::openOrReplace(std::optional<std::string>& notice) {
    JournalStatus failure = connect();
    // Only a writer replaces a corrupt file; a reader reports kCorrupt and leaves the file.
    if (failure && failure->kind == JournalFailureKind::kCorrupt && options_.create) {
        return replaceDamaged(static_cast<std::int64_t>(std::time(nullptr)), notice);
    }
    return failure;
}

JournalStatus Journal::replaceDamaged(std::int64_t now, std::optional<std::string>& notice) {
    db_->close();
    const std::optional<std::string> aside = moveAsideDamaged(path_, now);
    if (!aside) {
        // If the file cannot be renamed, the journal stays without a connection.
        return JournalFailure{JournalFailureKind::kCorrupt, "无法另存损坏的文件"};
    }
    notice = movedAsideNotice(*aside);
    JournalStatus failure = connect();
    if (failure) {
        // The notice goes in front of the new failure so the caller still learns the old file was
        // put aside.
        failure->detail = *notice + "; " + failure->detail;
    }
    return failure;
}

JournalResult<RecordedUpdate> Journal::recordUpdate(const JournalUpdate& update) {
    JournalResult<RecordedUpdate> recorded = recordOnce(update);
    // A retry happens only for a writer and only on kCorrupt; success and every other failure pass
    // straight through.
    if (recorded || recorded.failure().kind != JournalFailureKind::kCorrupt || !options_.create) {
        return recorded;
    }
    std::optional<std::string> notice;
    // The update's own time names the side file.
    if (JournalStatus failure = replaceDamaged(update.time, notice)) {
        return *failure;
    }
    // The same update is written again into the new file.
    recorded = recordOnce(update);
    if (!recorded) {
        JournalFailure failure = recorded.failure();
        failure.detail = *notice + "; " + failure.detail;
        return failure;
    }
    recorded->notice = std::move(notice);
    return recorded;
}

JournalResult<RecordedUpdate> Journal::recordLeaving(const JournalUpdate& update) {
    // Unlike recordUpdate, nothing is pruned here and a corrupt file is not replaced; only the
    // dropped orders are written.
    if (!db_->isOpen()) {
        return JournalFailure{JournalFailureKind::kCannotOpen, path_};
    }
    SqlTransaction transaction(*db_);
    RecordedUpdate recorded;
    JournalStatus failure = journalStatusOf(transaction.begin());
    if (!failure) {
        failure = writeDropped(*db_, update, recorded.newNumbers);
    }
    if (!failure) {
        failure = journalStatusOf(transaction.commit());
    }
    if (failure) {
        return *failure;
    }
    return recorded;
}

JournalResult<RecordedUpdate> Journal::recordOnce(const JournalUpdate& update) {
    if (!db_->isOpen()) {
        return JournalFailure{JournalFailureKind::kCannotOpen, path_};
    }
    SqlTransaction transaction(*db_);
    if (JournalStatus failure = journalStatusOf(transaction.begin())) {
        return *failure;
    }
    // Pruning shares the update's transaction, so nothing is committed unless both pruning and
    // writing succeed.
    if (JournalStatus failure = pruneIfNewDay(update)) {
        return *failure;
    }
    RecordedUpdate recorded;
    if (JournalStatus failure = writeUpdate(*db_, update, recorded.newNumbers)) {
        return *failure;
    }
    if (JournalStatus failure = journalStatusOf(transaction.commit())) {
        return *failure;
    }
    return recorded;
}

JournalStatus Journal::pruneIfNewDay(const JournalUpdate& update) {
    const std::int64_t day = chinaDay(update.time);
    SqlStatement& last = db_->cached(kLastPruneDay);
    // A missing row or a NULL value means no prune has been stored yet, so pruning runs.
    const bool pruned = last.step() && !last.isNull(0) && last.integer(0) == day;
    if (JournalStatus failure = journalStatusOf(last.finish())) {
        return failure;
    }
    if (pruned) {
        return std::nullopt;
    }
    // keepDays of 0 or below keeps everything, but the day is still stored, so the check passes
    // for the rest of that day.
    if (update.keepDays > 0) {
        if (JournalStatus failure = prune(update.keepDays, update.time)) {
            return failure;
        }
    }
    SqlStatement& set = db_->cached(kSetPruneDay);
    set.bind(1, day);
    return journalStatusOf(set.run());
}

JournalStatus Journal::prune(int days, std::int64_t now) {
    // E.g. keeping 30 days on day N cuts at day N-30: orders that left on day N-30 or later stay.
    const std::int64_t cutoffDay = chinaDay(now) - days;
    const std::int64_t cutoff = chinaDayStart(cutoffDay);
    const auto run = [this](const char* sql, std::int64_t value) {
        SqlStatement& statement = db_->cached(sql);
        statement.bind(1, value);
        return journalStatusOf(statement.run());
    };
    JournalStatus failure = run(kPruneLeft, cutoffDay);
    for (const char* sql : {kPruneStale, kPruneDeliveries}) {
        // Each statement runs only while no earlier one failed; the first failure is the one
        // returned.
        failure = failure ? failure : run(sql, cutoff);
    }
    if (failure) {
        return failure;
    }
    SqlStatement& first = db_->cached(kFirstKeptUpdate);
    first.bind(1, cutoff);
    // Updates are pruned by id, not by time: every id below the first kept update goes, shop rows
    // first.
    const std::int64_t firstKept = first.step() ? first.integer(0) : 0;
    failure = journalStatusOf(first.finish());
    for (const char* sql : {kPruneShopUpdates, kPruneUpdates}) {
        failure = failure ? failure : run(sql, firstKept);
    }
    return failure;
}

JournalStatus Journal::pruneOlderThan(int days, std::int64_t now) {
    SqlTransaction transaction(*db_);
    JournalStatus failure = journalStatusOf(transaction.begin());
    if (!failure) {
        failure = prune(days, now);
    }
    return failure ? failure : journalStatusOf(transaction.commit());
}

JournalResult<std::optional<JournalOrderState>> Journal::order(const std::string& number) {
    SqlStatement& select = db_->cached(kSelectOrder);
    // Numbers are stored as UTF-8, so the GBK number is converted before the lookup.
    select.bind(1, gbkToUtf8(number));
    std::optional<JournalOrderState> state;
    // number is UNIQUE, so at most one row comes back.
    if (select.step()) {
        state = JournalOrderState{utf8ToGbk(select.text(0)),
                                  utf8ToGbk(select.text(1)),
                                  utf8ToGbk(select.text(2)),
                                  utf8ToGbk(select.text(3)),
                                  utf8ToGbk(select.text(4)),
                                  optionalInteger(select, 5),
                                  optionalInteger(select, 6),
                                  select.integer(7),
                                  select.integer(8),
                                  optionalInteger(select, 9),
                                  static_cast<OrderOutcome>(select.integer(10))};
    }
    if (JournalStatus failure = journalStatusOf(select.finish())) {
        return *failure;
    }
    return state;
}

JournalStatus Journal::checkIntegrity() {
    SqlStatement check = db_->prepare("PRAGMA integrity_check");
    std::string problems;
    // integrity_check gives a single "ok" row or one row per problem; problem lines are joined
    // with "; ".
    while (check.step()) {
        const std::string line = check.text(0);
        if (line != "ok") {
            problems += (problems.empty() ? "" : "; ") + line;
        }
    }
    if (JournalStatus failure = journalStatusOf(check.finish())) {
        return failure;
    }
    if (!problems.empty()) {
        return JournalFailure{JournalFailureKind::kCorrupt, utf8ToGbk(problems)};
    }
    return std::nullopt;
}

}  // namespace veltrane
