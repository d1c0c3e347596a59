// The robots' part of an order update: after the update has written the store, what it found
// goes into the delivery queue (enqueuePush) and the queue is sent on a worker of the context
// (deliverQueued), so the update never waits for a robot and never fails because of one.
//
// Nothing happens when no robot is configured in the data folder (db/机器人.cfg holds none),
// when the context's paths are not set, or when `stop` was requested. The batch is built from
// the store as written, the context's newOrderNumbers (the update's new orders), the shop list
// and the update's report (update_batch.h); each order's link is its share link. What reached
// which robot is kept in the order journal (JournalDeliveryLedger), so every item goes to every
// robot once, across updates and restarts. What waits from earlier runs goes along.
//
// The settings (the login-cache key, 成团时限 and 提醒时限, 移动商城, 证书文件) are those the
// update read (UpdateReport::settings; the file's when it has none), and the delivery's requests
// use the context's trust stores (net/context_trust.h).
//
// `done` (when set) receives the delivery's report on the worker, after the run. Texts GBK.
//
// pushAfterUpdateAndWait does the same on the calling thread and returns when the delivery has
// ended: `stop` reaches its waits and exchanges (push_delivery.h), and `sendingTime` bounds it,
// leaving what a robot's pacing would send later queued for the next run.
#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>

#include "core/app_context.h"
#include "orders/update_report.h"
#include "push/push_delivery.h"
#include "push/push_enqueue.h"
#include "push/update_batch.h"

namespace veltrane {

struct UpdatePushStart {
    bool configured = false;  // robots are configured (or their file cannot be read)
    EnqueueReport queued;     // what the update's batch added to the queue
    bool started = false;     // the delivery runs on a worker of the context
};

// `started`: the delivery ran (to its end) on the calling thread.
struct UpdatePushResult : UpdatePushStart {
    PushRunReport delivered;  // the delivery (nothing sent when not started)
};

using PushDone = std::function<void(const PushRunReport&)>;

// The update's outcome as the batch needs it: the store as written, the new numbers, the shop
// list, the report, the time and the limits of the settings.
UpdateOutcome updateOutcomeOf(AppContext& context, const UpdateReport& report);

UpdatePushStart pushAfterUpdate(AppContext& context, const UpdateReport& report,
                                std::stop_token stop, PushDone done = {});

UpdatePushResult pushAfterUpdateAndWait(AppContext& context, const UpdateReport& report,
                                        std::stop_token stop,
                                        std::chrono::milliseconds sendingTime);

// Sends what waits in the folder's queue on a thread of its own, paced but with no time limit,
// until nothing waits or a stop reaches it: `stop`, or the returned thread's own (destroying
// or replacing the thread stops and joins it). Uses the settings the update read. The thread
// works on copies only, so it may outlive the context. An empty thread when the folder is not
// set up yet.
std::jthread sendWaitingPush(AppContext& context, const UpdateReport& report, std::stop_token stop);

// What went wrong in a delivery, for the user (GBK): "推送失败: 钉钉群(错误码 310000 sign not
// match)", robots separated by "; ", the files' faults named; empty when nothing did (also for
// a run that found another one sending, and for robots whose messages were only deferred).
std::string pushProblemText(const PushRunReport& report);

// Adds pushProblemText to the window's update problems (TextControl::kUpdateProblems, the shop
// list's tip and the countdown line), after what the update itself put there.
void showPushProblem(WindowState& window, const PushRunReport& report);

}  // namespace veltrane
