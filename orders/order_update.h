// The order update cycle: fetch the waiting orders of every shop of the shop list from the
// back office, replace the order store's records with what was learned, reload the order list,
// and restart the countdown.
//
// Shops are fetched in parallel: up to 同时更新店铺数 (settings, default 6) at once, each
// worker with its own reused connection; within a shop the requests go one at a time in this
// order. Per shop (the rows of 超级列表框_店铺): the row's login cookies are unsealed and sent
// with every request of the shop, merged with the cookies the answers set. List pages of 30
// orders are requested until a page lists no order, or a short page once the number of orders
// found reaches the first page's total (at most kMaxListPages pages); then the details of every
// order number are requested, one record per described order.
//
// What could not be learned keeps what was known (orders/order_answers.h tells the answers
// apart): a shop whose listing failed (no whole answer, a status other than 2xx, a page that is
// no listing) keeps its stored orders unchanged; an order whose detail failed (the same, or a
// detail that describes no order) keeps its stored record, if there is one. Either names the
// shop as failed. Only a page saying that the shop's login is no longer valid drops the shop's
// orders, and only the answer that an order is gone drops that order. The store receives the
// records in shop-list order, so the file does not depend on the number of workers. While the
// update runs the countdown label shows "正在更新: 12/200 店铺, 340 单"; afterwards the shop list's
// tip names the shops that failed and why (TextControl::kUpdateProblems).
//
// The back office is asked before the store is rewritten: the store span (open, count into
// previousOrderCount, clear, write, close) is short and atomic on disk, so list reloads never
// wait for the network. After the span the update is recorded in the order journal
// (orders/update_journal.h); the journal never stops the update or touches the store, and
// what went wrong with it becomes the report's journalProblem, in the same tip. Orders whose
// numbers the store did not hold before, that were not carried over from a shop whose listing
// failed, and that the journal has never seen (every one when the journal could not say) are
// new: they become the context's newOrderNumbers (marked in the list until the next update)
// and, when 新单通知 is on, the notifier names them (orders/new_orders.h). One update at a
// time: a start while one runs is skipped. Between processes on one data folder an update
// first waits for the folder's update lock (orders/folder_update_lock.h) and holds it to its
// end, so the window's, the tool's and the watcher's updates never interleave. Nothing runs
// while the context's paths are not set (before the start-up has laid out the data folder).
//
// Once it holds the folder's lock the update reads 设置.cfg once (config/settings_snapshot.h)
// and hands those settings to everything it does: the addresses, 同时更新店铺数 and the
// login-cache key of the requests, the journal's 成团时限 and 历史保留天数, 新单通知, and the
// reload's time limits and counter page; the report carries them on to what follows the
// update (the robots' push). The requests use the context's trust stores
// (net/context_trust.h), loaded once per process and again only when the system's
// authorities or the 证书文件 change.
#pragma once

#include <functional>
#include <stop_token>

#include "core/app_context.h"
#include "orders/update_report.h"

namespace veltrane {

// One whole run on the calling thread (veltrane-tool, tests): 按钮_更新订单 disabled and the
// countdown stopped meanwhile; afterwards the order list is reloaded, the button enabled and
// the countdown restarted from the interval. A store that cannot be opened shows a notice,
// makes no request and also restores button and countdown. A stop request ends every worker
// within about a second, leaving the store as it was. Gives false, doing nothing, when another
// update is running.
struct UpdateProgress {
    int shopsDone = 0;
    int shopCount = 0;
    long long orders = 0;  // records learned so far
};
using UpdateProgressObserver = std::function<void(const UpdateProgress&)>;

// `report` (when given) receives the failed shops, whether the store could not be opened
// or written, and the journal's problem; `observer` (when set) is called after each shop, from the
// worker that did it, one call at a time.
bool runOrderUpdate(AppContext& context, std::stop_token stop = {}, UpdateReport* report = nullptr,
                    UpdateProgressObserver observer = {});

// The button 按钮_更新订单 and the countdown: runs runOrderUpdate on an owned worker thread,
// then the context's afterUpdate (when set and not stopped) with the run's report.
// False when an update is already running (nothing is started).
bool startOrderUpdate(AppContext& context);

}  // namespace veltrane
