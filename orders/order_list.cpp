#include "orders/order_list.h"

#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "config/shop_registry.h"
#include "core/decimal_value.h"
#include "core/message_codes.h"
#include "net/usage_counter.h"
#include "orders/new_order_sound.h"
#include "orders/order_store.h"
#include "orders/order_time_left.h"
#include "orders/shop_order_counts.h"
#include "text/blanks.h"
#include "text/date_time.h"
#include "text/text_cut.h"

namespace veltrane {

namespace {

// What one pass over the store gives.
struct ListedOrders {
    std::vector<OrderRow> rows;
    std::vector<CountedOrder> counted;
    std::vector<std::string> goods;  // each goods text once, in the order first seen
    int hidden = 0;
};

// What the rows show besides the store's fields: the time left at `now` under `limits`, and
// the marks of the last update's new orders.
struct RowMarks {
    std::int64_t now = 0;
    GroupTimeLimits limits;
    std::unordered_set<std::string> newNumbers;
};

ListedOrders listOrders(const OrderStore& store, std::string_view feature, bool showAll,
                        const RowMarks& marks) {
    ListedOrders listed;
    const int count = store.count();
    listed.counted.reserve(static_cast<std::size_t>(count));
    listed.rows.reserve(static_cast<std::size_t>(count));
    std::unordered_set<std::string_view> seenGoods;
    for (int i = 0; i < count; ++i) {
        const std::string_view receiver = store.field(i, 7);
        const std::string_view shop = store.field(i, 1);
        const std::string_view goods = store.field(i, 4);
        if (seenGoods.insert(goods).second) {
            listed.goods.emplace_back(goods);
        }
        const bool shown =
            showAll || feature.empty() || findGbk(receiver, feature) == std::string_view::npos;
        listed.counted.push_back(CountedOrder{std::string(shop), !shown});
        if (shown) {
            OrderRow& row = listed.rows.emplace_back(
                orderRowOf(static_cast<int>(listed.rows.size()), shop, store.field(i, 3), goods,
                           store.field(i, 5), store.field(i, 6), receiver));
            applyTimeLeft(row, store.field(i, 6), marks.now, marks.limits);
            row.isNew = !marks.newNumbers.empty() &&
                        marks.newNumbers.contains(std::string(store.field(i, 2)));
        } else {
            ++listed.hidden;
        }
    }
    return listed;
}

// The combo lists the goods newest-first-seen on top: each text inserted at the top in store
// order; blank texts are left out.
std::vector<std::string> comboItems(const std::vector<std::string>& goods) {
    std::vector<std::string> items;
    items.reserve(goods.size());
    for (auto it = goods.rbegin(); it != goods.rend(); ++it) {
        if (!trimBlanks(*it).empty()) {
            items.push_back(*it);
        }
    }
    return items;
}

std::vector<std::string> listedShopNames(const WindowState& window) {
    std::vector<std::string> names;
    for (ShopRow& row : window.shopRows()) {
        names.push_back(std::move(row.name));
    }
    return names;
}

}  // namespace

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
    ReceiverParts parts = splitReceiverBlock(receiver);
    OrderRow row;
    row.number = std::to_string(index + 1);
    row.shopName = shopName;
    row.variant = variant;
    row.goods = goods;
    row.groupId = groupId;
    row.time = orderTimeText(time);
    row.receiver = std::move(parts[0]);
    row.mobile = std::move(parts[1]);
    row.province = std::move(parts[2]);
    row.city = std::move(parts[3]);
    row.district = std::move(parts[4]);
    row.address = std::move(parts[5]);
    return row;
}

void reloadOrderList(AppContext& context) {
    if (!context.paths().ready()) {
        return;  // before the start-up has laid out the data folder
    }
    refreshUsageCounter(context);
    std::lock_guard reload(context.locks.orderListReload);
    WindowState& window = context.window;
    window.setOrderRows({});
    window.setGoodsItems({});

    RowMarks marks{context.clock.unixTime(), groupTimeLimits(context.settingsPath()),
                   context.newOrderNumbers()};
    ListedOrders listed;
    std::int32_t total = 0;
    {
        OrderStore store(&context.locks.orderStore);
        if (!store.open(context.orderStorePath())) {
            context.messages.showTimedMessage(
                TimedMessage{"数据库打开失败,无法从数据库更新待成团订单!"});
            return;
        }
        const bool showAll = context.showAllOnce.exchange(false);
        total = store.count();
        listed = listOrders(store, window.text(TextControl::kUpdateFeature), showAll, marks);
        store.close();
    }
    context.orderTotal.store(total);
    recountShopOrders(context.shopRegistryPath(), listedShopNames(window), listed.counted);

    window.setOrderRows(std::move(listed.rows));
    window.setGoodsItems(comboItems(listed.goods));
    window.setEnabled(Button::kShowAllOrders, true);
    soundNewOrderNotice(context);
    window.setText(
        TextControl::kOrderNavigation,
        "待团订单[" + std::to_string(total - listed.hidden) + "/" + std::to_string(total) + "]");
    reloadShopList(context);
}

bool startOrderListReload(AppContext& context) {
    return context.workers.start([&context](std::stop_token) { reloadOrderList(context); });
}

bool confirmReloadOrderList(AppContext& context) {
    const int answer = context.messages.showTimedMessage(
        TimedMessage{"是否重新加载列表？", "警告", kStyleYesNoWarning, MessageOwner::kMainWindow});
    if (answer != kResultYes) {
        return false;
    }
    reloadOrderList(context);
    return true;
}

void showAllOrdersOnce(AppContext& context) {
    context.window.setEnabled(Button::kShowAllOrders, false);
    context.showAllOnce.store(true);
    reloadOrderList(context);
}

bool confirmClearOrderList(AppContext& context) {
    const int answer = context.messages.showTimedMessage(
        TimedMessage{"是否清空列表？", "警告", kStyleYesNoWarning, MessageOwner::kMainWindow});
    if (answer != kResultYes) {
        return false;
    }
    context.window.setOrderRows({});
    return true;
}

}  // namespace veltrane
