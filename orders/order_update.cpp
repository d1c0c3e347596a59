#include "orders/order_update.h"

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "config/login_seal.h"
#include "config/settings_snapshot.h"
#include "core/exclusive_run.h"
#include "core/heap_memory.h"
#include "net/context_trust.h"
#include "net/http_request.h"
#include "net/parallel_shops.h"
#include "net/service_addresses.h"
#include "orders/countdown.h"
#include "orders/folder_update_lock.h"
#include "orders/new_orders.h"
#include "orders/order_answers.h"
#include "orders/order_list.h"
#include "orders/order_store_file.h"
#include "orders/stored_text.h"
#include "orders/update_journal.h"
#include "text/pattern_matcher.h"
#include "text/pending_input.h"
#include "text/url_decode.h"

namespace veltrane {

namespace {

// The store's records before the update, to carry over what could not be fetched again: each
// record held once, found through indexes into `records`.
struct StoredOrders {
    std::vector<OrderRecord> records;                                  // in store order
    std::unordered_map<std::string, std::vector<std::size_t>> byShop;  // by stored shop name
    // The first record of each number; the keys view the numbers in `records`.
    std::unordered_map<std::string_view, std::size_t> byOrderSn;
};

// What the update learned about one shop.
struct ShopFetch {
    std::vector<OrderRecord> records;
    std::optional<ShopFailure> failure;
    bool keepStored = false;  // the listing failed: the shop keeps its stored orders
    ShopListing listing = ShopListing::kComplete;  // how the listing went, for the journal
    std::vector<std::string> listed;               // every number the listing gave
};

std::optional<ShopFailureKind> requestFailure(const HttpResponse& response) {
    if (!answeredWhole(response)) {
        return ShopFailureKind::kNetwork;
    }
    const bool success = response.statusText.starts_with("2");
    return success ? std::nullopt : std::optional(ShopFailureKind::kServer);
}

// The requests of one run, against one back office; fetchShop runs on several threads at
// once, each with its own session.
class OrderFetcher {
  public:
    OrderFetcher(const ServiceAddresses& addresses, const StoredOrders& stored)
        : backOffice_(addresses.backOffice), caFile_(addresses.caFile), stored_(stored) {}

    ShopFetch fetchShop(const std::string& shopName, std::string cookies, HttpSession& session,
                        std::stop_token stop) const {
        HttpRequestOptions options;
        options.caFile = caFile_;
        options.session = &session;
        options.stop = stop;
        PatternMatcher matcher;
        ShopFetch fetch;
        std::vector<std::string> numbers;
        std::int64_t total = 0;
        bool cutOff = true;  // until a page ends the listing
        for (int pageNo = 1; pageNo <= kMaxListPages && !stop.stop_requested(); ++pageNo) {
            HttpResponse response;
            const std::string page = urlDecode(
                httpRequest(ungroupOrdersUrl(backOffice_, pageNo), cookies, options, &response),
                true);
            if (const std::optional<ShopFailureKind> kind = requestFailure(response)) {
                fetch.failure = ShopFailure{shopName, *kind, response.statusText};
                fetch.keepStored = true;
                fetch.listing = ShopListing::kListingFailed;
                return fetch;
            }
            const AnswerKind kind = listPageKind(page);
            if (kind != AnswerKind::kData) {
                // Not a listing. Only the back office's word that the login is no longer
                // valid drops the shop's orders; anything else keeps them.
                fetch.failure = answerFailure(shopName, kind, page);
                fetch.keepStored = kind != AnswerKind::kLoginInvalid;
                fetch.listing = kind == AnswerKind::kLoginInvalid ? ShopListing::kLoginRefused
                                                                  : ShopListing::kListingFailed;
                return fetch;
            }
            std::vector<std::string> found = orderNumbers(matcher, page);
            if (pageNo == 1) {
                total = listTotal(page);
            }
            const bool fullPage = found.size() >= static_cast<std::size_t>(kOrderListPageSize);
            for (std::string& number : found) {
                numbers.push_back(std::move(number));
            }
            // A short page ends the listing once the stated total is reached; without a
            // usable total only a page without orders does.
            const bool reachedTotal =
                total > 0 && static_cast<std::int64_t>(numbers.size()) >= total;
            if (found.empty() || (!fullPage && reachedTotal)) {
                cutOff = false;
                break;
            }
            pumpPendingInput();
        }
        fetch.records.reserve(numbers.size());
        fetchDetails(shopName, numbers, cookies, session, stop, fetch);
        if (cutOff) {
            fetch.listing = ShopListing::kCutOff;  // kMaxListPages pages and still more
        }
        fetch.listed = std::move(numbers);
        return fetch;
    }

