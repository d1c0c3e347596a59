// Queuing what an update found for every configured robot.
//
// For each robot that can be read, the batch's items that the ledger has not seen delivered
// to it and that do not wait in the queue for it already become messages in its format
// (message_plan, robot_message) and are added to the delivery queue in one write. Shops whose
// login is valid again are forgotten in the ledger first, so their next expiry goes out again.
// Nothing is sent here: deliverQueued (push_delivery.h) does that, on its own worker.
//
// The ledger is asked while the queue file's lock is held (lock order: queue file, then the
// ledger's own).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "push/delivery_ledger.h"
#include "push/push_content.h"
#include "push/push_paths.h"

namespace veltrane {

struct EnqueueReport {
    int messages = 0;           // messages added to the queue
    int robots = 0;             // robots that got any
    int unreadableRobots = 0;   // robots skipped: their settings cannot be read
    bool robotsFailed = false;  // the robot file cannot be read: nothing queued
    bool queueFailed = false;   // the queue cannot be read or written: nothing queued

    bool ok() const { return !robotsFailed && !queueFailed; }
};

// `unixMs` (the current time) makes the messages' ids. The robot file is unsealed with
// `loginKey`, the login-cache key of settings already read (nothing: the settings file's).
EnqueueReport enqueuePush(const PushPaths& paths, const PushBatch& batch, DeliveryLedger& ledger,
                          std::int64_t unixMs, const std::optional<std::string>& loginKey = {});

}  // namespace veltrane
