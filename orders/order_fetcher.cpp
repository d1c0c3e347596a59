#include "orders/order_fetcher.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <unordered_set>
#include <utility>

#include "config/login_seal.h"
#include "core/saturating_time.h"
#include "net/context_trust.h"
#include "net/http_request.h"
#include "net/parallel_shops.h"
#include "orders/order_answers.h"
#include "text/pattern_matcher.h"
#include "text/pending_input.h"
#include "text/url_decode.h"

namespace veltrane {

namespace {

using SteadyClock = std::chrono::steady_clock;

// What the update's bounds leave of one shop's fetch: the update's deadline, and the distinct
// order numbers the listing gave so far.
class ShopBounds {
  public:
    ShopBounds(const FetchBounds& bounds, SteadyClock::time_point deadline)
        : mostOrders_(bounds.mostShopOrders), deadline_(deadline) {}

    bool outOfTime() const { return SteadyClock::now() >= deadline_; }

    // A request's own bound: at most 120 s, and never past the update's deadline.
    int requestSeconds() const {
        const auto left =
            std::chrono::ceil<std::chrono::seconds>(deadline_ - SteadyClock::now()).count();
        return static_cast<int>(std::clamp<std::int64_t>(left, 1, kRequestSeconds));
    }

    // Counts the page's numbers; false once the listing has named more distinct orders than
    // the bound.
    bool takeNumbers(const std::vector<std::string>& numbers) {
        for (const std::string& number : numbers) {
            distinct_.insert(number);
        }
        return distinct_.size() <= mostOrders_;
    }

    std::size_t mostOrders() const { return mostOrders_; }

  private:
    static constexpr std::int64_t kRequestSeconds = 120;
    std::size_t mostOrders_;
    SteadyClock::time_point deadline_;
    std::unordered_set<std::string> distinct_;
};

ShopFailure outOfTimeFailure(const std::string& shopName, std::chrono::seconds updateTime) {
    return ShopFailure{shopName, ShopFailureKind::kOutOfTime,
                       "更新超过 " + std::to_string(updateTime.count() / 60) + " 分钟未完成"};
}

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
    OrderFetcher(const ServiceAddresses& addresses, const StoredOrders& stored,
                 const FetchBounds& bounds)
        : backOffice_(addresses.backOffice),
          caFile_(addresses.caFile),
          stored_(stored),
          bounds_(bounds),
          deadline_(saturatingLater(SteadyClock::now(), bounds.updateTime)) {}

    ShopFetch fetchShop(const std::string& shopName, std::string cookies, HttpSession& session,
                        std::stop_token stop) const {
        ShopBounds bounds(bounds_, deadline_);
        ShopFetch fetch;
        Listing listing;
        if (!listShop(shopName, cookies, session, stop, bounds, listing, fetch)) {
            return fetch;
        }
        std::vector<std::string>& numbers = listing.numbers;
        fetch.records.reserve(numbers.size());
        std::unordered_set<std::string> gone;
        fetchDetails(shopName, numbers, cookies, session, stop, bounds, fetch, gone);
        if (listing.cutOff && !stop.stop_requested()) {
            // The listing ended before its end: what was fetched is stored, the shop keeps
            // the rest of its stored orders, and nothing is judged.
            fetch.listing = ShopListing::kCutOff;
            if (!fetch.failure || listing.cutOff->kind == ShopFailureKind::kTooLarge) {
                fetch.failure = std::move(listing.cutOff);
            }
        }
        std::erase_if(numbers,
                      [&gone](const std::string& number) { return gone.contains(number); });
        fetch.listed = std::move(numbers);
        return fetch;
    }

  private:
    struct Listing {
        std::vector<std::string> numbers;   // in listing order
        std::optional<ShopFailure> cutOff;  // why the listing ended before its end
    };

