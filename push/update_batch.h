// What the robots are told of order updates: new orders, orders whose time left fell under
// 提醒时限, and shops whose login the back office refused.
//
// OwedBatch: what the order journal says a robot is still owed (journal/journal_deliveries.h),
// the update's decision as recorded in its transaction, so whatever rule decided newness there
// holds here. updateBatchOf: the same from an update's result, for an update whose journal
// could not be written. Either way each order carries the moment its group runs out, so its
// message tells the time left as it is when it goes (and, for a reader of the batch, the text
// as it is when the batch is made); each order's link is its share link.
//
// An order running out is any waiting order whose time left is under the warning limit; the
// ledger and the queue let each reach each robot once. A shop whose login was refused is
// expired; a shop whose listing went through is valid again, so a later expiry goes out
// again. A shop that failed otherwise (network, server) tells nothing of its login.
//
// Texts are GBK.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "journal/journal_deliveries.h"
#include "orders/time_left.h"
#include "orders/update_result.h"
#include "push/push_content.h"

namespace veltrane {

// The share link of an order of a shop (its name) with a group id (links/share_link.h).
using OrderLinkOf = std::function<std::string(const std::string& shop, const std::string& group)>;

// A robot's owed deliveries made into a batch one at a time. New orders come grouped per
// shop, in order of each shop's first new order; running-out orders and shops in the order
// given.
class OwedBatch {
  public:
    OwedBatch(std::int64_t now, const GroupTimeLimits& limits, OrderLinkOf linkOf);
    void add(const OwedDelivery& item);
    PushBatch take();

  private:
    std::int64_t now_;
    GroupTimeLimits limits_;
    OrderLinkOf linkOf_;
    PushBatch batch_;
};

PushBatch updateBatchOf(const UpdateResult& result, std::int64_t now, const GroupTimeLimits& limits,
                        const OrderLinkOf& linkOf);

}  // namespace veltrane
