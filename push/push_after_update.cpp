#include "push/push_after_update.h"

#include <memory>
#include <optional>
#include <thread>

#include "config/settings_snapshot.h"
#include "core/heap_memory.h"
#include "journal/journal_file.h"
#include "links/share_link.h"
#include "net/context_trust.h"
#include "orders/order_store_file.h"
#include "orders/order_time_left.h"
#include "push/journal_ledger.h"
#include "push/push_clock.h"
#include "push/push_paths.h"
#include "push/robot_store.h"

namespace veltrane {

namespace {

bool robotsConfigured(const PushPaths& paths, const std::string& loginKey) {
    const std::optional<std::vector<StoredRobot>> robots =
        RobotStore(paths.robots, loginKey).load();
    return !robots || !robots->empty();  // an unreadable file is a fault to show
}

std::vector<OrderRecord> storedOrders(AppContext& context) {
    std::optional<std::vector<OrderRecord>> records =
        readOrderRecords(context.orderStorePath(), &context.locks.orderStore);
    return records ? std::move(*records) : std::vector<OrderRecord>{};
}

// The settings the update ran under, or the file's when it did not get as far as reading them.
SettingsSnapshot settingsOf(const AppContext& context, const UpdateReport& report) {
    return report.settings ? *report.settings : loadSettingsSnapshot(context.settingsPath());
}

void appendProblem(std::string& text, const std::string& problem) {
    text += (text.empty() ? "推送失败: " : "; ") + problem;
}

}  // namespace

UpdateOutcome updateOutcomeOf(AppContext& context, const UpdateReport& report) {
    UpdateOutcome outcome;
    outcome.stored = storedOrders(context);
    outcome.newNumbers = context.newOrderNumbers();
    for (const ShopRow& shop : context.window.shopRows()) {
        outcome.shops.push_back(shop.name);
    }
    outcome.report = report;
    outcome.now = context.clock.unixTime();
    outcome.limits = timeLimitsOf(settingsOf(context, report).alerts);
    return outcome;
}

namespace {

// What a delivery after an update needs, once the update's batch is queued.
struct QueuedPush {
    PushPaths paths;
    std::shared_ptr<JournalDeliveryLedger> ledger;
    std::shared_ptr<SystemPushClock> clock;
    PushDeliveryOptions options;
};

// The folder's delivery with the settings the update read.
QueuedPush deliveryOf(AppContext& context, const AppPaths& appPaths,
                      const SettingsSnapshot& settings) {
    QueuedPush push{pushPathsIn(appPaths.dataDirectory),
                    std::make_shared<JournalDeliveryLedger>(orderJournalPath(appPaths)),
                    std::make_shared<SystemPushClock>(),
                    {}};
    push.options.caFile = settings.addresses.caFile;
    push.options.loginKey = settings.loginCacheKey;
    push.options.trustStores = contextTrustStores(context);
    return push;
}

// Queues the update's batch, telling `start` what it did; nothing when no robot is configured
// (or nothing can be done).
std::optional<QueuedPush> queueUpdatePush(AppContext& context, const UpdateReport& report,
                                          const std::stop_token& stop, UpdatePushStart& start) {
    const AppPaths appPaths = context.paths();
    if (!appPaths.ready() || stop.stop_requested()) {
        return std::nullopt;
    }
    const PushPaths paths = pushPathsIn(appPaths.dataDirectory);
    const SettingsSnapshot settings = settingsOf(context, report);
    if (!robotsConfigured(paths, settings.loginCacheKey)) {
        return std::nullopt;
    }
    const ShareLinkBuilder links(context, settings.addresses.storefront);
    const PushBatch batch =
        buildUpdateBatch(updateOutcomeOf(context, report), [&links](const OrderRecord& record) {
            OrderRow row;
            row.shopName = record.shopName;
            row.groupId = record.groupId;
            return links.linkOf(row);
        });
    QueuedPush push = deliveryOf(context, appPaths, settings);
    start.configured = true;
    start.queued =
        enqueuePush(paths, batch, *push.ledger, push.clock->unixMs(), settings.loginCacheKey);
    releaseFreedHeap();
    return push;
}

}  // namespace

UpdatePushStart pushAfterUpdate(AppContext& context, const UpdateReport& report,
                                std::stop_token stop, PushDone done) {
    UpdatePushStart start;
    std::optional<QueuedPush> push = queueUpdatePush(context, report, stop, start);
    if (push) {
        start.started = context.workers.start(
            [push = std::move(*push), done = std::move(done)](std::stop_token token) {
                const PushRunReport delivered =
                    deliverQueued(push.paths, *push.clock, *push.ledger, token, push.options);
                if (done) {
                    done(delivered);
                }
            });
    }
    return start;
}

UpdatePushResult pushAfterUpdateAndWait(AppContext& context, const UpdateReport& report,
                                        std::stop_token stop,
                                        std::chrono::milliseconds sendingTime) {
    UpdatePushResult result;
    std::optional<QueuedPush> push = queueUpdatePush(context, report, stop, result);
    if (push) {
        push->options.sendingTime = sendingTime;
        result.delivered =
            deliverQueued(push->paths, *push->clock, *push->ledger, std::move(stop), push->options);
        result.started = true;
    }
    return result;
}

std::jthread sendWaitingPush(AppContext& context, const UpdateReport& report,
                             std::stop_token stop) {
    const AppPaths appPaths = context.paths();
    if (!appPaths.ready()) {
        return {};
    }
    QueuedPush push = deliveryOf(context, appPaths, settingsOf(context, report));
    return std::jthread([push = std::move(push), stop = std::move(stop)](std::stop_token own) {
        std::stop_source either;
        const std::stop_callback byOwner(own, [&either] { either.request_stop(); });
        const std::stop_callback byCaller(stop, [&either] { either.request_stop(); });
        deliverQueued(push.paths, *push.clock, *push.ledger, either.get_token(), push.options);
    });
}

std::string pushProblemText(const PushRunReport& report) {
    std::string text;
    if (report.busy) {
        return text;
    }
    if (report.unreadable) {
        appendProblem(text, "机器人设置或推送队列无法读取");
    }
    for (const RobotDeliveryReport& robot : report.robots) {
        if (robot.result.state == RobotState::kFailed || (robot.waiting > 0 && !robot.deferred)) {
            const std::string why = robot.result.message.empty()
                                        ? std::string(robotStateText(robot.result.state))
                                        : robot.result.message;
            appendProblem(text, robot.robot + "(" + why + ")");
        }
    }
    if (report.queueWriteFailed) {
        appendProblem(text, "推送队列无法写入");
    }
    if (report.ledgerFailed) {
        appendProblem(text, "推送记录无法写入");
    }
    if (report.resultsFailed) {
        appendProblem(text, "机器人结果无法写入");
    }
    return text;
}

void showPushProblem(WindowState& window, const PushRunReport& report) {
    const std::string problem = pushProblemText(report);
    if (problem.empty()) {
        return;
    }
    const std::string update = window.text(TextControl::kUpdateProblems);
    window.setText(TextControl::kUpdateProblems,
                   update.empty() ? problem : update + "; " + problem);
}

}  // namespace veltrane
