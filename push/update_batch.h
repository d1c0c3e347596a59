// What the robots are told after an order update: the update's new orders, the orders whose
// time left fell under 提醒时限, and the shops whose login the back office refused.
//
// New orders are the numbers the update itself named new (the context's newOrderNumbers after
// the update), so whatever rule decides newness there holds here: orders carried over from a
// shop whose listing failed are never among them. An order running out is any waiting order
// whose time left is under the warning limit and not yet gone; the batch names it at every
// update, and the ledger and the queue let each reach each robot once. A shop whose login was
// refused is expired; a shop whose listing went through is valid again, so a later expiry
// goes out again. A shop that failed otherwise (network, server) tells nothing of its login.
//
// Texts are GBK.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "orders/order_record.h"
#include "orders/time_left.h"
#include "orders/update_report.h"
#include "push/push_content.h"

namespace veltrane {

struct UpdateOutcome {
    std::vector<OrderRecord> stored;             // the store as the update wrote it
    std::unordered_set<std::string> newNumbers;  // the numbers the update found new
    std::vector<std::string> shops;              // every shop of the shop list, in order
    UpdateReport report;
    std::int64_t now = 0;  // Unix seconds, for the time left
    GroupTimeLimits limits;
};

// The share link of a stored order (links/share_link.h in the program).
using OrderLinkOf = std::function<std::string(const OrderRecord&)>;

// New orders come grouped per shop in store order (the store is written in shop-list order);
// running-out orders in store order; expired and valid shops in shop-list order.
PushBatch buildUpdateBatch(const UpdateOutcome& outcome, const OrderLinkOf& linkOf);

}  // namespace veltrane
