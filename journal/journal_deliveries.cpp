/*
 * Reads and writes the deliveries table through cached statements keyed by robot, reason and
 * subject; robot and subject texts go in as UTF-8 and come back out as GBK. queueDeliveries and
 * markDelivered both go through writeAll, which queues each delivery and, when marking, then sets
 * its delivered time, all in one transaction. oweDeliveries runs on the caller's database inside a
 * transaction the caller holds, first forgetting expiries and then owing every robot each subject.
 * forEachOwedDelivery streams the owed rows joined with their orders, shops and goods, handing
 * each row to the callback as it is read.
 */
#include "journal/journal_deliveries.h"

#include "journal/sqlite_connection.h"
#include "text/charset.h"

namespace veltrane {

namespace {

// OR IGNORE: when the table's constraints reject the new row, the existing row, with its queued_at
// and delivered_at, stays as it is.
constexpr const char* kQueue =
    "INSERT OR IGNORE INTO deliveries(robot, reason, subject, queued_at) VALUES(?1, ?2, ?3, ?4)";
// Only rows not yet delivered change, so marking the same delivery twice keeps the first delivery
// time.
constexpr const char* kMark =
    "UPDATE deliveries SET delivered_at = ?4 "
    "WHERE robot = ?1 AND reason = ?2 AND subject = ?3 AND delivered_at IS NULL";
constexpr const char* kPending =
    "SELECT reason, subject, queued_at FROM deliveries "
    "WHERE robot = ?1 AND delivered_at IS NULL ORDER BY queued_at, reason, subject";
constexpr const char* kWasDelivered =
    "SELECT 1 FROM deliveries "
    "WHERE robot = ?1 AND reason = ?2 AND subject = ?3 AND delivered_at IS NOT NULL";
// No robot in the condition: the subject is forgotten for this reason at every robot, delivered or
// not.
constexpr const char* kForget = "DELETE FROM deliveries WHERE reason = ?1 AND subject = ?2";
// The join condition reason <> 3 keeps expired-login subjects, which are shop names, from matching
// an order number; column 8 says whether an order matched, and goods without a text give ''.
constexpr const char* kOwed =
    "SELECT d.reason, d.subject, d.queued_at, s.name, o.group_id, COALESCE(g.text, ''), "
    "o.variant, o.order_time, o.id IS NOT NULL "
    "FROM deliveries d LEFT JOIN orders o ON d.reason <> 3 AND o.number = d.subject "
    "LEFT JOIN shops s ON s.id = o.shop_id LEFT JOIN goods g ON g.id = o.goods_id "
    "WHERE d.robot = ?1 AND d.delivered_at IS NULL "
    "ORDER BY d.queued_at, d.reason, o.shop_id, o.id, d.subject";

// Binds the four parameters kQueue and kMark share; `time` becomes ?4, the queued_at when queuing
// and the delivered_at when marking.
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
    // After the first error the remaining statements are skipped and commit is never called.
    SqlTransaction transaction(db);
    SqlStatus error = transaction.begin();
    for (const Delivery& delivery : deliveries) {
        if (!error) {
            // Queuing first gives a delivery that was never queued a row for kMark to update.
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

// Every robot is owed every subject; the first failing statement ends the loop, leaving the rows
// already written to the caller's transaction.
JournalStatus oweEach(SqlDatabase& db, const std::vector<std::string>& robots,
                      DeliveryReason reason, const std::vector<std::string>& subjects,
                      std::int64_t time) {
    for (const std::string& robot : robots) {
        for (const std::string& subject : subjects) {
            if (SqlStatus error =
                    runFor(db, kQueue, Delivery{robot, reason, subject, time}, time)) {
                return journalFailureOf(*error);
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// Forgetting comes before owing, so a shop listed both as valid again and as expired ends up owed
// afresh.
JournalStatus oweDeliveries(SqlDatabase& db, std::int64_t time,
                            const std::vector<std::string>& newNumbers, const OwedPushes& pushes) {
    for (const std::string& shop : pushes.validShops) {
        // The one cached statement is rebound for each shop.
        SqlStatement& remove = db.cached(kForget);
        remove.bind(1, static_cast<std::int64_t>(DeliveryReason::kLoginExpired))
            .bind(2, gbkToUtf8(shop));
        if (JournalStatus failure = journalStatusOf(remove.run())) {
            return failure;
        }
    }
    // Each reason is owed only if the ones before succeeded, and the first failure is returned.
    JournalStatus failure = oweEach(db, pushes.robots, DeliveryReason::kNewOrder, newNumbers, time);
    if (!failure) {
        failure = oweEach(db, pushes.robots, DeliveryReason::kRunningOut, pushes.runningOut, time);
    }
    if (!failure) {
        failure =
            oweEach(db, pushes.robots, DeliveryReason::kLoginExpired, pushes.expiredShops, time);
    }
    return failure;
}

JournalStatus forEachOwedDelivery(Journal& journal, const std::string& robot,
                                  const std::function<void(const OwedDelivery&)>& take) {
    SqlStatement& select = journal.database().cached(kOwed);
    select.bind(1, gbkToUtf8(robot));
    OwedDelivery item;
    while (select.step()) {
        // Reset for each row so that the texts of one order never carry over to a row whose order
        // is unknown.
        item = OwedDelivery{};
        item.delivery = Delivery{robot, static_cast<DeliveryReason>(select.integer(0)),
                                 utf8ToGbk(select.text(1)), select.integer(2)};
        item.orderKnown = select.integer(8) != 0;
        if (item.orderKnown) {
            item.shop = utf8ToGbk(select.text(3));
            item.group = utf8ToGbk(select.text(4));
            item.goods = utf8ToGbk(select.text(5));
            item.variant = utf8ToGbk(select.text(6));
            // A known order may still lack an order time; orderTime then stays empty.
            if (!select.isNull(7)) {
                item.orderTime = select.integer(7);
            }
        }
        take(item);
    }
    // finish reports any error that ended the stepping early.
    return journalStatusOf(select.finish());
}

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
    // Rows already gathered are dropped when the statement ends with an error.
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
    // Any delivered row for this robot, reason and subject makes this true.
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
