// The order update cycle: fetch the waiting orders of every shop of the shop list from the
// back office, replace the order store's records with them, reload the order list, and
// restart the countdown.
//
// Per shop (the rows of 超级列表框_店铺, top to bottom): the row's login cookies are unsealed
// and sent with every request of the shop, merged with the cookies the answers set. List pages
// of 30 orders are requested until the order numbers found reach the page's total, a page
// brings none, or the pages the total can need (plus a margin) are done; then the details of
// every order number are requested, one record per described order. A request that fails in
// transport adds nothing. Requests are strictly sequential.
//
// The back office is asked before the store is touched: the store span (open, count into
// previousOrderCount, clear, write, close) is short and atomic on disk, so list reloads never
// wait for the network. Orders whose numbers the store did not hold before are new: they
// become the context's newOrderNumbers (marked in the list until the next update) and, when
// 新单通知 is on, the notifier names them (orders/new_orders.h). One update at a time: a start
// while one runs is skipped. Nothing runs while the context's paths are not set (before the
// start-up has laid out the data folder).
#pragma once

#include <stop_token>

#include "core/app_context.h"

namespace veltrane {

// One whole run on the calling thread (veltrane-tool, tests): 按钮_更新订单 disabled and the
// countdown stopped meanwhile; afterwards the order list is reloaded, the button enabled and
// the countdown restarted from the interval. A store that cannot be opened shows a notice,
// makes no request and also restores button and countdown. A stop request ends the run
// between two requests, leaving the store as it was. Gives false, doing nothing, when another
// update is running.
bool runOrderUpdate(AppContext& context, std::stop_token stop = {});

// The button 按钮_更新订单 and the countdown: runs runOrderUpdate on an owned worker thread.
// False when an update is already running (nothing is started).
bool startOrderUpdate(AppContext& context);

}  // namespace veltrane
