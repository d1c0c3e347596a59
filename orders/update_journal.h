// What an order update tells the order journal (journal/order_journal.h), and what it learns
// back: the orders announced new.
//
// Called after the store has been written and closed, so the journal can neither stop nor
// delay the store: the journal is opened (created when missing, a damaged one moved aside),
// the update recorded in one transaction with the pushes it owes, and closed. A journal another
// process is writing is waited for up to SQLite's busy timeout (5 s); a stop does not cut that
// wait, so that a decision taken is recorded. Every fault ends in `problem` (GBK, one line for
// the window and the terminal) and leaves `newNumbers` empty, so that the caller falls back to
// the store's rule for new orders and hands the robots' batch on itself; a damaged file moved
// aside gives both the numbers and the notice as the problem.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "config/settings_snapshot.h"
#include "core/app_context.h"
#include "journal/order_journal.h"
#include "orders/order_record.h"

namespace veltrane {

// One shop as the update saw it, in shop-list order.
struct UpdatedShop {
    std::string name;  // the section name in 店铺.cfg
    ShopListing listing = ShopListing::kComplete;
    // A judging listing: every number listed and not gone, in listing order. Otherwise nothing.
    std::vector<std::string> listed;
    // The shop's records as the store now holds them (fetched, kept or carried over).
    std::vector<OrderRecord> records;
    // The shop's records the store held before and no longer holds.
    std::vector<OrderRecord> dropped;
};

struct JournalOutcome {
    std::optional<std::vector<std::string>> newNumbers;  // nothing: journal unavailable
    std::optional<std::string> problem;                  // a failure or a notice (GBK)
};

// The journal's record of an update at `time`: per shop its listing, waiting and hidden counts
// (hidden: the receiver contains `hideFeature`, as the order list hides it) and its orders,
// each with its deadline (order time + `groupHours`), whether the store holds its record now
// and whether it held it before (`numbersBefore`). Orders of a judging listing whose detail
// failed and that the store did not hold are passed with their number only.
JournalUpdate journalUpdateOf(std::int64_t time, const std::vector<UpdatedShop>& shops,
                              int groupHours, const std::string& hideFeature, int keepDays,
                              const std::unordered_set<std::string>& numbersBefore);

// Opens the context's journal and records `update`. Never throws.
JournalOutcome recordInJournal(AppContext& context, const JournalUpdate& update);

// Opens the context's journal and records the orders of `update` that leave the store
// (Journal::recordLeaving); gives the numbers it announced, an empty list on a fault (the
// update's own recording follows and says what went wrong), nothing when another writer held
// the journal past the busy wait. Never throws.
std::optional<std::vector<std::string>> recordLeavingInJournal(AppContext& context,
                                                               const JournalUpdate& update);

}  // namespace veltrane
