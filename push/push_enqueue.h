// Queuing what the robots are owed, for every configured robot.
//
// enqueueOwed: what the order journal says each robot is still owed (the updates owe it in
// the transaction that decides them: journal/journal_deliveries.h) and does not wait in the
// queue for it already becomes messages in its format (message_plan, robot_message), added to
// the delivery queue in one write. Whatever was owed and never queued (a run killed between
// the journal's commit and the queue's write) goes along with the next call.
//
// enqueuePush: a batch held only in memory (an update whose journal could not be written):
// the batch's items that the ledger has not seen delivered and that do not wait in the queue
// become messages the same way. Shops whose login is valid again are forgotten in the ledger
// first, so their next expiry goes out again.
//
// Nothing is sent here: deliverQueued (push_delivery.h) does that, on its own worker.
//
// The ledger is asked while the queue file's lock is held (lock order: queue file, then the
// ledger's own).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "push/delivery_ledger.h"
#include "push/push_content.h"
#include "push/push_paths.h"

namespace veltrane {

struct EnqueueReport {
    int messages = 0;             // messages added to the queue
    int robots = 0;               // robots that got any
    int unreadableRobots = 0;     // robots skipped: their settings cannot be read
    bool robotsFailed = false;    // the robot file cannot be read: nothing queued
    bool queueFailed = false;     // the queue cannot be read or written: nothing queued
    bool owedUnreadable = false;  // the journal could not say what is owed: nothing queued

    bool ok() const { return !robotsFailed && !queueFailed && !owedUnreadable; }
};

// `unixMs` (the current time) makes the messages' ids. The robot file is unsealed with
// `loginKey`, the login-cache key of settings already read (nothing: the settings file's).
EnqueueReport enqueuePush(const PushPaths& paths, const PushBatch& batch, DeliveryLedger& ledger,
                          std::int64_t unixMs, const std::optional<std::string>& loginKey = {});

// What a robot (by name) is still owed, as a batch; nothing when that cannot be read. Asked
// once per robot while the queue file's lock is held.
using OwedSource = std::function<std::optional<PushBatch>(const std::string& robot)>;

EnqueueReport enqueueOwed(const PushPaths& paths, const OwedSource& owed, std::int64_t unixMs,
                          const std::optional<std::string>& loginKey = {});

}  // namespace veltrane
