// The robots' part of what follows an order update, the same in the window, the tool and the
// watcher (RobotPushFollowUp, an UpdateFollowUp: orders/update_follow_up.h).
//
// Before the update fetches, pushRecipients names the configured robots (also those that cannot
// be used now: they are owed what they miss until they are changed), so that the journal
// transaction that decides the update owes each of them its pushes. After the decision,
// followUpdate queues what is owed whatever stop has arrived: what the journal says each robot
// is still owed (this update's batch and whatever an earlier run left owed and unqueued), or,
// when the update's journal could not be written, the batch of the result itself. Then it
// sends the queue (deliverQueued): on a worker of the context (the window, so that the update
// never waits for a robot), or on the calling thread until the queue is sent or `sendingTime`
// has passed (the tool, the watcher). Only sending ends at a stop; what is not sent stays
// queued for the next run.
//
// Nothing happens when no robot is configured in the data folder (db/机器人.cfg holds none) or
// the context's paths are not set. The settings (the login-cache key, 成团时限 and 提醒时限,
// 移动商城, 证书文件) are those the update read, and the delivery's requests use the context's
// trust stores (net/context_trust.h). What reached which robot is kept in the order journal
// (JournalDeliveryLedger), so every item goes to every robot once, across updates and
// restarts. Texts GBK.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "config/settings_snapshot.h"
#include "core/app_context.h"
#include "orders/update_follow_up.h"
#include "push/push_delivery.h"
#include "push/push_enqueue.h"

namespace veltrane {

struct UpdatePushStart {
    bool configured = false;  // robots are configured (or their file cannot be read)
    EnqueueReport queued;     // what was added to the queue
    bool started = false;     // a delivery ran (waiting) or runs on a worker of the context
};

struct UpdatePushResult : UpdatePushStart {
    PushRunReport delivered;  // the delivery, when it ran on the calling thread
};

using PushDone = std::function<void(const PushRunReport&)>;

// Queues what the journal of the folder says the robots are owed (veltrane-tool push, before
// it sends): nothing owed and unqueued is left behind by a run that was killed.
UpdatePushStart queueOwedPushes(AppContext& context, const SettingsSnapshot& settings);

class RobotPushFollowUp final : public UpdateFollowUp {
  public:
    struct Options {
        bool wait = false;  // send on the calling thread (the tool, the watcher)
        std::optional<std::chrono::milliseconds> sendingTime;  // with `wait`: at most this long
        PushDone done;  // without `wait`: receives the delivery's report on the worker
    };

    RobotPushFollowUp(AppContext& context, Options options);

    std::vector<std::string> pushRecipients(const SettingsSnapshot& settings) override;
    void followUpdate(const UpdateResult& result, std::stop_token stop) override;

    // What the last followUpdate queued and, with `wait`, delivered.
    UpdatePushResult lastPush() const;

  private:
    AppContext& context_;
    Options options_;
    mutable std::mutex mutex_;
    UpdatePushResult last_;
};

// Sends what waits in the folder's queue on a thread of its own, paced but with no time limit,
// until nothing waits or a stop reaches it: `stop`, or the returned thread's own (destroying
// or replacing the thread stops and joins it). Uses `settings`. The thread works on copies
// only, so it may outlive the context. An empty thread when the folder is not set up yet.
std::jthread sendWaitingPush(AppContext& context, const SettingsSnapshot& settings,
                             std::stop_token stop);

// What went wrong in a delivery, for the user (GBK): "推送失败: 钉钉群(错误码 310000 sign not
// match)", robots separated by "; ", the files' faults named; empty when nothing did (also for
// a run that found another one sending, and for robots whose messages were only deferred).
std::string pushProblemText(const PushRunReport& report);

// What a delivery set aside without losing anything the journal still owes, for the user
// (GBK): "推送队列有 3 行无法读取, 已移到 db/推送队列.json.unreadable" (also when they could not be
// moved and stay); empty when nothing was.
std::string pushWarningText(const PushRunReport& report);

// Adds pushProblemText and pushWarningText to the window's update problems
// (TextControl::kUpdateProblems, the shop list's tip and the countdown line), after what the update
// itself put there.
void showPushProblem(WindowState& window, const PushRunReport& report);

}  // namespace veltrane
