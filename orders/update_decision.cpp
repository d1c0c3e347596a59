#include "orders/update_decision.h"

#include <unordered_set>
#include <utility>

#include "orders/new_orders.h"
#include "orders/order_store_file.h"
#include "orders/order_time_left.h"
#include "orders/stored_text.h"
#include "orders/time_left.h"
#include "orders/update_journal.h"

namespace veltrane {

namespace {

std::size_t recordCount(const std::vector<UpdatedShop>& shops) {
    std::size_t count = 0;
    for (const UpdatedShop& shop : shops) {
        count += shop.records.size();
    }
    return count;
}

// The stored records of a shop, by its stored name.
const std::vector<std::size_t>* storedOfShop(const StoredOrders& stored, const std::string& name) {
    const auto it = stored.byShop.find(storedFieldText(1, name));
    return it != stored.byShop.end() ? &it->second : nullptr;
}

// A shop whose listing failed carries its stored orders over; a listing cut off keeps those
// it did not reach. Both are carried over, never new by the store's rule.
void carryStored(const StoredOrders& stored, const std::string& shopName, UpdatedShop& shop,
                 std::unordered_set<std::string>& carriedOver) {
    const std::vector<std::size_t>* indexes = storedOfShop(stored, shopName);
    if (indexes == nullptr) {
        return;
    }
    std::unordered_set<std::string_view> reached;
    for (const OrderRecord& record : shop.records) {
        reached.insert(record.orderSn);
    }
    for (const std::size_t index : *indexes) {
        const OrderRecord& record = stored.records[index];
        if (!reached.contains(record.orderSn)) {
            carriedOver.insert(record.orderSn);
            shop.records.push_back(record);
        }
    }
}

std::vector<UpdatedShop> mergeShops(const std::vector<ShopToFetch>& shops,
                                    std::vector<ShopFetch>& fetched, const StoredOrders& stored,
                                    UpdateReport& report,
                                    std::unordered_set<std::string>& carriedOver) {
    std::vector<UpdatedShop> merged;
    merged.reserve(shops.size());
    for (std::size_t i = 0; i < shops.size(); ++i) {
        ShopFetch& fetch = fetched[i];
        if (fetch.failure) {
            report.failedShops.push_back(*fetch.failure);
        }
        UpdatedShop& shop = merged.emplace_back(
            UpdatedShop{shops[i].name, fetch.listing, std::move(fetch.listed), {}, {}});
        if (!fetch.keepStored) {
            shop.records = std::move(fetch.records);
        }
        if (fetch.keepStored || fetch.listing == ShopListing::kCutOff) {
            carryStored(stored, shops[i].name, shop, carriedOver);
        }
    }
    return merged;
}

// Each shop's records the store held before and no longer holds (by the stored shop name; an
// order that moved to another shop is held there).
void noteDropped(const StoredOrders& stored, std::vector<UpdatedShop>& shops) {
    std::unordered_set<std::string_view> kept;
    for (const UpdatedShop& shop : shops) {
        for (const OrderRecord& record : shop.records) {
            kept.insert(record.orderSn);
        }
    }
    for (UpdatedShop& shop : shops) {
        const std::vector<std::size_t>* indexes = storedOfShop(stored, shop.name);
        if (indexes == nullptr) {
            continue;
        }
        for (const std::size_t index : *indexes) {
            const OrderRecord& record = stored.records[index];
            if (!record.orderSn.empty() && !kept.contains(record.orderSn)) {
                shop.dropped.push_back(record);
            }
        }
    }
}

// The store span: the shops' records, in shop-list order, replace the old ones, written record
// by record. previousOrderCount takes the count before (the new-order sound).
bool replaceStoredOrders(AppContext& context, const std::vector<UpdatedShop>& shops) {
    OrderStoreFile store(&context.locks.orderStore);
    if (!store.open(context.orderStorePath())) {
        return false;
    }
    const int before = store.count();
    if (!store.startReplacing(static_cast<int>(recordCount(shops)))) {
        return false;
    }
    for (const UpdatedShop& shop : shops) {
        for (const OrderRecord& record : shop.records) {
            store.append(record);
        }
    }
    if (!store.finishReplacing()) {
        return false;
    }
    context.previousOrderCount.store(before);
    return true;
}

// Whose login the update found refused, and whose listing went through.
void sortShopLogins(const std::vector<UpdatedShop>& shops, const UpdateReport& report,
                    UpdateResult& result) {
    std::unordered_set<std::string> failed;
    for (const ShopFailure& failure : report.failedShops) {
        failed.insert(failure.shopName);
        if (failure.kind == ShopFailureKind::kLogin) {
            result.expiredShops.push_back(failure.shopName);
        }
    }
    for (const UpdatedShop& shop : shops) {
        if (!failed.contains(shop.name)) {
            result.validShops.push_back(shop.name);
        }
    }
}

void collectRunningOut(const std::vector<UpdatedShop>& shops, const SettingsSnapshot& settings,
                       UpdateResult& result) {
    const GroupTimeLimits limits = timeLimitsOf(settings.alerts);
    for (const UpdatedShop& shop : shops) {
        for (const OrderRecord& record : shop.records) {
            if (!record.orderSn.empty() && timeLeftOf(record.time, result.time, limits).warn) {
                result.runningOut.push_back(record);
            }
        }
    }
}

// Every record of the update, in store order, then those that left the store.
OrderRefs allRecords(const std::vector<UpdatedShop>& shops) {
    OrderRefs all;
    for (const UpdatedShop& shop : shops) {
        for (const OrderRecord& record : shop.records) {
            all.push_back(&record);
        }
    }
    for (const UpdatedShop& shop : shops) {
        for (const OrderRecord& record : shop.dropped) {
            all.push_back(&record);
        }
    }
    return all;
}

// The records of `numbers` among `all`, each number once.
OrderRefs recordsNamed(const OrderRefs& all, const std::vector<std::string>& numbers) {
    const std::unordered_set<std::string_view> wanted(numbers.begin(), numbers.end());
    std::unordered_set<std::string_view> taken;
    OrderRefs found;
    for (const OrderRecord* record : all) {
        if (wanted.contains(record->orderSn) && taken.insert(record->orderSn).second) {
            found.push_back(record);
        }
    }
    return found;
}

// The new orders into the result: their numbers and notice; with `keepRecords` their records.
void takeNewOrders(const OrderRefs& found, bool keepRecords, UpdateResult& result) {
    result.newNumbers.reserve(found.size());
    for (const OrderRecord* record : found) {
        result.newNumbers.push_back(record->orderSn);
        if (keepRecords) {
            result.unrecordedNewOrders.push_back(*record);
        }
    }
    result.newOrderNotice = newOrderNoticeText(found);
}

OwedPushes owedPushesOf(const std::vector<std::string>& robots, const UpdateResult& result) {
    OwedPushes pushes{robots, {}, result.expiredShops, result.validShops};
    pushes.runningOut.reserve(result.runningOut.size());
    for (const OrderRecord& record : result.runningOut) {
        pushes.runningOut.push_back(record.orderSn);
    }
    return pushes;
}

// Records the update in the journal, with what it owes the robots; the journal's new orders,
// or the store's rule when the journal cannot say.
void recordDecision(AppContext& context, const SettingsSnapshot& settings,
                    const std::vector<std::string>& robots, const std::vector<UpdatedShop>& shops,
                    const std::unordered_set<std::string>& numbersBefore,
                    const std::unordered_set<std::string>& carriedOver,
                    std::vector<std::string> announcedLeaving, UpdateResult& result) {
    JournalUpdate update = journalUpdateOf(result.time, shops, settings.alerts.groupHours,
                                           settings.feature, settings.historyDays, numbersBefore);
    update.pushes = owedPushesOf(robots, result);
    JournalOutcome journal = recordInJournal(context, update);
    result.report.journalProblem = std::move(journal.problem);
    const OrderRefs all = allRecords(shops);
    if (journal.newNumbers) {
        result.pushesInJournal = true;
        announcedLeaving.insert(announcedLeaving.end(), journal.newNumbers->begin(),
                                journal.newNumbers->end());
        takeNewOrders(recordsNamed(all, announcedLeaving), false, result);
        return;
    }
    OrderRefs found = findNewOrders(numbersBefore, all, carriedOver);
    for (const OrderRecord* record : recordsNamed(all, announcedLeaving)) {
        found.push_back(record);
    }
    takeNewOrders(found, true, result);
}

// Before the store write: the orders that leave the store are made known to the journal, so
// that an order a killed update stored is never dropped unannounced. Gives those it announced.
// While another writer holds the journal they stay in the store, carried over, until an update
// can tell the journal (a journal that cannot be used at all decides nothing: they leave).
std::vector<std::string> recordLeaving(AppContext& context, const SettingsSnapshot& settings,
                                       const std::vector<std::string>& robots,
                                       std::vector<UpdatedShop>& shops,
                                       const std::unordered_set<std::string>& numbersBefore,
                                       std::unordered_set<std::string>& carriedOver,
                                       std::int64_t time) {
    JournalUpdate update;
    update.time = time;
    update.pushes.robots = robots;
    for (const UpdatedShop& shop : shops) {
        if (shop.dropped.empty()) {
            continue;
        }
        UpdatedShop leaving{shop.name, shop.listing, {}, {}, shop.dropped};
        JournalUpdate one = journalUpdateOf(time, {leaving}, settings.alerts.groupHours,
                                            settings.feature, settings.historyDays, numbersBefore);
        update.shops.push_back(std::move(one.shops.front()));
    }
    if (update.shops.empty()) {
        return {};
    }
    std::optional<std::vector<std::string>> announced = recordLeavingInJournal(context, update);
    if (announced) {
        return std::move(*announced);
    }
    for (UpdatedShop& shop : shops) {
        for (OrderRecord& record : shop.dropped) {
            carriedOver.insert(record.orderSn);
            shop.records.push_back(std::move(record));
        }
        shop.dropped.clear();
    }
    return {};
}

}  // namespace

UpdateResult decideUpdate(AppContext& context, const SettingsSnapshot& settings,
                          const std::vector<std::string>& robots,
                          const std::vector<ShopToFetch>& shops, std::vector<ShopFetch> fetched,
                          StoredOrders stored) {
    UpdateResult result;
    result.report.settings = settings;
    for (const ShopToFetch& shop : shops) {
        result.shops.push_back(shop.name);
    }
    std::unordered_set<std::string> carriedOver;
    std::vector<UpdatedShop> merged =
        mergeShops(shops, fetched, stored, result.report, carriedOver);
    noteDropped(stored, merged);
    fetched = {};
    std::unordered_set<std::string> numbersBefore;
    numbersBefore.reserve(stored.byOrderSn.size());
    for (const auto& [number, index] : stored.byOrderSn) {
        numbersBefore.emplace(number);
    }
    result.ordersBefore = static_cast<int>(stored.records.size());
    stored = {};
    result.time = context.clock.unixTime();
    std::vector<std::string> announcedLeaving =
        recordLeaving(context, settings, robots, merged, numbersBefore, carriedOver, result.time);
    if (!replaceStoredOrders(context, merged)) {
        result.report.writeFailed = true;
        context.messages.showTimedMessage(TimedMessage{"数据库写入失败,待成团订单未能保存!"});
        return result;
    }
    result.ordersAfter = static_cast<int>(recordCount(merged));
    sortShopLogins(merged, result.report, result);
    collectRunningOut(merged, settings, result);
    recordDecision(context, settings, robots, merged, numbersBefore, carriedOver,
                   std::move(announcedLeaving), result);
    result.decided = true;
    return result;
}

}  // namespace veltrane
