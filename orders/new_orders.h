// New orders of an update: the orders whose numbers were not in the store before it and that
// the order journal has never seen, the desktop notification that names them, and the marks
// of their rows in the order list. Without the journal (it could not be read or written) the
// store's rule alone decides.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/app_context.h"
#include "core/notifier.h"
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

// After an update has written `stored` to the store: the new orders (findNewOrders, and of
// those only the numbers in `neverSeen` when the journal gave them) become the context's
// newOrderNumbers, marked in the list until the next update, and when there are any and
// `notify` (新单通知 of the update's settings) `notifier` shows kNewOrderNoticeTitle with
// newOrderNoticeText. Gives the number of new orders.
std::size_t announceNewOrders(AppContext& context, Notifier& notifier, bool notify,
                              const std::unordered_set<std::string>& numbersBefore,
                              const OrderRefs& stored,
                              const std::unordered_set<std::string>& carriedOver,
                              const std::unordered_set<std::string>* neverSeen = nullptr);

// The notification text of new orders (GBK): one line per shop in order of first appearance,
// "店铺 2单：goods name of its first new order"; after five shops one more line counts the
// rest. Empty for no orders.
std::string newOrderNoticeText(const OrderRefs& newOrders);

}  // namespace veltrane
