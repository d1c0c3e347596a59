#include "push/push_enqueue.h"

#include <unistd.h>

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

}  // namespace

EnqueueReport enqueuePush(const PushPaths& paths, const PushBatch& batch, DeliveryLedger& ledger,
                          std::int64_t unixMs, const std::optional<std::string>& loginKey) {
    EnqueueReport report;
    const std::optional<std::vector<StoredRobot>> robots =
        RobotStore(paths.robots, loginKey ? *loginKey : loginCacheKey(paths.settings)).load();
    if (!robots) {
        report.robotsFailed = true;
        return report;
    }
    for (const StoredRobot& robot : *robots) {
        for (const std::string& shop : batch.validShops) {
            ledger.forgetDelivered(shop, robot.settings.name, PushReason::kLoginExpired);
        }
    }
    if (batch.empty() || robots->empty()) {
        return report;
    }
    const std::string idPrefix = std::to_string(unixMs) + "-" + std::to_string(::getpid()) + "-";
    DeliveryQueue queue(paths.queue);
    const bool written = queue.edit([&](QueueContent& content) {
        report = EnqueueReport{};
        int number = 0;
        for (const StoredRobot& robot : *robots) {
            if (!robot.readable) {
                ++report.unreadableRobots;
                continue;
            }
            const std::string& name = robot.settings.name;
            std::set<ItemKey> waiting = waitingFor(content, name);
            const int before = report.messages;
            for (MessagePlan& plan : planMessages(batch, pendingFor(name, ledger, waiting))) {
                for (RobotMessage& message :
                     renderRobotMessages(robot.settings.kind, std::move(plan))) {
                    content.messages.push_back(QueuedMessage{
                        idPrefix + std::to_string(++number), name, robot.settings.kind,
                        std::move(message.body), std::move(message.items)});
                    ++report.messages;
                }
            }
            report.robots += report.messages > before ? 1 : 0;
        }
        return report.messages > 0;
    });
    if (!written) {
        report = EnqueueReport{};
        report.queueFailed = true;
    }
    return report;
}

}  // namespace veltrane
