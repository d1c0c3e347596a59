// The order list 超级列表框_订单: rebuilt from the order store by reloadOrderList, with the
// receiver-feature exclusion, the per-shop counters in 店铺.cfg, the goods combo, the label
// 导航_待团订单 and the new-order notice; and the commands around it.
#pragma once

#include <string>
#include <string_view>

#include "core/app_context.h"
#include "core/window_state.h"
#include "orders/order_record.h"

namespace veltrane {

// The 时间 column of an order time (record field 6, seconds since 1970, China time; a longer
// number is cut to its first ten digits): "2019年10月25日15时53分37秒", without leading zeros,
// the time of day shortened to "…时…分" when the seconds are zero, to "…时" when minutes and
// seconds are zero, and left out at midnight. An empty or non-numeric text reads as 0.
std::string orderTimeText(std::string_view orderTime);

// The row of a record: its fields, the time text and the six parts of the receiver block.
OrderRow orderRowOf(int index, std::string_view shopName, std::string_view variant,
                    std::string_view goods, std::string_view groupId, std::string_view time,
                    std::string_view receiver);

// Rebuilds list, goods combo, counters and label from the store; refreshes the usage counter
// first and the shop list at the end. Each row gets its time left at the clock's time under
// the settings' limits (orders/order_time_left.h) and is marked new when the last order
// update found its number new (AppContext::newOrderNumbers). A record is hidden when the text of
// 编辑框_设置_更新特征 occurs in its receiver block, unless the feature is empty or showAllOnce is
// set (which the reload clears). Reloads never interleave (locks.orderListReload) and wait
// for a running store span. A store that cannot be opened leaves list and combo empty, shows
// a notice and changes nothing else. Does nothing while the context's paths are not set.
void reloadOrderList(AppContext& context);

// Runs reloadOrderList on an owned worker thread (user actions on the GUI thread, which must
// not wait for a running update). False when no thread could be started.
bool startOrderListReload(AppContext& context);

// Menu "重新加载数据库待团订单": asks first; only Yes reloads. Gives whether it reloaded.
bool confirmReloadOrderList(AppContext& context);

// Button 按钮_订单_显示全部: disables itself and reloads once without the receiver feature.
void showAllOrdersOnce(AppContext& context);

// Menu "清空当前列表所有订单项": asks first; Yes deletes every row on screen. The store, the
// counters, the combo and the label stay. Gives whether it cleared.
bool confirmClearOrderList(AppContext& context);

}  // namespace veltrane