  private:
    void fetchDetails(const std::string& shopName, const std::vector<std::string>& numbers,
                      std::string& cookies, HttpSession& session, std::stop_token stop,
                      ShopFetch& fetch) const {
        HttpRequestOptions options;
        options.caFile = caFile_;
        options.session = &session;
        options.stop = stop;
        options.method = kHttpPost;
        options.extraHeaders = orderDetailHeaders();
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            if (stop.stop_requested()) {
                return;
            }
            const std::string& orderSn = numbers[i];
            options.body = orderDetailBody(orderSn);
            HttpResponse response;
            const std::string detail = urlDecode(
                httpRequest(orderDetailUrl(backOffice_), cookies, options, &response), true);
            const std::optional<ShopFailureKind> failed = requestFailure(response);
            const AnswerKind kind = failed ? AnswerKind::kUnreadable : detailAnswerKind(detail);
            if (kind == AnswerKind::kData) {
                fetch.records.push_back(*recordFromDetail(detail, shopName));
                continue;
            }
            if (kind == AnswerKind::kOrderGone) {
                continue;  // the only answer that drops an order
            }
            // Not learned this time: the stored record stays, if there is one.
            keepStoredRecord(orderSn, fetch);
            fetch.listing = ShopListing::kDetailsFailed;
            if (!fetch.failure) {
                fetch.failure = failed ? ShopFailure{shopName, *failed, response.statusText}
                                       : answerFailure(shopName, kind, detail);
            }
            if (kind == AnswerKind::kLoginInvalid) {
                // No later detail can be learned with this login: the rest keep theirs too.
                fetch.listing = ShopListing::kLoginRefused;
                for (std::size_t rest = i + 1; rest < numbers.size(); ++rest) {
                    keepStoredRecord(numbers[rest], fetch);
                }
                return;
            }
        }
    }

    void keepStoredRecord(const std::string& orderSn, ShopFetch& fetch) const {
        const auto it = stored_.byOrderSn.find(orderSn);
        if (it != stored_.byOrderSn.end()) {
            fetch.records.push_back(stored_.records[it->second]);
        }
    }

