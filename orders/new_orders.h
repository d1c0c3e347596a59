// New orders of an update: the orders whose numbers were not in the store before it, and the
// text of the desktop notification that names them.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "orders/order_record.h"

namespace veltrane {

inline constexpr std::string_view kNewOrderNoticeTitle = "新增待成团订单";

// The records of `after` (the store written by an update) whose order number was neither in
// the store before the update (`numbersBefore`) nor carried over from a shop whose fetch
// failed (`carriedOver`), in store order, each number once. Records without a number are
// never new: nothing tells them apart.
std::vector<OrderRecord> findNewOrders(const std::unordered_set<std::string>& numbersBefore,
                                       const std::vector<OrderRecord>& after,
                                       const std::unordered_set<std::string>& carriedOver);

// The goods name of a goods text "id[name]": the text inside the outer brackets, the whole
// text when it has none.
std::string goodsName(std::string_view goods);

// The notification text of new orders (GBK): one line per shop in order of first appearance,
// "店铺 2单：goods name of its first new order"; after five shops one more line counts the
// rest. Empty for no orders.
std::string newOrderNoticeText(const std::vector<OrderRecord>& newOrders);

}  // namespace veltrane
