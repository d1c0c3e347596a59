#include "orders/order_update.h"

#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "config/login_seal.h"
#include "core/exclusive_run.h"
#include "net/http_request.h"
#include "net/service_addresses.h"
#include "orders/countdown.h"
#include "orders/new_orders.h"
#include "orders/order_answers.h"
#include "orders/order_list.h"
#include "orders/order_store.h"
#include "text/pattern_matcher.h"
#include "text/pending_input.h"
#include "text/url_decode.h"

namespace veltrane {

namespace {

// The requests of one run, against one back office.
class OrderFetcher {
  public:
    OrderFetcher(const ServiceAddresses& addresses, std::stop_token stop)
        : backOffice_(addresses.backOffice), stop_(std::move(stop)) {
        options_.caFile = addresses.caFile;
        detailOptions_.caFile = addresses.caFile;
        detailOptions_.method = kHttpPost;
        detailOptions_.extraHeaders = orderDetailHeaders();
    }

    // Appends the shop's described orders to `records`.
    void fetchShop(const std::string& shopName, std::string cookies,
                   std::vector<OrderRecord>& records) {
        std::string page = listPage(1, cookies);
        const std::int32_t total = listTotal(page);
        std::int64_t matched = static_cast<std::int64_t>(orderNumbers(matcher_, page).size());
        std::string joined = std::move(page);
        const int pageLimit = listPageLimit(total);
        for (int pageNo = 2; matched != total && pageNo <= pageLimit && !stopped(); ++pageNo) {
            page = listPage(pageNo, cookies);
            const std::size_t found = orderNumbers(matcher_, page).size();
            matched += static_cast<std::int64_t>(found);
            joined += page;
            if (found == 0) {
                break;
            }
            pumpPendingInput();
        }
        for (const std::string& orderSn : orderNumbers(matcher_, joined)) {
            if (stopped()) {
                return;
            }
            detailOptions_.body = orderDetailBody(orderSn);
            const std::string detail =
                urlDecode(httpRequest(orderDetailUrl(backOffice_), cookies, detailOptions_), true);
            if (std::optional<OrderRecord> record = recordFromDetail(detail, shopName)) {
                records.push_back(std::move(*record));
            }
        }
    }

    bool stopped() const { return stop_.stop_requested(); }

  private:
    std::string listPage(int pageNo, std::string& cookies) {
        return urlDecode(httpRequest(ungroupOrdersUrl(backOffice_, pageNo), cookies, options_),
                         true);
    }

    std::string backOffice_;
    std::stop_token stop_;
    HttpRequestOptions options_;
    HttpRequestOptions detailOptions_;
    PatternMatcher matcher_;
};

void showStoreFailure(AppContext& context) {
    context.messages.showTimedMessage(TimedMessage{"数据库打开失败,无法更新待成团订单!"});
}

// Store span: previousOrderCount = the count before, then the records replace the old ones.
// `numbersBefore` receives the order numbers the store held.
bool replaceStoredOrders(AppContext& context, const std::vector<OrderRecord>& records,
                         std::unordered_set<std::string>& numbersBefore) {
    OrderStore store(&context.locks.orderStore);
    if (!store.open(context.orderStorePath())) {
        return false;
    }
    context.previousOrderCount.store(store.count());
    for (int i = 0; i < store.count(); ++i) {
        numbersBefore.emplace(store.field(i, 2));
    }
    store.clear();
    for (const OrderRecord& record : records) {
        store.append(record);
    }
    store.close();
    return true;
}

bool storeOpens(AppContext& context) {
    OrderStore store(&context.locks.orderStore);
    return store.open(context.orderStorePath());
}

void finishRun(AppContext& context) {
    context.window.setEnabled(Button::kUpdateOrders, true);
    restartCountdown(context);
}

void runClaimedUpdate(AppContext& context, std::stop_token stop) {
    if (!context.paths().ready()) {
        return;  // before the start-up has laid out the data folder
    }
    WindowState& window = context.window;
    window.setEnabled(Button::kUpdateOrders, false);
    window.setTimerPeriod(Timer::kOrderUpdate, 0);
    if (!storeOpens(context)) {
        showStoreFailure(context);
        finishRun(context);
        return;
    }

    const std::string key = loginCacheKey(context.settingsPath());
    OrderFetcher fetcher(loadServiceAddresses(context.settingsPath()), stop);
    std::vector<OrderRecord> records;
    for (const ShopRow& shop : window.shopRows()) {
        if (fetcher.stopped()) {
            return;  // shutting down: the store keeps its old orders
        }
        fetcher.fetchShop(shop.name, unsealLoginCache(shop.loginCache, key), records);
        pumpPendingInput();
    }
    if (fetcher.stopped()) {
        return;
    }
    std::unordered_set<std::string> numbersBefore;
    if (!replaceStoredOrders(context, records, numbersBefore)) {
        showStoreFailure(context);
        finishRun(context);
        return;
    }
    // Every shop's orders were fetched anew: none is carried over.
    announceNewOrders(context, context.notifier, numbersBefore, records, {});
    reloadOrderList(context);
    finishRun(context);
}

}  // namespace

bool runOrderUpdate(AppContext& context, std::stop_token stop) {
    return runExclusive(context.locks.updateRunning, std::move(stop),
                        [&context](std::stop_token token) { runClaimedUpdate(context, token); });
}

bool startOrderUpdate(AppContext& context) {
    return startExclusive(context.workers, context.locks.updateRunning,
                          [&context](std::stop_token token) { runClaimedUpdate(context, token); });
}

}  // namespace veltrane
