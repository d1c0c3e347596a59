// New orders of an update: the store's rule for them (used when the order journal cannot say;
// otherwise the journal announces the orders first stored with their record), the desktop
// notification that names them, and the marks of their rows in the order list.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/notifier.h"
#include "core/window_state.h"
#include "orders/order_record.h"

namespace veltrane {

inline constexpr std::string_view kNewOrderNoticeTitle = "新增待成团订单";

// Records held elsewhere (an update's shops), named without a copy.
using OrderRefs = std::vector<const OrderRecord*>;

// The records of `after` (the store written by an update) whose order number was neither in
// the store before the update (`numbersBefore`) nor carried over from a shop whose fetch
// failed (`carriedOver`), in store order, each number once. Records without a number are
// never new: nothing tells them apart.
OrderRefs findNewOrders(const std::unordered_set<std::string>& numbersBefore,
                        const OrderRefs& after, const std::unordered_set<std::string>& carriedOver);

// The goods name of a goods text "id[name]": the text inside the outer brackets, the whole
// text when it has none.
std::string goodsName(std::string_view goods);

// After an update: its new orders (`numbers`) become the window's new-order marks (until the
// next update) and, when there are any and `notify` (新单通知 of the update's settings),
// `notifier` shows kNewOrderNoticeTitle with `noticeText` (newOrderNoticeText).
void announceNewOrders(WindowState& window, Notifier& notifier, bool notify,
                       const std::vector<std::string>& numbers, const std::string& noticeText);

// The notification text of new orders (GBK): one line per shop in order of first appearance,
// "店铺 2单：goods name of its first new order"; after five shops one more line counts the
// rest. Empty for no orders.
std::string newOrderNoticeText(const OrderRefs& newOrders);

}  // namespace veltrane
