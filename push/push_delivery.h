// Sending what waits in the delivery queue: one thread per robot (owned and joined before the
// call returns), each paced under its robot's rate, messages in the order they were queued.
//
// Per message: delivered (the platform's success code) → its items are marked in the ledger
// in one call (markAllDelivered), then it leaves the queue (with the others delivered
// meanwhile: every ten seconds and at the end of the run). It leaves only when every item was
// marked: otherwise it stays queued and goes again with the next run (twice rather than forgotten),
// the robot's sending ends for this run and the run reports ledgerFailed. Retried (network, 408,
// 425, 429, 5xx, answers that are not the platform's, throttling codes: robot_answer.h) → another
// attempt after a back-off (2 s, doubling, at most a minute; after throttling about a minute, kept
// across runs), each attempt signed afresh, up to RetryPolicy::attempts; then the robot's remaining
// messages wait for the next run. Refused for good → no retry: the robot is marked failed with the
// platform's message and its messages wait. Later runs send a failed robot nothing (the
// platform would refuse the same message again, using up the robot's quota) and report it
// failed as it was; its messages go once a check message has gone through (robot_admin's
// checkRobot, `veltrane-tool robot test`, records the robot's success) or are dropped with the
// robot. Each robot's last result is written to the robot file after its thread ends.
//
// Messages whose items the ledger shows all delivered (a run killed between the two steps
// above) leave the queue unsent. Messages of a name the robot file does not hold stay queued
// and unsent: only the user's removal of a robot drops its messages. A robot whose settings
// cannot be used (robot_store.h) is sent nothing and reported failed with its fault. Lines of the
// queue that cannot be read are set aside beside it (delivery_queue.h) and counted
// (unreadableLines).
//
// Only one run sends a folder's queue at a time (send_lock.h); a second finds it busy and
// sends nothing: what it queued is not lost, the running one takes it. A run sends in rounds:
// when a round's threads have ended it looks at the queue again and sends what was queued
// meanwhile (to robots whose sending went to the end), and only when a look finds nothing
// new does it let go of the send lock, under the queue file's lock, so a program that queues
// after that look finds the lock free. A run that stops, or whose robots were all deferred,
// leaves what was queued meanwhile for the next run.
//
// Each robot is paced against its sends of every run, this process's or another's
// (robot_pacing.h's PacingHistory beside the queue), so a run that follows another at once,
// a restart included, waits for what is left of the robot's rate instead of starting afresh.
// A stop
// request ends every wait at once and an exchange on the wire after its grace (3 s), so the
// run ends within about four seconds; whatever was not confirmed stays queued. A message whose
// confirmation was lost (killed after the platform took it) may go twice; none is ever lost.
//
// A run may be given a time to send in (PushDeliveryOptions::sendingTime): a robot whose next
// attempt would start later than that after the run began (pacing, a back-off, a throttling
// pause) stops there and its remaining messages stay queued for the next run, reported as
// deferred rather than failed. An exchange already on the wire is not cut by it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "push/delivery_ledger.h"
#include "push/push_clock.h"
#include "push/push_paths.h"
#include "push/robot_store.h"

namespace veltrane {

class TrustStores;

struct RetryPolicy {
    int attempts = 4;  // attempts per message in one run
    std::int64_t firstBackoffMs = 2000;
    std::int64_t longestBackoffMs = 60000;
    std::int64_t throttleWaitMs = 60000;
};

struct PushDeliveryOptions {
    std::string caFile;  // the 证书文件 setting (GBK path); may be empty
    // The login-cache key that unseals the robot file, of settings already read; nothing: the
    // settings file's.
    std::optional<std::string> loginKey;
    // Shared by the sending threads and, when the caller keeps it, by every run (a watcher
    // loads the trust store once). Null: one for this run.
    std::shared_ptr<TrustStores> trustStores;
    RetryPolicy retry;
    // After a stop request, how long an exchange already on the wire may still bring its
    // answer home (waits and back-offs end at once).
    std::chrono::milliseconds exchangeGrace{3000};
    // When set, the run's time to send in (see above); unset, a run sends all it can.
    std::optional<std::chrono::milliseconds> sendingTime;
};

struct RobotDeliveryReport {
    std::string robot;  // GBK
    RobotKind kind = RobotKind::kWeCom;
    int sent = 0;     // messages delivered and marked in the ledger in this run
    int waiting = 0;  // messages still queued for it after the run
    // Its sending ended at the run's sending time, at a stop or at a delivery the ledger could
    // not record, not because the platform refused or kept failing: the `waiting` messages
    // simply go with the next run.
    bool deferred = false;
    RobotResult result;  // the result written to the robot file (message GBK)
};

struct PushRunReport {
    std::vector<RobotDeliveryReport> robots;  // robots that had messages, in file order
    int dropped = 0;                          // messages left out: all delivered already
    // Another run was sending: this one sent nothing, and what was queued waits for that run.
    bool busy = false;
    bool unreadable = false;        // the robot file or the queue cannot be read: nothing sent
    bool queueWriteFailed = false;  // a delivered message could not leave the queue
    // A delivered message could not be marked in the ledger: it stays queued and goes again.
    bool ledgerFailed = false;
    bool resultsFailed = false;  // the robots' results could not be written
    bool stopped = false;
    // Queue lines that could not be read, set aside in this run (unreadableQueuePath); when
    // they could not be set aside they stay in the queue (unreadableLinesKept).
    int unreadableLines = 0;
    bool unreadableLinesKept = false;

    // Nothing waits, no robot failed, every file was read and written, no line of the queue
    // was unreadable. A busy run sent nothing and reports nothing: callers look at `busy`
    // first.
    bool ok() const;
    // The messages left queued for the robots that had any.
    int waitingMessages() const;
};

PushRunReport deliverQueued(const PushPaths& paths, PushClock& clock, DeliveryLedger& ledger,
                            std::stop_token stop, const PushDeliveryOptions& options = {});

}  // namespace veltrane
