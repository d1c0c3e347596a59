#include "push/push_delivery.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "config/login_seal.h"
#include "config/profile_syntax.h"
#include "net/http_session.h"
#include "push/delivery_queue.h"
#include "push/grace_stop.h"
#include "push/robot_message.h"
#include "push/robot_pacing.h"
#include "push/robot_post.h"
#include "push/send_lock.h"
#include "text/charset.h"

namespace veltrane {
namespace {

// kUnrecorded: delivered, but the ledger could not record every item of the message.
enum class SendOutcome { kDelivered, kUnrecorded, kGaveUp, kStopped, kDeferred };

// How long delivered messages may stay in the queue file before they are taken off together.
constexpr std::int64_t kRemovalPeriodMs = 10000;

// Delivered messages leave the queue file in batches: the file is rewritten whole, and doing
// that for every message costs a queue of thousands dearly. Meanwhile the ledger already holds
// their items delivered, so a run killed in between drops them unsent next time (planJobs).
class DeliveredRemovals {
  public:
    DeliveredRemovals(DeliveryQueue& queue, PushClock& clock)
        : queue_(queue), clock_(clock), lastMs_(clock.steadyMs()) {}

    // Takes `id` off the queue, now or with the next batch.
    void add(const std::string& id) {
        const std::lock_guard lock(mutex_);
        ids_.insert(id);
        if (clock_.steadyMs() - lastMs_ >= kRemovalPeriodMs) {
            flushLocked();
        }
    }

    // Takes what is pending off the queue; false once any removal could not be written.
    bool flush() {
        const std::lock_guard lock(mutex_);
        flushLocked();
        return !failed_;
    }

  private:
    void flushLocked() {
        lastMs_ = clock_.steadyMs();
        if (ids_.empty()) {
            return;
        }
        const bool written =
            queue_.remove([&](const QueuedMessage& queued) { return ids_.contains(queued.id); });
        failed_ = failed_ || !written;
        ids_.clear();
    }

