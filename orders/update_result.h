// What one order update decided, as a value: what follows the update (the window's refresh,
// the tool's line, the watcher's line, the robots' push) receives it instead of reading state
// the update left behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orders/order_record.h"
#include "orders/update_report.h"

namespace veltrane {

struct UpdateResult {
    UpdateReport report;             // failed shops, a store that could not be written, the journal
    bool decided = false;            // the store was written and the update's decision taken
    std::int64_t time = 0;           // Unix seconds: when the update decided
    std::vector<std::string> shops;  // the shop list the update ran on, in order
    int ordersBefore = 0;            // records in the store before the update
    int ordersAfter = 0;             // records it wrote
    // The numbers announced new by this update, in store order, each once, and the desktop
    // notice that names them (orders/new_orders.h).
    std::vector<std::string> newNumbers;
    std::string newOrderNotice;
    // The records of the new orders, only when the journal did not record the update: the
    // robots' batch is then this value's own (otherwise the journal holds what is owed).
    std::vector<OrderRecord> unrecordedNewOrders;
    // Waiting orders whose time left was under 提醒时限 at `time`, in store order.
    std::vector<OrderRecord> runningOut;
    std::vector<std::string> expiredShops;  // login refused by the back office
    std::vector<std::string> validShops;    // listing went through: the login holds
    // The order journal recorded the update, and with it what the robots are owed
    // (journal/journal_deliveries.h); otherwise the robots' batch is only in this value.
    bool pushesInJournal = false;
};

}  // namespace veltrane
