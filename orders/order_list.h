// The order list 超级列表框_订单: rebuilt from the order store by reloadOrderList, with the
// receiver-feature exclusion, the per-shop counters in 店铺.cfg, the goods combo, the label
// 导航_待团订单 and the new-order notice; narrowed by the goods combo and the filter box; and
// the commands around it.
//
// Two lists: the listed orders (every stored order the exclusion lets through, kept in the
// window state) and the shown rows (those of them that pass the filter). Every command on the
// list (check marks, current row, links, QR codes) acts on the shown rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/settings_snapshot.h"
#include "core/app_context.h"
#include "core/window_state.h"
#include "orders/order_record.h"
#include "orders/update_report.h"

namespace veltrane {

// The 时间 column of an order time (record field 6, seconds since 1970, China time; a longer
// number is cut to its first ten digits): "2019年10月25日15时53分37秒", without leading zeros,
// the time of day shortened to "…时…分" when the seconds are zero, to "…时" when minutes and
// seconds are zero, and left out at midnight. An empty or non-numeric text reads as 0.
std::string orderTimeText(std::string_view orderTime);

// The row of a record: its fields, the time text, the order's time as the time left reads it
// (orderUnixTime) and the six parts of the receiver block.
OrderRow orderRowOf(int index, std::string_view shopName, std::string_view variant,
                    std::string_view goods, std::string_view groupId, std::string_view time,
                    std::string_view receiver);

// The goods combo's top entry, there whenever the combo lists goods: every goods.
inline constexpr std::string_view kAllGoodsItem = "全部商品";

// Whether a row passes the filter: its goods is the chosen goods (when one is chosen), and
// its receiver name, province, city, district or address contains the filter text (when there
// is one; case-sensitive, whole GBK characters).
bool orderRowPasses(const OrderRow& row, const OrderFilter& filter);

// The order page's notice after an update (TextControl::kOrderListNotice): empty when every
// shop was listed and the store written; otherwise how old the listed orders are, by the time
// `listedAt` (China time) the failed shops were last listed whole, and what failed:
// "列表为 10:32 的订单, 上次更新 2 个店铺失败: 店A(网络), 店B(登录)", the date before the time when
// it is not the day of `now` ("12月14日 10:32"); "列表未能更新, 上次更新 …" when no such time is
// known (a failed shop never listed whole, the journal unreadable) or the store was not written.
std::string orderListNotice(const UpdateReport& report, std::optional<std::int64_t> listedAt,
                            std::int64_t now);
// Sets that notice after an update, the time read from the order journal.
void showOrderListNotice(AppContext& context, const UpdateReport& report);

// Rebuilds the listed orders, goods combo, counters and label from the store, then shows the
// listed orders that pass the window's filter (narrowOrderList); refreshes the usage counter
// first and the shop list at the end. Each row is marked new when the last order update found
// its number new (WindowState::newOrderNumbers). A record is not listed when the text of
// 编辑框_设置_更新特征 occurs in its receiver block, unless the feature is empty or showAllOnce is
// set (which the reload clears). The combo keeps the chosen goods while the store still holds
// it; otherwise the filter drops it and the combo shows kAllGoodsItem. The list is rebuilt and
// then narrowed as narrowOrderList does, so check marks and the current row stay with their
// orders (by order number) through every reload, an update's included; an order no longer
// stored goes with its mark. Reloads never interleave
// (locks.orderListReload) and wait for a running store span. A store that cannot be opened
// leaves both lists and the combo empty, shows a notice and changes nothing else. Does
// nothing while the context's paths are not set. The settings it uses (the counter page, the
// time limits, the login-cache key) are read from 设置.cfg once, or handed in by an update.
void reloadOrderList(AppContext& context);
void reloadOrderList(AppContext& context, const SettingsSnapshot& settings);

// 组合框_筛选商品 chosen: the window's filter takes the chosen goods (the top entry: every goods).
// Only the window state changes; narrowOrderList shows the result. Never waits.
void takeChosenGoods(WindowState& window);
// 按钮_订单_筛选 or Enter in 编辑框_订单_过滤: the filter takes the chosen goods and the box's
// text, blanks around it dropped. Only the window state changes. Never waits.
void takeOrderFilterText(WindowState& window);

// Shows the listed orders that pass the window's filter, numbered from 1, each with its time
// left at the clock's time; a check mark and the current row go with their order (hidden
// rows keep their marks for when they show again, also through a reload); 导航_待团订单 says how
// many of the stored orders show: "待团订单[shown/stored]". Waits for a running reload
// (locks.orderListReload).
void narrowOrderList(AppContext& context);

// Runs reloadOrderList on an owned worker thread (user actions on the GUI thread, which must
// not wait for a running update). False when no thread could be started.
bool startOrderListReload(AppContext& context);

// Menu "重新加载数据库待团订单": asks first; only Yes reloads. Gives whether it reloaded.
bool confirmReloadOrderList(AppContext& context);

// Button 按钮_订单_显示全部: disables itself, drops the filter (and empties the filter box) and
// reloads once without the receiver feature.
void showAllOrdersOnce(AppContext& context);

// Menu "清空当前列表所有订单项": asks first; Yes deletes every row on screen and every listed
// order (a later narrowing brings none back). The store, the counters, the combo and the
// label stay. Gives whether it cleared.
bool confirmClearOrderList(AppContext& context);

}  // namespace veltrane
