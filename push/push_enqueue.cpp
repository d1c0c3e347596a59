/*
 * Turns batches of push items into robot messages appended to the delivery queue file in one edit.
 * Both entry points load the robot file and hand queueForRobots two callbacks: one gives each
 * robot's batch, the other builds the filter that leaves out items. Inside the edit, each readable
 * robot first collects the items already queued for it, then appendMessages plans and renders its
 * messages. All messages share one id prefix and a running number. enqueuePush also consults the
 * ledger, while enqueueOwed filters only against the queue.
 */
#include "push/push_enqueue.h"

#include <unistd.h>

#include <atomic>
#include <set>
#include <utility>

#include "config/login_seal.h"
#include "push/delivery_queue.h"
#include "push/message_plan.h"
#include "push/robot_message.h"
#include "push/robot_store.h"

namespace veltrane {
namespace {

using ItemKey = std::pair<std::string, PushReason>;

// Takes what is not yet delivered to `robot` nor waiting for it (`waiting` grows with what
// this batch adds, so an item named twice goes once).
PlanFilter pendingFor(const std::string& robot, DeliveryLedger& ledger,
                      std::set<ItemKey>& waiting) {
    return [&robot, &ledger, &waiting](const std::string& subject, PushReason reason) {
        // The queue test comes first, so the ledger is not asked about an item that is already
        // queued. The insert then records the item, so a second mention in the same batch fails
        // the first test.
        return !waiting.count({subject, reason}) && !ledger.wasDelivered(subject, robot, reason) &&
               waiting.insert({subject, reason}).second;
    };
}

std::set<ItemKey> waitingFor(const QueueContent& queue, const std::string& robot) {
    std::set<ItemKey> waiting;
    for (const QueuedMessage& message : queue.messages) {
        if (message.robot == robot) {
            for (const DeliveryItem& item : message.items) {
                waiting.insert({item.subject, item.reason});
            }
        }
    }
    return waiting;
}

// Appends `robot`'s messages for the items of `batch` that `include` takes.
int appendMessages(QueueContent& content, const StoredRobot& robot, const PushBatch& batch,
                   const PlanFilter& include, const std::string& idPrefix, int& number) {
    int added = 0;
    // One plan may render into several messages, and each is counted separately. `number` is
    // shared by every robot in the edit, so the ids run 1, 2, 3 across the whole write, not per
    // robot.
    for (MessagePlan& plan : planMessages(batch, include)) {
        for (RobotMessage& message : renderRobotMessages(robot.settings.kind, std::move(plan))) {
            content.messages.push_back(QueuedMessage{
                idPrefix + std::to_string(++number), robot.settings.name, robot.settings.kind,
                std::move(message.body), std::move(message.items)});
            ++added;
        }
    }
    return added;
}

// Unique across the calls of a process (two in the same millisecond included) and across
// processes: delivered messages leave the queue by their id.
std::string idPrefixAt(std::int64_t unixMs) {
    // The pid keeps processes apart, and the atomic counter keeps apart calls within one process.
    // Two calls at unixMs 1000 in process 42 give "1000-42-0-" and "1000-42-1-".
    static std::atomic<std::uint64_t> calls{0};
    return std::to_string(unixMs) + "-" + std::to_string(::getpid()) + "-" +
           std::to_string(calls.fetch_add(1)) + "-";
}

std::optional<std::vector<StoredRobot>> loadRobots(const PushPaths& paths,
                                                   const std::optional<std::string>& loginKey) {
    return RobotStore(paths.robots, loginKey ? *loginKey : loginCacheKey(paths.settings)).load();
}

// What a robot is given: its batch (null when what it is owed cannot be read) and the filter
// that leaves out what waits for it already.
using BatchFor = std::function<const PushBatch*(const std::string& robot)>;
using FilterFor = std::function<PlanFilter(const std::string& robot, std::set<ItemKey>& waiting)>;

// One edit of the queue: every readable robot's messages appended.
EnqueueReport queueForRobots(const PushPaths& paths, const std::vector<StoredRobot>& robots,
                             std::int64_t unixMs, const BatchFor& batchFor,
                             const FilterFor& filterFor) {
    EnqueueReport report;
    const std::string idPrefix = idPrefixAt(unixMs);
    DeliveryQueue queue(paths.queue);
    const bool written = queue.edit([&](QueueContent& content) {
        // The report is reset each time the callback runs, so its counts describe only the content
        // this run of the callback saw.
        report = EnqueueReport{};
        int number = 0;
        for (const StoredRobot& robot : robots) {
            if (!robot.readable) {
                ++report.unreadableRobots;
                continue;
            }
            const std::string& name = robot.settings.name;
            const PushBatch* batch = batchFor(name);
            if (batch == nullptr) {
                report.owedUnreadable = true;
                // Returning false here discards the whole edit, including messages already
                // appended for robots earlier in the file.
                return false;
            }
            std::set<ItemKey> waiting = waitingFor(content, name);
            const int added =
                appendMessages(content, robot, *batch, filterFor(name, waiting), idPrefix, number);
            report.messages += added;
            report.robots += added > 0 ? 1 : 0;
        }
        // When nothing was added, the callback returns false and the queue file is not rewritten.
        return report.messages > 0;
    });
    if (!written && !report.owedUnreadable) {
        report = EnqueueReport{};
        report.queueFailed = true;
    }
    return report;
}

}  // namespace

EnqueueReport enqueuePush(const PushPaths& paths, const PushBatch& batch, DeliveryLedger& ledger,
                          std::int64_t unixMs, const std::optional<std::string>& loginKey) {
    const std::optional<std::vector<StoredRobot>> robots = loadRobots(paths, loginKey);
    if (!robots) {
        EnqueueReport report;
        report.robotsFailed = true;
        return report;
    }
    for (const StoredRobot& robot : *robots) {
        for (const std::string& shop : batch.validShops) {
            // This runs before the empty check below, so valid shops are forgotten even when the
            // batch queues nothing.
            ledger.forgetDelivered(shop, robot.settings.name, PushReason::kLoginExpired);
        }
    }
    if (batch.empty() || robots->empty()) {
        return {};
    }
    return queueForRobots(
        paths, *robots, unixMs, [&batch](const std::string&) { return &batch; },
        [&ledger](const std::string& robot, std::set<ItemKey>& waiting) {
            return pendingFor(robot, ledger, waiting);
        });
}

EnqueueReport enqueueOwed(const PushPaths& paths, const OwedSource& owed, std::int64_t unixMs,
                          const std::optional<std::string>& loginKey) {
    const std::optional<std::vector<StoredRobot>> robots = loadRobots(paths, loginKey);
    if (!robots) {
        EnqueueReport report;
        report.robotsFailed = true;
        return report;
    }
    if (robots->empty()) {
        return {};
    }
    // The returned pointer points into `current`. It stays valid until the next robot's call
    // replaces the batch, which happens only after that robot's messages are appended.
    std::optional<PushBatch> current;  // the robot's being queued
    return queueForRobots(
        paths, *robots, unixMs,
        [&owed, &current](const std::string& robot) {
            current = owed(robot);
            return current ? &*current : nullptr;
        },
        [](const std::string&, std::set<ItemKey>& waiting) -> PlanFilter {
            return [&waiting](const std::string& subject, PushReason reason) {
                return waiting.insert({subject, reason}).second;
            };
        });
}

}  // namespace veltrane
