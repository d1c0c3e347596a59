// What an order update asks the back office, shop by shop: the listing pages, then the detail
// of every listed order. Runs on the update's workers (net/parallel_shops.h), each shop with
// its own session; within a shop the requests go one at a time in this order.
//
// Per shop: the row's login cookies are unsealed and sent with every request of the shop,
// merged with the cookies the answers set. List pages of 30 orders are requested until a page
// lists no order, or a short page once the number of orders found reaches the first page's
// total (at most kMaxListPages pages: past them the listing is cut off and decides nothing).
// Then the details of every order number are requested, one record per described order.
//
// Bounds (FetchBounds), so that no back office can make an update hold unbounded memory or
// the folder's update lock without end. A page that lists more orders than the page size the
// request asks for (kOrderListPageSize; none of its numbers is taken), or a listing that names
// more distinct orders than mostShopOrders, ends the listing there and fails the shop
// (kTooLarge): as with a listing cut off at kMaxListPages, the numbers taken before get their
// details and nothing is judged. Once the update has run for updateTime, every shop not done
// fails (kOutOfTime): a listing not finished decides nothing, details not asked keep their
// stored records; each request is bounded by the time left as well. Either way the shop keeps
// what was known, as below.
//
// What could not be learned keeps what was known (orders/order_answers.h tells the answers
// apart): a shop whose listing failed (no whole answer, an answer that a redirect brought from
// another origin (722, httpRequest's answerFromOrigin), a status other than 2xx, a page that is
// no listing) keeps its stored orders; an order whose detail failed keeps its stored record, if
// there is one. Either names the shop as failed. Only a page saying that the shop's login is no
// longer valid drops the shop's orders, and only the answer that an order is gone drops that
// order (it is then no longer among the listed numbers either).
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/settings_snapshot.h"
#include "core/app_context.h"
#include "journal/order_journal.h"
#include "net/service_addresses.h"
#include "orders/order_record.h"
#include "orders/update_report.h"

namespace veltrane {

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
    // Every number the listing gave that the back office did not call gone, in listing order.
    std::vector<std::string> listed;
};

// How far one update goes; see the top of this file.
inline constexpr std::size_t kMostShopOrders = 5000;  // a shop's waiting orders: a few hundred
inline constexpr std::chrono::seconds kLongestUpdate{30 * 60};
struct FetchBounds {
    std::size_t mostShopOrders = kMostShopOrders;
    std::chrono::seconds updateTime = kLongestUpdate;  // from the start of fetchAllShops
};

// A shop to fetch: its name (the section in 店铺.cfg) and its sealed login.
struct ShopToFetch {
    std::string name;
    std::string sealedLogin;
};

struct UpdateProgress {
    int shopsDone = 0;
    int shopCount = 0;
    long long orders = 0;  // records learned so far
};
using UpdateProgressObserver = std::function<void(const UpdateProgress&)>;

// Fans out: every shop fetched on the update's workers, a slot per shop in the given order.
// Work that broke off (a fault) is not trusted: the shop keeps its stored orders. Shows the
// progress on the countdown line ("正在更新: 12/200 店铺, 340 单") and tells `observer`.
std::vector<ShopFetch> fetchAllShops(AppContext& context, const SettingsSnapshot& settings,
                                     const StoredOrders& stored,
                                     const std::vector<ShopToFetch>& shops, std::stop_token stop,
                                     const UpdateProgressObserver& observer,
                                     const FetchBounds& bounds = {});

}  // namespace veltrane
