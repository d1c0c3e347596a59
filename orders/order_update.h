// The order update cycle: fetch the waiting orders of every shop of the shop list from the
// back office, decide what the update means in one step, reload the order list, and restart
// the countdown. Every process (window, tool, watcher) runs it the same way:
//
//   1. Wait for the data folder's update lock (orders/folder_update_lock.h) and hold it to the
//      end, so that the window's, the tool's and the watcher's updates never interleave. The
//      countdown label says "等待另一个进程的更新结束…" meanwhile; a stop ends the wait.
//   2. Under it, read 设置.cfg once (config/settings_snapshot.h; a file that exists but cannot
//      be read ends the update there, with a notice naming it and nothing sent) and the shop list
//      from 店铺.cfg (never a window's copy, which another process may have outdated), ask the
//      follow-up which robots are owed pushes, and load the store.
//   3. Fetch every shop (orders/order_fetcher.h), up to 同时更新店铺数 at once. While it runs
//      the countdown label shows "正在更新: 12/200 店铺, 340 单". A stop ends every worker within
//      about a second and the update there, the store as it was.
//   4. Decide (orders/update_decision.h): the store is replaced and one journal transaction
//      records what was seen, what is new, how orders left and what the robots are owed.
//      Nothing after the store write looks at a stop.
//   5. The new orders are marked in the list and named by the notifier (新单通知); the order
//      list is reloaded; the shop list's tip names the shops that failed or whose listing was
//      cut off, and a journal problem (TextControl::kUpdateProblems).
//   6. The follow-up (orders/update_follow_up.h) receives the result: the robots' push.
//
// One update at a time per context: a start while one runs is skipped. Nothing runs while the
// context's paths are not set (before the start-up has laid out the data folder). The requests
// use the context's trust stores (net/context_trust.h).
#pragma once

#include <functional>
#include <optional>
#include <stop_token>

#include "core/app_context.h"
#include "orders/order_fetcher.h"
#include "orders/update_follow_up.h"
#include "orders/update_report.h"
#include "orders/update_result.h"

namespace veltrane {

struct UpdateRun {
    std::stop_token stop;
    // Called after each shop, from the worker that did it, one call at a time.
    UpdateProgressObserver observer;
    UpdateFollowUp* followUp = nullptr;  // nothing follows when null
    // Called once, on the update's thread, when it starts waiting for another process's
    // update of the folder (step 1); may be empty.
    std::function<void()> waitingForFolder = {};
    FetchBounds bounds{};  // how far the fetch goes (orders/order_fetcher.h)
};

// One whole run on the calling thread (veltrane-tool, the watcher, tests): 按钮_更新订单
// disabled and the countdown stopped meanwhile; afterwards the order list is reloaded, the
// button enabled and the countdown restarted from the interval. A store that cannot be opened
// shows a notice, makes no request and also restores button and countdown. Gives the result,
// or nothing when another update of this context was running or the paths are not set.
std::optional<UpdateResult> runOrderUpdate(AppContext& context, const UpdateRun& run);

// The same without a follow-up; `report` (when given) receives the result's report. Gives
// false, doing nothing, when another update is running.
bool runOrderUpdate(AppContext& context, std::stop_token stop = {}, UpdateReport* report = nullptr,
                    UpdateProgressObserver observer = {});

// The button 按钮_更新订单 and the countdown: runs the update on an owned worker thread, with
// `followUp` (may be null). False when an update is already running (nothing is started).
bool startOrderUpdate(AppContext& context, UpdateFollowUp* followUp = nullptr);

}  // namespace veltrane