    // The list pages. False, with `fetch` the shop's whole outcome, when the listing failed;
    // true when its numbers are worth their details (all of them, or those before a bound).
    bool listShop(const std::string& shopName, std::string& cookies, HttpSession& session,
                  std::stop_token stop, ShopBounds& bounds, Listing& listing,
                  ShopFetch& fetch) const {
        PatternMatcher matcher;
        std::int64_t total = 0;
        listing.cutOff = ShopFailure{shopName, ShopFailureKind::kCutOff,
                                     std::to_string(kMaxListPages) + " pages"};
        for (int pageNo = 1; pageNo <= kMaxListPages && !stop.stop_requested(); ++pageNo) {
            if (bounds.outOfTime()) {
                fetch = listingFailed(outOfTimeFailure(shopName, bounds_.updateTime));
                return false;
            }
            HttpRequestOptions options = backOfficeRequest(session, stop);
            options.deadlineSeconds = bounds.requestSeconds();
            HttpResponse response;
            const std::string page = urlDecode(
                httpRequest(ungroupOrdersUrl(backOffice_, pageNo), cookies, options, &response),
                true);
            if (const std::optional<ShopFailureKind> kind = requestFailure(response)) {
                fetch = listingFailed(ShopFailure{shopName, *kind, response.statusText});
                return false;
            }
            const AnswerKind kind = listPageKind(page);
            if (kind != AnswerKind::kData) {
                // Not a listing. Only the back office's word that the login is no longer
                // valid drops the shop's orders; anything else keeps them.
                fetch.failure = answerFailure(shopName, kind, page);
                fetch.keepStored = kind != AnswerKind::kLoginInvalid;
                fetch.listing = kind == AnswerKind::kLoginInvalid ? ShopListing::kLoginRefused
                                                                  : ShopListing::kListingFailed;
                return false;
            }
            std::optional<std::vector<std::string>> found =
                orderNumbers(matcher, page, kOrderListPageSize);
            if (!found) {
                listing.cutOff = ShopFailure{shopName, ShopFailureKind::kTooLarge,
                                             "第 " + std::to_string(pageNo) + " 页列出超过 " +
                                                 std::to_string(kOrderListPageSize) + " 单"};
                return true;
            }
            if (!bounds.takeNumbers(*found)) {
                listing.cutOff = ShopFailure{shopName, ShopFailureKind::kTooLarge,
                                             "超过 " + std::to_string(bounds.mostOrders()) + " 单"};
                return true;
            }
            if (pageNo == 1) {
                total = listTotal(page);
            }
            const bool fullPage = found->size() >= static_cast<std::size_t>(kOrderListPageSize);
            for (std::string& number : *found) {
                listing.numbers.push_back(std::move(number));
            }
            // A short page ends the listing once the stated total is reached; without a
            // usable total only a page without orders does.
            const bool reachedTotal =
                total > 0 && static_cast<std::int64_t>(listing.numbers.size()) >= total;
            if (found->empty() || (!fullPage && reachedTotal)) {
                listing.cutOff.reset();
                return true;
            }
            pumpPendingInput();
        }
        return true;
    }

    // A listing that judges nothing: the shop keeps its stored orders.
    static ShopFetch listingFailed(ShopFailure failure) {
        ShopFetch fetch;
        fetch.failure = std::move(failure);
        fetch.keepStored = true;
        fetch.listing = ShopListing::kListingFailed;
        return fetch;
    }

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
                      const ShopBounds& bounds, ShopFetch& fetch,
                      std::unordered_set<std::string>& gone) const {
        HttpRequestOptions options = backOfficeRequest(session, stop);
        options.method = kHttpPost;
        options.extraHeaders = orderDetailHeaders();
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            if (stop.stop_requested()) {
                return;
            }
            if (bounds.outOfTime()) {
                // The rest keep their stored records; the listing judges nothing gone.
                keepStoredRecords(numbers, i, fetch);
                fetch.listing = ShopListing::kDetailsFailed;
                fetch.failure =
                    fetch.failure.value_or(outOfTimeFailure(shopName, bounds_.updateTime));
                return;
            }
            const std::string& orderSn = numbers[i];
            options.body = orderDetailBody(orderSn);
            options.deadlineSeconds = bounds.requestSeconds();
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
                keepStoredRecords(numbers, i + 1, fetch);
                return;
            }
        }
    }

    void keepStoredRecords(const std::vector<std::string>& numbers, std::size_t from,
                           ShopFetch& fetch) const {
        for (std::size_t rest = from; rest < numbers.size(); ++rest) {
            keepStoredRecord(numbers[rest], fetch);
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
    FetchBounds bounds_;
    SteadyClock::time_point deadline_;
};

std::string progressText(int shopsDone, int shopCount, long long orders) {
    return "正在更新: " + std::to_string(shopsDone) + "/" + std::to_string(shopCount) + " 店铺, " +
           std::to_string(orders) + " 单";
}

}  // namespace

std::vector<ShopFetch> fetchAllShops(AppContext& context, const SettingsSnapshot& settings,
                                     const StoredOrders& stored,
                                     const std::vector<ShopToFetch>& shops, std::stop_token stop,
                                     const UpdateProgressObserver& observer,
                                     const FetchBounds& bounds) {
    const OrderFetcher fetcher(settings.addresses, stored, bounds);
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
