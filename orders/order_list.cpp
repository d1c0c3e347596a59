/*
 * Builds the order list window from the order store. One pass reads every stored record and
 * collects the rows (or, for a window state that keeps no rows, per-goods counts), each goods
 * text, and each order's shop with whether it is hidden. reloadOrderList drives this under the
 * reload lock: it reads the store, recounts the shops' orders against 店铺.cfg, refills the goods
 * combo, and narrows the rows by the window's filter, keeping ticks and the current row by order
 * number. narrowOrderList redoes only the narrowing, over the listed rows kept from the last
 * reload. orderListNotice words what a failed update leaves the list showing.
 */
#include "orders/order_list.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "config/profile_document.h"
#include "config/profile_lock.h"
#include "config/settings_snapshot.h"
#include "config/shop_registry.h"
#include "core/decimal_value.h"
#include "core/message_codes.h"
#include "journal/journal_figures.h"
#include "journal/journal_file.h"
#include "net/usage_counter.h"
#include "orders/new_order_sound.h"
#include "orders/order_store_file.h"
#include "orders/order_time_left.h"
#include "orders/shop_order_counts.h"
#include "text/blanks.h"
#include "text/date_time.h"
#include "text/text_cut.h"

namespace veltrane {

namespace {

// What one pass over the store gives.
struct ListedOrders {
    // Each shown record's row, in store order; empty when only counting.
    std::vector<OrderRow> rows;
    // Instead of rows, for a window state that keeps none: by goods, how many listed orders
    // pass the filter's text.
    std::unordered_map<std::string, int> passingByGoods;
    // One entry per record read, shown or hidden, so the shop counts cover every stored order.
    std::vector<CountedOrder> counted;
    std::vector<std::string> goods;  // each goods text once, in the order first seen
};

// One pass over the store's records. `countFilter`: nullptr to build the rows; otherwise only
// passingByGoods is counted, each row built and dropped in turn.
class OrderListing {
  public:
    // `count` is the store's record count and is only used to reserve; counted always gets one
    // entry per record, rows only when building rows.
    OrderListing(std::string_view feature, bool showAll,
                 const std::unordered_set<std::string>& newNumbers, const OrderFilter* countFilter,
                 int count)
        : feature_(feature), showAll_(showAll), newNumbers_(newNumbers), countFilter_(countFilter) {
        listed_.counted.reserve(static_cast<std::size_t>(count));
        if (countFilter == nullptr) {
            listed_.rows.reserve(static_cast<std::size_t>(count));
        }
    }

    // Field indexes as read here: 1 shop, 2 order number, 3 variant, 4 goods, 5 group id, 6 time,
    // 7 receiver block.
    void add(const store_format::RecordView& record) {
        const std::string_view receiver = record.field(7);
        const std::string_view shop = record.field(1);
        const std::string_view goods = record.field(4);
        // Goods are noted before the feature test, so the goods of hidden orders still reach the
        // combo.
        if (seenGoods_.emplace(goods).second) {
            listed_.goods.emplace_back(goods);
        }
        // An order is hidden when its receiver block contains the feature text; showAll or an
        // empty feature shows every order.
        const bool shown =
            showAll_ || feature_.empty() || findGbk(receiver, feature_) == std::string_view::npos;
        listed_.counted.push_back(CountedOrder{std::string(shop), !shown});
        if (!shown) {
            return;
        }
        // With no filter text every shown order passes, so no row is built and the goods are
        // tallied straight from the record.
        if (countFilter_ != nullptr && countFilter_->text.empty()) {
            ++listed_.passingByGoods[std::string(goods)];
        } else if (countFilter_ != nullptr) {
            // The row is built only to test the text against the split receiver parts; goods are
            // left out here and matched when the count is shown, so one tally serves any goods
            // choice.
            const OrderRow row = orderRowOf(0, shop, record.field(3), goods, record.field(5),
                                            record.field(6), receiver);
            if (orderRowPasses(row, OrderFilter{{}, countFilter_->text})) {
                ++listed_.passingByGoods[row.goods];
            }
        } else {
            // The index is the row's position, so row numbers run 1, 2, 3 and so on over the shown
            // orders in store order.
            OrderRow& row = listed_.rows.emplace_back(
                orderRowOf(static_cast<int>(listed_.rows.size()), shop, record.field(3), goods,
                           record.field(5), record.field(6), receiver));
            row.orderNumber = record.field(2);
            row.isNew = !newNumbers_.empty() && newNumbers_.contains(row.orderNumber);
        }
    }

