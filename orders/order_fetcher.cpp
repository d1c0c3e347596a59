#include "orders/order_fetcher.h"

#include <mutex>
#include <unordered_set>
#include <utility>

#include "config/login_seal.h"
#include "net/context_trust.h"
#include "net/http_request.h"
#include "net/parallel_shops.h"
#include "orders/order_answers.h"
#include "text/pattern_matcher.h"
#include "text/pending_input.h"
#include "text/url_decode.h"

namespace veltrane {

namespace {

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
        const HttpRequestOptions options = backOfficeRequest(session, stop);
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
        std::unordered_set<std::string> gone;
        fetchDetails(shopName, numbers, cookies, session, stop, fetch, gone);
        if (cutOff && !stop.stop_requested()) {
            // kMaxListPages pages and still more: what was fetched is stored, the shop keeps
            // the rest of its stored orders, and nothing is judged.
            fetch.listing = ShopListing::kCutOff;
            if (!fetch.failure) {
                fetch.failure = ShopFailure{shopName, ShopFailureKind::kCutOff,
                                            std::to_string(kMaxListPages) + " pages"};
            }
        }
        std::erase_if(numbers,
                      [&gone](const std::string& number) { return gone.contains(number); });
        fetch.listed = std::move(numbers);
        return fetch;
    }

  private:
    // A request of the shop's session whose answer counts only when the back office gave it.
    HttpRequestOptions backOfficeRequest(HttpSession& session, std::stop_token stop) const {
        HttpRequestOptions options;
        options.caFile = caFile_;
        options.session = &session;
        options.stop = std::move(stop);
        options.answerFromOrigin = true;
        return options;
    }

    void fetchDetails(const std::string& shopName, const std::vector<std::string>& numbers,
                      std::string& cookies, HttpSession& session, std::stop_token stop,
                      ShopFetch& fetch, std::unordered_set<std::string>& gone) const {
        HttpRequestOptions options = backOfficeRequest(session, stop);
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
                gone.insert(orderSn);  // the only answer that drops an order
                continue;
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

std::string progressText(int shopsDone, int shopCount, long long orders) {
    return "正在更新: " + std::to_string(shopsDone) + "/" + std::to_string(shopCount) + " 店铺, " +
           std::to_string(orders) + " 单";
}

}  // namespace

std::vector<ShopFetch> fetchAllShops(AppContext& context, const SettingsSnapshot& settings,
                                     const StoredOrders& stored,
                                     const std::vector<ShopToFetch>& shops, std::stop_token stop,
                                     const UpdateProgressObserver& observer) {
    const OrderFetcher fetcher(settings.addresses, stored);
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
            const ShopToFetch& shop = shops[static_cast<std::size_t>(index)];
            fetched[static_cast<std::size_t>(index)] = fetcher.fetchShop(
                shop.name, unsealLoginCache(shop.sealedLogin, key), session, token);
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

}  // namespace veltrane