    DeliveryQueue& queue_;
    PushClock& clock_;
    std::mutex mutex_;
    std::set<std::string> ids_;
    std::int64_t lastMs_;
    bool failed_ = false;
};

// What the sending threads of one run share; everything in it is safe to use from several.
struct RunShared {
    PushClock& clock;
    DeliveryLedger& ledger;
    DeliveredRemovals& removals;
    PacingHistory& pacing;
    const PushDeliveryOptions& options;
    std::shared_ptr<TrustStores> trustStores;
    std::stop_token stop;          // waits
    std::stop_token exchangeStop;  // exchanges on the wire: the same, after a grace period
    std::optional<std::int64_t> sendUntilMs;  // steady time: no attempt starts after it
    std::atomic<bool> stopped{false};
    std::atomic<bool> ledgerFailed{false};
};

struct RobotJob {
    const StoredRobot* robot = nullptr;
    std::vector<QueuedMessage> messages;
    RobotDeliveryReport report;
};

// Marks the items of a delivered message and takes it off the queue, but only when every item
// was marked: otherwise it stays queued (it may go twice, but its delivery is never forgotten).
bool confirmDelivery(RunShared& run, const RobotSettings& robot, const QueuedMessage& message) {
    if (!run.ledger.markAllDelivered(robot.name, message.items)) {
        run.ledgerFailed = true;
        return false;
    }
    run.removals.add(message.id);
    return true;
}

SendOutcome sendOne(RunShared& run, const RobotSettings& robot, const QueuedMessage& message,
                    RobotPacer& pacer, const RobotPostOptions& post, RobotResult& result) {
    const RetryPolicy& policy = run.options.retry;
    std::int64_t backoff = policy.firstBackoffMs;
    for (int attempt = 1;; ++attempt) {
        if (run.sendUntilMs && pacer.nextSendAt(run.clock.steadyMs()) > *run.sendUntilMs) {
            return SendOutcome::kDeferred;
        }
        if (!pacer.waitTurn(run.clock, run.stop)) {
            return SendOutcome::kStopped;
        }
        // Counted before it goes: a run killed on the wire leaves the send in the history.
        run.pacing.record(robot.name, pacer);
        const std::int64_t unixMs = run.clock.unixMs();
        const RobotExchange exchange =
            postToRobot(robot, bodyAtSending(message.body, unixMs / 1000), unixMs, post);
        const RobotAnswer& answer = exchange.answer;
        const std::string now = resultTimeText(run.clock.unixMs());
        if (answer.outcome == RobotOutcome::kDelivered) {
            result = RobotResult{RobotState::kOk, {}, now};
            return confirmDelivery(run, robot, message) ? SendOutcome::kDelivered
                                                        : SendOutcome::kUnrecorded;
        }
        if (run.exchangeStop.stop_requested()) {
            return SendOutcome::kStopped;  // the exchange was cut short, not answered
        }
        const bool permanent = answer.outcome == RobotOutcome::kPermanent;
        result = RobotResult{permanent ? RobotState::kFailed : RobotState::kWaiting,
                             utf8ToGbk(answer.message), now};
        if (permanent || attempt >= policy.attempts) {
            return SendOutcome::kGaveUp;
        }
        const std::int64_t wait = answer.throttled ? policy.throttleWaitMs : backoff;
        backoff = std::min(backoff * 2, policy.longestBackoffMs);
        pacer.holdUntil(run.clock.steadyMs() + wait);
        run.pacing.record(robot.name, pacer);
    }
}

void sendRobotJob(RunShared& run, RobotJob& job) {
    const RobotSettings& robot = job.robot->settings;
    HttpSession session(run.trustStores);
    RobotPacer pacer = run.pacing.pacerFor(robot.name, robot.kind);
    const RobotPostOptions post{run.options.caFile, &session, run.exchangeStop};
    for (std::size_t i = 0; i < job.messages.size(); ++i) {
        const SendOutcome outcome =
            sendOne(run, robot, job.messages[i], pacer, post, job.report.result);
        // A message the ledger could not record ends the robot's sending too: the ones after
        // it would only go twice as well.
        if (outcome != SendOutcome::kDelivered) {
            job.report.waiting = static_cast<int>(job.messages.size() - i);
            job.report.deferred = outcome != SendOutcome::kGaveUp;
            if (outcome == SendOutcome::kStopped) {
                run.stopped = true;
            }
            return;
        }
        ++job.report.sent;
    }
}

const StoredRobot* findRobot(const std::vector<StoredRobot>& robots, std::string_view name) {
    for (const StoredRobot& robot : robots) {
        if (sameProfileName(robot.settings.name, name)) {
            return &robot;
        }
    }
    return nullptr;
}

bool allDelivered(DeliveryLedger& ledger, const std::string& robot, const QueuedMessage& message) {
    return std::all_of(message.items.begin(), message.items.end(), [&](const DeliveryItem& item) {
        return ledger.wasDelivered(item.subject, robot, item.reason);
    });
}

// What the rounds of one run have found so far.
struct RunPlan {
    std::set<const StoredRobot*> closed;  // robots whose sending ended short of the end
    SetAsideLines setAside;               // unreadable lines moved beside the queue
    int dropped = 0;
};

// Takes the messages already delivered off the queue and hands out the rest per robot, in
// robot file order, to robots still sending; messages of a name that is no robot stay queued
// (only the user's removal drops them) (what an earlier round of this run
// delivered has left the queue by then, so whatever such a robot finds is new). When there
// is nothing, the send lock is let go of under the queue's lock: whoever queues after this
// look finds it free. False when the queue cannot be read or written.
bool planRound(DeliveryQueue& queue, DeliveryLedger& ledger, const std::vector<StoredRobot>& robots,
               RunPlan& plan, SendLock& sending, std::vector<RobotJob>& jobs) {
    std::map<const StoredRobot*, std::vector<QueuedMessage>> perRobot;
    const int setAsideBefore = plan.setAside.lines;
    const bool edited = queue.edit(
        [&](QueueContent& content) {
            perRobot.clear();
            const auto dropped = std::erase_if(content.messages, [&](const QueuedMessage& message) {
                const StoredRobot* robot = findRobot(robots, message.robot);
                return robot != nullptr && allDelivered(ledger, robot->settings.name, message);
            });
            plan.dropped += static_cast<int>(dropped);
            // Nothing dropped or set aside: nothing is written, so the messages can move to the
            // jobs instead of being copied (a first listing of many shops queues tens of
            // megabytes).
            const bool write = dropped > 0 || plan.setAside.lines > setAsideBefore;
            for (QueuedMessage& message : content.messages) {
                const StoredRobot* robot = findRobot(robots, message.robot);
                if (robot == nullptr || plan.closed.contains(robot)) {
                    continue;
                }
                std::vector<QueuedMessage>& job = perRobot[robot];
                if (write) {
                    job.push_back(message);
                } else {
                    job.push_back(std::move(message));
                }
            }
            if (perRobot.empty()) {
                sending.release();
            }
            return write;
        },
        &plan.setAside);
    for (const StoredRobot& robot : robots) {
        auto found = perRobot.find(&robot);
        if (found != perRobot.end()) {
            RobotJob job{&robot, std::move(found->second), {}};
            job.report.robot = robot.settings.name;
            job.report.kind = robot.settings.kind;
            jobs.push_back(std::move(job));
        }
    }
    return edited;
}

std::optional<std::int64_t> sendingDeadline(PushClock& clock, const PushDeliveryOptions& options) {
    if (!options.sendingTime) {
        return std::nullopt;
    }
    return clock.steadyMs() + options.sendingTime->count();
}

// Sends one round's jobs, a thread per robot, joined before it returns. Robots that cannot
// send (unreadable settings, refused for good) are answered at once.
void sendRound(RunShared& run, std::vector<RobotJob>& jobs) {
    std::vector<std::jthread> threads;
    for (RobotJob& job : jobs) {
        if (!job.robot->readable) {
            job.report.waiting = static_cast<int>(job.messages.size());
            job.report.result = RobotResult{RobotState::kFailed, job.robot->fault,
                                            resultTimeText(run.clock.unixMs())};
            continue;
        }
        if (job.robot->last.state == RobotState::kFailed) {
            // Refused for good: the same message would only be refused again.
            job.report.waiting = static_cast<int>(job.messages.size());
            job.report.result = job.robot->last;
            continue;
        }
        threads.emplace_back([&run, &job] { sendRobotJob(run, job); });
    }
}

// A round's reports folded into the run's, per robot; a robot whose sending ended short
// takes no part in later rounds.
void foldRound(std::vector<RobotJob>& jobs, RunPlan& plan,
               std::map<const StoredRobot*, RobotDeliveryReport>& reports) {
    for (RobotJob& job : jobs) {
        auto [found, added] = reports.try_emplace(job.robot, job.report);
        RobotDeliveryReport& report = found->second;
        if (!added) {
            report.sent += job.report.sent;
            report.waiting += job.report.waiting;
            report.deferred = job.report.deferred;
            if (job.report.result.state != RobotState::kUntried) {
                report.result = job.report.result;
            }
        }
        if (job.report.waiting > 0) {
            plan.closed.insert(job.robot);
        }
    }
}

}  // namespace

bool PushRunReport::ok() const {
    if (unreadable || queueWriteFailed || ledgerFailed || resultsFailed || stopped ||
        unreadableLines > 0 || unreadableLinesKept) {
        return false;
    }
    return std::all_of(robots.begin(), robots.end(), [](const RobotDeliveryReport& robot) {
        return robot.waiting == 0 && robot.result.state != RobotState::kFailed;
    });
}

int PushRunReport::waitingMessages() const {
    int waiting = 0;
    for (const RobotDeliveryReport& robot : robots) {
        waiting += robot.waiting;
    }
    return waiting;
}

PushRunReport deliverQueued(const PushPaths& paths, PushClock& clock, DeliveryLedger& ledger,
                            std::stop_token stop, const PushDeliveryOptions& options) {
    PushRunReport report;
    SendLock sending(gbkToPath(paths.queue));
    if (!sending.held()) {
        report.busy = true;
        return report;
    }
    const RobotStore store(paths.robots,
                           options.loginKey ? *options.loginKey : loginCacheKey(paths.settings));
    const std::optional<std::vector<StoredRobot>> robots = store.load();
    if (!robots) {
        report.unreadable = true;
        return report;
    }
    DeliveryQueue queue(paths.queue);
    PacingHistory pacing(pacingHistoryPath(paths.queue), clock);
    const GraceStop exchangeStop(stop, options.exchangeGrace);
    DeliveredRemovals removals(queue, clock);
    RunShared run{clock,
                  ledger,
                  removals,
                  pacing,
                  options,
                  options.trustStores ? options.trustStores : std::make_shared<TrustStores>(),
                  stop,
                  exchangeStop.token(),
                  sendingDeadline(clock, options)};
    RunPlan plan;
    std::map<const StoredRobot*, RobotDeliveryReport> reports;
    // Round after round: what was queued while a round sent goes with the next one.
    while (!run.stopped && !stop.stop_requested()) {
        std::vector<RobotJob> jobs;
        if (!planRound(queue, ledger, *robots, plan, sending, jobs)) {
            report.unreadable = true;
            break;
        }
        if (jobs.empty()) {
            break;  // the send lock is let go of
        }
        sendRound(run, jobs);
        foldRound(jobs, plan, reports);
        if (!removals.flush()) {
            report.queueWriteFailed = true;
            break;  // what went would be found again and go twice
        }
    }
    report.queueWriteFailed = !removals.flush() || report.queueWriteFailed;
    report.dropped = plan.dropped;
    report.unreadableLines = plan.setAside.lines;
    report.unreadableLinesKept = plan.setAside.failed;
    report.stopped = run.stopped;
    report.ledgerFailed = run.ledgerFailed;
    for (const StoredRobot& robot : *robots) {
        const auto found = reports.find(&robot);
        if (found == reports.end()) {
            continue;
        }
        RobotDeliveryReport& robotReport = found->second;
        if (robotReport.result.state != RobotState::kUntried && robotReport.result != robot.last &&
            !store.recordResult(robotReport.robot, robotReport.result)) {
            report.resultsFailed = true;
        }
        report.robots.push_back(std::move(robotReport));
    }
    return report;
}

}  // namespace veltrane
