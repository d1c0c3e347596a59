#include "journal/journal_deliveries.h"

#include "journal/sqlite_connection.h"
#include "text/charset.h"

namespace veltrane {

namespace {

constexpr const char* kQueue =
    "INSERT OR IGNORE INTO deliveries(robot, reason, subject, queued_at) VALUES(?1, ?2, ?3, ?4)";
constexpr const char* kMark =
    "UPDATE deliveries SET delivered_at = ?4 "
    "WHERE robot = ?1 AND reason = ?2 AND subject = ?3 AND delivered_at IS NULL";
constexpr const char* kPending =
    "SELECT reason, subject, queued_at FROM deliveries "
    "WHERE robot = ?1 AND delivered_at IS NULL ORDER BY queued_at, reason, subject";
constexpr const char* kWasDelivered =
    "SELECT 1 FROM deliveries "
    "WHERE robot = ?1 AND reason = ?2 AND subject = ?3 AND delivered_at IS NOT NULL";
constexpr const char* kForget = "DELETE FROM deliveries WHERE reason = ?1 AND subject = ?2";

SqlStatus runFor(SqlDatabase& db, const char* sql, const Delivery& delivery, std::int64_t time) {
    SqlStatement& statement = db.cached(sql);
    statement.bind(1, gbkToUtf8(delivery.robot))
        .bind(2, static_cast<std::int64_t>(delivery.reason))
        .bind(3, gbkToUtf8(delivery.subject))
        .bind(4, time);
    return statement.run();
}

// Every delivery through the statements, in one transaction.
JournalStatus writeAll(Journal& journal, const std::vector<Delivery>& deliveries,
                       std::optional<std::int64_t> deliveredAt) {
    SqlDatabase& db = journal.database();
    SqlTransaction transaction(db);
    SqlStatus error = transaction.begin();
    for (const Delivery& delivery : deliveries) {
        if (!error) {
            error = runFor(db, kQueue, delivery, delivery.queuedAt);
        }
        if (!error && deliveredAt) {
            error = runFor(db, kMark, delivery, *deliveredAt);
        }
    }
    if (!error) {
        error = transaction.commit();
    }
    return journalStatusOf(error);
}

}  // namespace

JournalStatus queueDeliveries(Journal& journal, const std::vector<Delivery>& deliveries) {
    return writeAll(journal, deliveries, std::nullopt);
}

JournalStatus markDelivered(Journal& journal, const std::vector<Delivery>& deliveries,
                            std::int64_t time) {
    return writeAll(journal, deliveries, time);
}

JournalResult<std::vector<Delivery>> pendingDeliveries(Journal& journal, const std::string& robot) {
    SqlStatement& select = journal.database().cached(kPending);
    select.bind(1, gbkToUtf8(robot));
    std::vector<Delivery> pending;
    while (select.step()) {
        pending.push_back(Delivery{robot, static_cast<DeliveryReason>(select.integer(0)),
                                   utf8ToGbk(select.text(1)), select.integer(2)});
    }
    if (SqlStatus error = select.finish()) {
        return journalFailureOf(*error);
    }
    return pending;
}

JournalResult<bool> wasDelivered(Journal& journal, const std::string& robot, DeliveryReason reason,
                                 const std::string& subject) {
    SqlStatement& select = journal.database().cached(kWasDelivered);
    select.bind(1, gbkToUtf8(robot))
        .bind(2, static_cast<std::int64_t>(reason))
        .bind(3, gbkToUtf8(subject));
    const bool delivered = select.step();
    if (SqlStatus error = select.finish()) {
        return journalFailureOf(*error);
    }
    return delivered;
}

JournalStatus forgetDeliveries(Journal& journal, DeliveryReason reason,
                               const std::string& subject) {
    SqlStatement& remove = journal.database().cached(kForget);
    remove.bind(1, static_cast<std::int64_t>(reason)).bind(2, gbkToUtf8(subject));
    return journalStatusOf(remove.run());
}

}  // namespace veltrane
