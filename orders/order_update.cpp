/*
 * Runs one order update under two exclusions: runExclusive or startExclusive on updateRunning
 * keeps one update per context, and runClaimedUpdate then waits for the folder lock.
 * fetchAndDecide reads the settings, the shop rows, the robot recipients and the store, fetches
 * every shop and hands all of it to decideUpdate. Its Reached value picks what runClaimedUpdate
 * shows. The button and the order-update timer are turned off first and finishRun turns them back
 * on. The follow-up runs last, after the folder lock is released.
 */
#include "orders/order_update.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/settings_snapshot.h"
#include "config/shop_registry.h"
#include "core/exclusive_run.h"
#include "core/heap_memory.h"
#include "orders/countdown.h"
#include "orders/folder_update_lock.h"
#include "orders/new_orders.h"
#include "orders/order_list.h"
#include "orders/order_store_file.h"
#include "orders/update_decision.h"

namespace veltrane {

namespace {

// Indexes the records by order number and by shop name as positions into records, so the vector
// must not be reordered afterwards. A repeated order number keeps its first position, since
// emplace leaves an existing key alone.
std::optional<StoredOrders> loadStoredOrders(AppContext& context) {
    std::optional<std::vector<OrderRecord>> records =
        readOrderRecords(context.orderStorePath(), &context.locks.orderStore);
    if (!records) {
        return std::nullopt;
    }
    StoredOrders stored;
    stored.records = std::move(*records);
    for (std::size_t i = 0; i < stored.records.size(); ++i) {
        const OrderRecord& record = stored.records[i];
        stored.byOrderSn.emplace(record.orderSn, i);
        stored.byShop[record.shopName].push_back(i);
    }
    return stored;
}

// The shops as 店铺.cfg holds them now.
std::vector<ShopToFetch> shopsToFetch(const AppContext& context, const SettingsSnapshot& settings) {
    std::vector<ShopToFetch> shops;
    // The rows are read from the file on every run, using the settings' login cache key; names and
    // caches are moved out of the temporary rows.
    for (ShopRow& row : readShopRows(context.shopRegistryPath(), settings.loginCacheKey).rows) {
        shops.push_back(ShopToFetch{std::move(row.name), std::move(row.loginCache)});
    }
    return shops;
}

// Called only when the run reached the store or failed to read it, never after a stop.
void finishRun(AppContext& context) {
    context.window.setEnabled(Button::kUpdateOrders, true);
    restartCountdown(context);
}

// How far steps 2 to 4 got.
enum class Reached {
    kStopped,  // a stop ended the fetch: the store keeps its old orders
    kNoStore,  // the store could not be read: nothing was asked
    kStore,    // the store was written and the decision recorded, or the write failed
};

// Steps 2 to 4 under the folder's lock.
Reached fetchAndDecide(AppContext& context, const UpdateRun& run, UpdateResult& result) {
    const SettingsSnapshot settings = loadSettingsSnapshot(context.settingsPath());
    result.report.settings = settings;
    const std::vector<ShopToFetch> shops = shopsToFetch(context, settings);
    for (const ShopToFetch& shop : shops) {
        result.shops.push_back(shop.name);
    }
    // Asked before the store is loaded, from the same settings snapshot; empty without a
    // follow-up.
    const std::vector<std::string> robots = run.followUp != nullptr
                                                ? run.followUp->pushRecipients(settings)
                                                : std::vector<std::string>{};
    std::optional<StoredOrders> stored = loadStoredOrders(context);
    if (!stored) {
        result.report.writeFailed = true;
        context.messages.showTimedMessage(TimedMessage{"数据库打开失败,无法更新待成团订单!"});
        return Reached::kNoStore;
    }
    std::vector<ShopFetch> fetched =
        fetchAllShops(context, settings, *stored, shops, run.stop, run.observer);
    // A stop here leaves only the settings and shop names set above; decideUpdate is not called,
    // so the store is not replaced.
    if (run.stop.stop_requested()) {
        return Reached::kStopped;
    }
    // Replaces the whole result, including the settings and shop names filled above, so the window
    // and the follow-up see only what decideUpdate gives.
    result = decideUpdate(context, settings, robots, shops, std::move(fetched), std::move(*stored));
    return Reached::kStore;
}

// Step 5: what the window shows of the decision.
void showDecision(AppContext& context, const UpdateResult& result) {
    const SettingsSnapshot& settings = *result.report.settings;
    if (result.decided) {
        announceNewOrders(context.window, context.notifier, settings.alerts.notifyNewOrders,
                          result.newNumbers, result.newOrderNotice);
    }
    reloadOrderList(context, settings);
    context.window.setText(TextControl::kUpdateProblems, updateFailureSummary(result.report));
    showOrderListNotice(context, result.report);
}

std::optional<UpdateResult> runClaimedUpdate(AppContext& context, const UpdateRun& run) {
    if (!context.paths().ready()) {
        return std::nullopt;  // before the start-up has laid out the data folder
    }
    WindowState& window = context.window;
    window.setEnabled(Button::kUpdateOrders, false);
    window.setTimerPeriod(Timer::kOrderUpdate, 0);
    UpdateResult result;
    {
        // Held to the end of the decision: another process's update of this folder ends first.
        const std::unique_ptr<FileLock> folderLock =
            waitForFolderUpdateLock(context, run.stop, run.waitingForFolder);
        if (!folderLock) {
            // An empty UpdateResult rather than nullopt.
            return result;  // stopped while waiting
        }
        const Reached reached = fetchAndDecide(context, run, result);
        releaseFreedHeap();
        if (reached == Reached::kStopped) {
            return result;
        }
        // kNoStore skips the decision display but still reaches finishRun.
        if (reached == Reached::kStore) {
            showDecision(context, result);
        }
        finishRun(context);
    }
    // Outside the block, so the folder lock is already released while the follow-up runs; a
    // kStopped run never gets here.
    if (run.followUp != nullptr) {
        run.followUp->followUpdate(result, run.stop);
    }
    return result;
}

}  // namespace

std::optional<UpdateResult> runOrderUpdate(AppContext& context, const UpdateRun& run) {
    std::optional<UpdateResult> result;
    runExclusive(context.locks.updateRunning, run.stop,
                 [&context, &run, &result](std::stop_token token) {
                     // A copy of run with its stop replaced by the token runExclusive hands in;
                     // result stays nullopt when the lambda never runs.
                     UpdateRun claimed = run;
                     claimed.stop = std::move(token);
                     result = runClaimedUpdate(context, claimed);
                 });
    return result;
}

bool runOrderUpdate(AppContext& context, std::stop_token stop, UpdateReport* report,
                    UpdateProgressObserver observer) {
    return runExclusive(context.locks.updateRunning, std::move(stop), [&](std::stop_token token) {
        std::optional<UpdateResult> result =
            runClaimedUpdate(context, UpdateRun{std::move(token), observer, nullptr});
        // The report is moved out only when a target and a result both exist; the bool returned is
        // runExclusive's.
        if (report != nullptr && result) {
            *report = std::move(result->report);
        }
    });
}

bool startOrderUpdate(AppContext& context, UpdateFollowUp* followUp) {
    return startExclusive(context.workers, context.locks.updateRunning,
                          [&context, followUp](std::stop_token token) {
                              runClaimedUpdate(context, UpdateRun{token, {}, followUp});
                          });
}

}  // namespace veltrane
