// The one decision step of an order update, the same for the window, the tool and the watcher
// (orders/order_update.h runs it once the shops are fetched, under the folder's update lock):
//
//   1. merge: what each shop ends the update with, in shop-list order whatever order the shops
//      finished in. A shop whose listing failed carries its stored orders over; a listing cut
//      off keeps the stored orders it did not reach; an order whose detail failed keeps its
//      stored record;
//   2. the orders that leave the store are made known to the journal first (one short
//      transaction: remembered, announced when they never were, owed to the robots), so that no
//      order a killed update stored leaves the store unknown to it; then the store is replaced
//      (one atomic write);
//   3. one journal transaction records what was seen, announces the orders first stored with
//      their record (new), judges the orders a complete listing no longer holds, and owes the
//      robots (`robots`) the new orders, the orders running out and the expired logins.
//
// Nothing in it looks at a stop: once the store is written the decision is recorded. A kill
// between 2 and 3 leaves those orders to be announced by the next update (at least once,
// never lost). When the journal cannot be used, the store's rule decides what is new (numbers
// the store did not hold, not carried over) and the robots' batch lives only in the result.
#pragma once

#include <string>
#include <vector>

#include "config/settings_snapshot.h"
#include "core/app_context.h"
#include "orders/order_fetcher.h"
#include "orders/update_result.h"

namespace veltrane {

// `stored` and `fetched` are let go of before the journal is written. A store that cannot be
// written is shown (a timed notice) and gives a result with report.writeFailed and no decision.
UpdateResult decideUpdate(AppContext& context, const SettingsSnapshot& settings,
                          const std::vector<std::string>& robots,
                          const std::vector<ShopToFetch>& shops, std::vector<ShopFetch> fetched,
                          StoredOrders stored);

}  // namespace veltrane