    std::string backOffice_;
    std::string caFile_;
    const StoredOrders& stored_;
};

void showStoreFailure(AppContext& context) {
    context.messages.showTimedMessage(TimedMessage{"数据库打开失败,无法更新待成团订单!"});
}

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

std::size_t recordCount(const std::vector<UpdatedShop>& shops) {
    std::size_t count = 0;
    for (const UpdatedShop& shop : shops) {
        count += shop.records.size();
    }
    return count;
}

// Store span: previousOrderCount = the count before, then the shops' records, in shop-list
// order, replace the old ones, written record by record.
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

void finishRun(AppContext& context) {
    context.window.setEnabled(Button::kUpdateOrders, true);
    restartCountdown(context);
}

std::string progressText(int shopsDone, int shopCount, long long orders) {
    return "正在更新: " + std::to_string(shopsDone) + "/" + std::to_string(shopCount) + " 店铺, " +
           std::to_string(orders) + " 单";
}

// Fan out: every shop fetched on the update's workers, a slot per shop. Work that broke off
// (a fault) is not trusted: the shop keeps its stored orders.
std::vector<ShopFetch> fetchAllShops(AppContext& context, const SettingsSnapshot& settings,
                                     const OrderFetcher& fetcher, const std::vector<ShopRow>& shops,
                                     std::stop_token stop, const UpdateProgressObserver& observer) {
    WindowState& window = context.window;
    const std::string& key = settings.loginCacheKey;
    const int shopCount = static_cast<int>(shops.size());
    std::vector<ShopFetch> fetched(shops.size());
    std::mutex progressMutex;
    int shopsDone = 0;
    long long ordersDone = 0;
    const std::vector<ShopWorkFault> faults = forEachShopInParallel(
        shopCount, settings.parallelShops, stop,
        [&](int index, HttpSession& session, std::stop_token token) {
            const ShopRow& shop = shops[static_cast<std::size_t>(index)];
            fetched[static_cast<std::size_t>(index)] = fetcher.fetchShop(
                shop.name, unsealLoginCache(shop.loginCache, key), session, token);
            std::lock_guard lock(progressMutex);
            ++shopsDone;
            ordersDone +=
                static_cast<long long>(fetched[static_cast<std::size_t>(index)].records.size());
            window.setText(TextControl::kCountdown, progressText(shopsDone, shopCount, ordersDone));
            if (observer) {
                observer(UpdateProgress{shopsDone, shopCount, ordersDone});
            }
            pumpPendingInput();
        },
        contextTrustStores(context));
    for (const ShopWorkFault& fault : faults) {
        const std::string& name = shops[static_cast<std::size_t>(fault.index)].name;
        ShopFetch& fetch = fetched[static_cast<std::size_t>(fault.index)];
        fetch = ShopFetch{};
        fetch.failure = ShopFailure{name, ShopFailureKind::kNetwork, fault.message};
        fetch.keepStored = true;
        fetch.listing = ShopListing::kListingFailed;
    }
    return fetched;
}

// Merge: what each shop ends the update with, in shop-list order whatever order the shops
// finished in; a shop whose listing failed carries its stored orders over.
std::vector<UpdatedShop> mergeShops(const std::vector<ShopRow>& shops,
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
            UpdatedShop{shops[i].name, fetch.listing, std::move(fetch.listed), {}});
        if (!fetch.keepStored) {
            shop.records = std::move(fetch.records);
            continue;
        }
        const auto it = stored.byShop.find(storedFieldText(1, shops[i].name));
        if (it != stored.byShop.end()) {
            for (const std::size_t index : it->second) {
                const OrderRecord& record = stored.records[index];
                shop.records.push_back(record);
                carriedOver.insert(record.orderSn);
            }
        }
    }
    return merged;
}

// The records of every shop in shop-list order.
OrderRefs recordsOf(const std::vector<UpdatedShop>& shops) {
    OrderRefs records;
    records.reserve(recordCount(shops));
    for (const UpdatedShop& shop : shops) {
        for (const OrderRecord& record : shop.records) {
            records.push_back(&record);
        }
    }
    return records;
}

// Announce: new are numbers the store did not hold before, not carried over from a failed
// shop, and (when the journal could say) never seen by the journal. The journal is written
// here, after the store span has closed, so that nothing it does reaches the store.
void announceUpdate(AppContext& context, const SettingsSnapshot& settings,
                    const std::unordered_set<std::string>& numbersBefore,
                    const std::vector<UpdatedShop>& shops,
                    const std::unordered_set<std::string>& carriedOver, UpdateReport& report) {
    const JournalOutcome journal = recordInJournal(context, shops, settings);
    report.journalProblem = journal.problem;
    announceNewOrders(context, context.notifier, settings.alerts.notifyNewOrders, numbersBefore,
                      recordsOf(shops), carriedOver,
                      journal.neverSeen ? &*journal.neverSeen : nullptr);
}

