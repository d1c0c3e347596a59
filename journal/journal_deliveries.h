// What the journal remembers for the team-chat robots: each subject (an order number, or a
// shop name for an expired login) reaches each robot once per reason. A delivery is owed
// (queued) by the update that decides it, in that update's transaction (oweDeliveries), marked
// delivered when the robot took it, and waits (pending) in between, across restarts and kills:
// the sender renders what is pending into the delivery queue file (forEachOwedDelivery). Queuing a
// delivery that is already queued or delivered changes nothing. Queued deliveries older than
// the journal keeps (历史保留天数) are pruned with the orders.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "journal/journal_result.h"
#include "journal/order_journal.h"

namespace veltrane {

// Stored as these numbers: never renumber.
enum class DeliveryReason {
    kNewOrder = 1,
    kRunningOut = 2,    // time left fell under 提醒时限
    kLoginExpired = 3,  // subject: the shop's name
};

struct Delivery {
    std::string robot;  // the robot's name (GBK)
    DeliveryReason reason = DeliveryReason::kNewOrder;
    std::string subject;  // order number, or shop name (GBK)
    std::int64_t queuedAt = 0;

    bool operator==(const Delivery&) const = default;
};

// Inside an update's transaction: owes every robot of `pushes` the new orders, the orders
// running out and the expired logins (each once), and forgets the expiry of the shops whose
// login is valid again, at every robot.
JournalStatus oweDeliveries(SqlDatabase& db, std::int64_t time,
                            const std::vector<std::string>& newNumbers, const OwedPushes& pushes);

// A pending delivery with what the journal knows of its order (nothing for an expired login,
// and for an order it no longer holds). GBK texts.
struct OwedDelivery {
    Delivery delivery;
    std::string shop;
    std::string group;
    std::string goods;  // "goods_id[name]"
    std::string variant;
    std::optional<std::int64_t> orderTime;
    bool orderKnown = false;
};

// The deliveries still owed to `robot`, one at a time, in the order they were owed (new
// orders per shop in the order they were seen), so that a large batch is never held twice.
JournalStatus forEachOwedDelivery(Journal& journal, const std::string& robot,
                                  const std::function<void(const OwedDelivery&)>& take);

// Queues every delivery not queued before, in one transaction.
JournalStatus queueDeliveries(Journal& journal, const std::vector<Delivery>& deliveries);

// A robot's deliveries that wait, oldest first.
JournalResult<std::vector<Delivery>> pendingDeliveries(Journal& journal, const std::string& robot);

// Marks them delivered at `time` (queuing any that were not queued), in one transaction.
JournalStatus markDelivered(Journal& journal, const std::vector<Delivery>& deliveries,
                            std::int64_t time);

JournalResult<bool> wasDelivered(Journal& journal, const std::string& robot, DeliveryReason reason,
                                 const std::string& subject);

// Forgets a subject for a reason at every robot, delivered or not (a login valid again may
// expire and be pushed again).
JournalStatus forgetDeliveries(Journal& journal, DeliveryReason reason, const std::string& subject);

}  // namespace veltrane