    ListedOrders take() { return std::move(listed_); }

  private:
    std::string_view feature_;
    bool showAll_;
    const std::unordered_set<std::string>& newNumbers_;
    const OrderFilter* countFilter_;
    std::unordered_set<std::string> seenGoods_;
    ListedOrders listed_;
};

// The combo lists the goods newest-first-seen below its top entry (every goods): each text
// inserted at the top in store order; blank texts are left out. No goods: no entries.
std::vector<std::string> comboItems(const std::vector<std::string>& goods) {
    // Example: goods A, " ", B (first-seen order) give the top entry, then B, then A; the blank
    // text is dropped.
    std::vector<std::string> items;
    items.reserve(goods.size() + 1);
    for (auto it = goods.rbegin(); it != goods.rend(); ++it) {
        if (!trimBlanks(*it).empty()) {
            items.push_back(*it);
        }
    }
    if (!items.empty()) {
        items.insert(items.begin(), std::string(kAllGoodsItem));
    }
    return items;
}

// Fills the combo with its entries showing the chosen goods, or the top entry when the store
// no longer holds it (the filter then drops it).
void showGoods(WindowState& window, std::vector<std::string> items) {
    // Index 0 is the top entry; -1 (nothing chosen) only when the combo gets no entries.
    int chosen = items.empty() ? -1 : 0;
    OrderFilter filter = window.orderFilter();
    if (!filter.goods.empty()) {
        // The search starts past the top entry, which names no goods.
        const auto found =
            std::find(items.begin() + (items.empty() ? 0 : 1), items.end(), filter.goods);
        if (found != items.end()) {
            chosen = static_cast<int>(found - items.begin());
        } else {
            // The stale goods choice is cleared in the filter, so the narrowing that follows shows
            // every goods rather than none.
            filter.goods.clear();
            window.setOrderFilter(std::move(filter));
        }
    }
    window.setGoodsItems(std::move(items));
    window.setCurrentGoodsIndex(chosen);
}

// The shops as 店铺.cfg holds them now (another process may have added one since the window's
// shop list was read).
std::vector<std::string> registryShopNames(const std::string& registryPath) {
    return withProfileLock(registryPath,
                           [&] { return ProfileDocument::load(registryPath).sectionNames(); });
}

bool contains(std::string_view text, std::string_view part) {
    return findGbk(text, part) != std::string_view::npos;
}

// The goods the combo has chosen; empty for its top entry or none.
std::string chosenGoods(const WindowState& window) {
    const int index = window.currentGoodsIndex();
    const std::vector<std::string> items = window.goodsItems();
    // Index 0 (the top entry), -1 (none) and an index past the items all mean no goods filter.
    if (index < 1 || static_cast<std::size_t>(index) >= items.size()) {
        return {};
    }
    return items[static_cast<std::size_t>(index)];
}

void showOrderNavigation(AppContext& context, std::size_t shown) {
    // Shows "待团订单[shown/total]", the total being the store's record count from the last reload
    // that read the store.
    context.window.setText(TextControl::kOrderNavigation,
                           "待团订单[" + std::to_string(shown) + "/" +
                               std::to_string(context.orderTotal.load()) + "]");
}

// What a reload leaves a window state that keeps no rows: how many rows pass the filter.
void showOrderCount(AppContext& context, const std::unordered_map<std::string, int>& byGoods) {
    const OrderFilter filter = context.window.orderFilter();
    int count = 0;
    // byGoods holds only orders that passed the filter text; here the goods choice is applied.
    // Example: {A:3, B:2} shows 3 with goods A chosen, 5 with none.
    for (const auto& [goods, passing] : byGoods) {
        if (filter.goods.empty() || goods == filter.goods) {
            count += passing;
        }
    }
    context.window.setShownOrderCount(count);
    showOrderNavigation(context, static_cast<std::size_t>(count));
}

// The numbers of the ticked orders: those ticked on screen, and the hidden listed orders that
// were ticked when they last showed.
std::unordered_set<std::string> checkedOrderNumbers(const WindowState& window) {
    std::unordered_set<std::string> marks;
    // Listed rows carry the ticks of orders that may now be hidden; the visible rows are read
    // after them, so their current tick, set or cleared, wins.
    for (const OrderRow& row : window.listedOrderRows()) {
        if (row.checked) {
            marks.insert(row.orderNumber);
        }
    }
    for (const OrderRow& row : window.orderRows()) {
        if (row.checked) {
            marks.insert(row.orderNumber);
        } else {
            marks.erase(row.orderNumber);
        }
    }
    return marks;
}

// narrowOrderList with the reload lock held, over the listed orders `listed` (which become the
// window's listed orders), their time left under `limits`.
void showNarrowedRows(AppContext& context, std::vector<OrderRow> listed,
                      const GroupTimeLimits& limits) {
    WindowState& window = context.window;
    // The current row is remembered by order number, since the narrowing renumbers the rows.
    const std::optional<OrderRow> current = window.orderRow(window.currentOrderRow());
    const std::unordered_set<std::string> marks = checkedOrderNumbers(window);
    const OrderFilter filter = window.orderFilter();
    const std::int64_t now = context.clock.unixTime();
    std::vector<OrderRow> narrowed;
    int currentRow = -1;
    for (OrderRow& row : listed) {
        // Ticks are restored on every listed row before the filter, so a hidden order keeps its
        // tick for a later narrowing.
        row.checked = !marks.empty() && marks.contains(row.orderNumber);
        if (!orderRowPasses(row, filter)) {
            continue;
        }
        if (current && current->orderNumber == row.orderNumber) {
            currentRow = static_cast<int>(narrowed.size());
        }
        OrderRow& shownRow = narrowed.emplace_back(row);
        // Shown numbers are the row's 1-based place among the passing rows, not its place in the
        // store.
        shownRow.number = std::to_string(narrowed.size());
        // Time left is worked out from now on each narrowing, so it is current even when the rows
        // come from an earlier reload.
        applyTimeLeft(shownRow, now, limits);
    }
    const std::size_t count = narrowed.size();
    window.setListedOrderRows(std::move(listed));
    window.setOrderRows(std::move(narrowed));
    // Stays -1 when the current order no longer passes or is gone.
    window.setCurrentOrderRow(currentRow);
    showOrderNavigation(context, count);
}

}  // namespace

// Trailing zero parts are dropped: 14:30:00 gives the date plus 14时30分, 14:00:00 the date plus
// 14时, midnight the date alone; a nonzero second keeps all three parts.
std::string orderTimeText(std::string_view orderTime) {
    const DateTime when = unixTimeToDateTime(decimalValue(orderTime));
    std::string text = std::to_string(when.year) + "年" + std::to_string(when.month) + "月" +
                       std::to_string(when.day) + "日";
    if (when.second != 0) {
        text += std::to_string(when.hour) + "时" + std::to_string(when.minute) + "分" +
                std::to_string(when.second) + "秒";
    } else if (when.minute != 0) {
        text += std::to_string(when.hour) + "时" + std::to_string(when.minute) + "分";
    } else if (when.hour != 0) {
        text += std::to_string(when.hour) + "时";
    }
    return text;
}

OrderRow orderRowOf(int index, std::string_view shopName, std::string_view variant,
                    std::string_view goods, std::string_view groupId, std::string_view time,
                    std::string_view receiver) {
    // The receiver block splits into six parts, taken in order as name, mobile, province, city,
    // district and address.
    ReceiverParts parts = splitReceiverBlock(receiver);
    OrderRow row;
    row.number = std::to_string(index + 1);
    row.shopName = shopName;
    row.variant = variant;
    row.goods = goods;
    row.groupId = groupId;
    row.time = orderTimeText(time);
    row.placedAt = orderUnixTime(time);
    row.receiver = std::move(parts[0]);
    row.mobile = std::move(parts[1]);
    row.province = std::move(parts[2]);
    row.city = std::move(parts[3]);
    row.district = std::move(parts[4]);
    row.address = std::move(parts[5]);
    return row;
}

// Goods must match exactly; the text only needs to occur in the receiver, province, city, district
// or address, never in the mobile or the shop.
bool orderRowPasses(const OrderRow& row, const OrderFilter& filter) {
    if (!filter.goods.empty() && row.goods != filter.goods) {
        return false;
    }
    if (filter.text.empty()) {
        return true;
    }
    return contains(row.receiver, filter.text) || contains(row.province, filter.text) ||
           contains(row.city, filter.text) || contains(row.district, filter.text) ||
           contains(row.address, filter.text);
}

std::string orderListNotice(const UpdateReport& report, std::optional<std::int64_t> listedAt,
                            std::int64_t now) {
    // No notice when every shop updated and the store was written.
    if (report.failedShops.empty() && !report.writeFailed) {
        return {};
    }
    UpdateReport failures = report;
    failures.journalProblem.reset();  // the list is whole all the same
    const std::string summary = updateFailureSummary(failures);
    // Without a listing time, or when the write failed, the wording says the list was not updated.
    if (!listedAt || report.writeFailed) {
        return "列表未能更新, " + summary;
    }
    const DateTime when = unixTimeToDateTime(*listedAt);
    const DateTime today = unixTimeToDateTime(now);
    // The date is added only when the listing is not from today; the time is two-digit, so 9:05
    // shows as "09:05".
    std::string time = when.day == today.day && when.month == today.month && when.year == today.year
                           ? std::string()
                           : std::to_string(when.month) + "月" + std::to_string(when.day) + "日 ";
    const auto twoDigits = [](int value) {
        return std::string(value < 10 ? "0" : "") + std::to_string(value);
    };
    time += twoDigits(when.hour) + ":" + twoDigits(when.minute);
    return "列表为 " + time + " 的订单, " + summary;
}

void showOrderListNotice(AppContext& context, const UpdateReport& report) {
    std::optional<std::int64_t> listedAt;
    // The journal is read only when the notice can name a listing time; create=false keeps a
    // missing journal from being created, and any failed open or read leaves listedAt empty.
    if (!report.failedShops.empty() && !report.writeFailed) {
        std::vector<std::string> shops;
        for (const ShopFailure& failure : report.failedShops) {
            shops.push_back(failure.shopName);
        }
        JournalOptions reader;
        reader.create = false;
        JournalResult<OpenedJournal> opened =
            Journal::open(orderJournalPath(context.paths()), reader);
        if (opened) {
            const JournalResult<std::optional<std::int64_t>> oldest =
                oldestListing(*opened->journal, shops);
            listedAt = oldest ? oldest.value() : std::nullopt;
        }
    }
    context.window.setText(TextControl::kOrderListNotice,
                           orderListNotice(report, listedAt, context.clock.unixTime()));
}

void reloadOrderList(AppContext& context) {
    if (!context.paths().ready()) {
        return;  // before the start-up has laid out the data folder
    }
    // The settings are loaded again from the settings file on each such call.
    reloadOrderList(context, loadSettingsSnapshot(context.settingsPath()));
}

void reloadOrderList(AppContext& context, const SettingsSnapshot& settings) {
    if (!context.paths().ready()) {
        return;  // before the start-up has laid out the data folder
    }
    refreshUsageCounter(context, settings.addresses);
    // The reload lock is held to the end, so a narrowing cannot run between the store read and the
    // rows being shown.
    std::lock_guard reload(context.locks.orderListReload);
    WindowState& window = context.window;
    ListedOrders listed;
    std::int32_t total = 0;
    {
        OrderStoreFile store(&context.locks.orderStore);
        const bool opened = store.open(context.orderStorePath());
        // The show-all flag is taken only when the store opened, so a failed open leaves it set
        // for the next reload.
        const bool showAll = opened && context.showAllOnce.exchange(false);
        const OrderFilter filter = window.orderFilter();
        const std::string feature = window.text(TextControl::kUpdateFeature);
        const std::unordered_set<std::string> newNumbers = window.newOrderNumbers();
        OrderListing listing(feature, showAll, newNumbers,
                             window.keepsOrderRows() ? nullptr : &filter, store.count());
        // On failure the rows and the combo are emptied, but orderTotal, the shop counts and the
        // show-all button are left as they were.
        if (!opened || !store.forEachRecord([&listing](const store_format::RecordView& record) {
                listing.add(record);
            })) {
            window.setOrderRows({});
            window.setListedOrderRows({});
            window.setGoodsItems({});
            context.messages.showTimedMessage(
                TimedMessage{"数据库打开失败,无法从数据库更新待成团订单!"});
            return;
        }
        total = store.count();
        listed = listing.take();
    }
    context.orderTotal.store(total);
    const std::string registryPath = context.shopRegistryPath();
    // The shop names are read from 店铺.cfg again, not taken from the window's shop list.
    recountShopOrders(registryPath, registryShopNames(registryPath), listed.counted);

    showGoods(window, comboItems(listed.goods));
    if (window.keepsOrderRows()) {
        showNarrowedRows(context, std::move(listed.rows), timeLimitsOf(settings.alerts));
    } else {
        showOrderCount(context, listed.passingByGoods);
    }
    // This re-enables the button that showAllOrdersOnce disables, and only when the store was
    // read.
    window.setEnabled(Button::kShowAllOrders, true);
    soundNewOrderNotice(context);
    reloadShopList(context, settings.loginCacheKey);
}

void takeChosenGoods(WindowState& window) {
    OrderFilter filter = window.orderFilter();
    filter.goods = chosenGoods(window);
    window.setOrderFilter(std::move(filter));
}

void takeOrderFilterText(WindowState& window) {
    // The text is trimmed, so a filter made only of blanks filters nothing.
    window.setOrderFilter(
        OrderFilter{chosenGoods(window), trimBlanks(window.text(TextControl::kOrderFilter))});
}

void narrowOrderList(AppContext& context) {
    std::lock_guard reload(context.locks.orderListReload);
    // Reuses the last reload's listed rows without reading the store; the time limits are read
    // from the settings file each time.
    showNarrowedRows(context, context.window.listedOrderRows(),
                     groupTimeLimits(context.settingsPath()));
}

bool startOrderListReload(AppContext& context) {
    // Runs the reload on a worker; the result is what workers.start returns, and the stop token is
    // not watched.
    return context.workers.start([&context](std::stop_token) { reloadOrderList(context); });
}

bool confirmReloadOrderList(AppContext& context) {
    const int answer = context.messages.showTimedMessage(
        TimedMessage{"是否重新加载列表？", "警告", kStyleYesNoWarning, MessageOwner::kMainWindow});
    if (answer != kResultYes) {
        return false;
    }
    // On yes the reload runs on the calling thread.
    reloadOrderList(context);
    return true;
}

void showAllOrdersOnce(AppContext& context) {
    context.window.setEnabled(Button::kShowAllOrders, false);
    // The filter and its text are cleared before the flag is set, so the reload shows every stored
    // order, hidden ones included.
    context.window.setOrderFilter({});
    context.window.setText(TextControl::kOrderFilter, "");
    context.showAllOnce.store(true);
    reloadOrderList(context);
}

bool confirmClearOrderList(AppContext& context) {
    const int answer = context.messages.showTimedMessage(
        TimedMessage{"是否清空列表？", "警告", kStyleYesNoWarning, MessageOwner::kMainWindow});
    if (answer != kResultYes) {
        return false;
    }
    // Only the rows are cleared; the store, the goods combo and the navigation text stay as they
    // were.
    context.window.setOrderRows({});
    context.window.setListedOrderRows({});
    return true;
}

}  // namespace veltrane