enum class StoreStep {
    kDone,     // the store was written, or its write failed and was shown
    kNoStore,  // the store could not be opened: nothing was asked
    kStopped,  // a stop ended the fetch: the store keeps its old orders
};

// Fetch, merge, write and announce. What it holds (the stored orders, the fetched ones) is
// gone when it returns, before the order list is reloaded.
StoreStep fetchAndStore(AppContext& context, const SettingsSnapshot& settings, std::stop_token stop,
                        UpdateReport& report, const UpdateProgressObserver& observer) {
    std::optional<StoredOrders> stored = loadStoredOrders(context);
    if (!stored) {
        return StoreStep::kNoStore;
    }
    std::unordered_set<std::string> carriedOver;  // the orders of shops whose listing failed
    std::vector<UpdatedShop> merged;
    {
        const OrderFetcher fetcher(settings.addresses, *stored);
        const std::vector<ShopRow> shops = context.window.shopRows();
        std::vector<ShopFetch> fetched =
            fetchAllShops(context, settings, fetcher, shops, stop, observer);
        if (stop.stop_requested()) {
            return StoreStep::kStopped;
        }
        merged = mergeShops(shops, fetched, *stored, report, carriedOver);
    }
    std::unordered_set<std::string> numbersBefore;
    numbersBefore.reserve(stored->byOrderSn.size());
    for (const auto& [number, index] : stored->byOrderSn) {
        numbersBefore.emplace(number);
    }
    stored.reset();
    if (!replaceStoredOrders(context, merged)) {
        report.writeFailed = true;
        context.messages.showTimedMessage(TimedMessage{"数据库写入失败,待成团订单未能保存!"});
    } else {
        announceUpdate(context, settings, numbersBefore, merged, carriedOver, report);
    }
    return StoreStep::kDone;
}

void runClaimedUpdate(AppContext& context, std::stop_token stop, UpdateReport& report,
                      const UpdateProgressObserver& observer) {
    if (!context.paths().ready()) {
        return;  // before the start-up has laid out the data folder
    }
    WindowState& window = context.window;
    window.setEnabled(Button::kUpdateOrders, false);
    window.setTimerPeriod(Timer::kOrderUpdate, 0);
    // Held to the end of the run: another process's update of this folder ends first.
    const std::unique_ptr<FileLock> folderLock = waitForFolderUpdateLock(context, stop);
    if (!folderLock) {
        return;  // stopped while waiting
    }
    // The settings as they are once the update has the folder: read here once, for everything
    // the update and what follows it does.
    const SettingsSnapshot settings = loadSettingsSnapshot(context.settingsPath());
    report.settings = settings;
    const StoreStep step = fetchAndStore(context, settings, stop, report, observer);
    releaseFreedHeap();
    if (step == StoreStep::kStopped) {
        return;  // shutting down: the store keeps its old orders
    }
    if (step == StoreStep::kNoStore) {
        report.writeFailed = true;
        showStoreFailure(context);
        finishRun(context);
        return;
    }
    reloadOrderList(context, settings);
    window.setText(TextControl::kUpdateProblems, updateFailureSummary(report));
    finishRun(context);
}

}  // namespace

bool runOrderUpdate(AppContext& context, std::stop_token stop, UpdateReport* report,
                    UpdateProgressObserver observer) {
    UpdateReport local;
    UpdateReport& out = report != nullptr ? *report : local;
    return runExclusive(context.locks.updateRunning, std::move(stop),
                        [&context, &out, &observer](std::stop_token token) {
                            runClaimedUpdate(context, token, out, observer);
                        });
}

bool startOrderUpdate(AppContext& context) {
    return startExclusive(context.workers, context.locks.updateRunning,
                          [&context](std::stop_token token) {
                              UpdateReport report;
                              runClaimedUpdate(context, token, report, {});
                              const AppContext::AfterUpdate after = context.afterUpdate();
                              if (after && !token.stop_requested()) {
                                  after(report, token);
                              }
                          });
}

}  // namespace veltrane
