/*
 * Connects an order update to the robots: it checks whether robots are configured, queues what is
 * owed, and then sends the queue. Queuing reads the order journal through owedFrom, or, when the
 * journal did not record the update's pushes, builds the batch from the update result and queues
 * it with a JournalDeliveryLedger. Delivery runs deliverQueued with a FolderDelivery of paths,
 * ledger, clock and options, either on the calling thread or on a context worker. The problem and
 * warning texts turn a delivery report into GBK lines for the window.
 */
#include "push/push_after_update.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "core/heap_memory.h"
#include "journal/journal_deliveries.h"
#include "journal/journal_file.h"
#include "links/share_link.h"
#include "net/context_trust.h"
#include "orders/order_time_left.h"
#include "push/journal_ledger.h"
#include "push/push_clock.h"
#include "push/push_paths.h"
#include "push/robot_store.h"
#include "push/update_batch.h"
#include "text/charset.h"

namespace veltrane {

namespace {

std::optional<std::vector<StoredRobot>> storedRobots(const PushPaths& paths,
                                                     const std::string& loginKey) {
    // Gives nullopt when the robot file cannot be read; callers count that as configured so that
    // the fault reaches the user.
    return RobotStore(paths.robots, loginKey).load();
}

void appendProblem(std::string& text, const std::string& problem) {
    // Two problems a and b give "推送失败: a; b".
    text += (text.empty() ? "推送失败: " : "; ") + problem;
}

// What a delivery needs, once what is owed is queued.
struct FolderDelivery {
    PushPaths paths;
    // Held through shared pointers, so a copy moved into a worker lambda still owns the ledger and
    // clock that it passes by reference to deliverQueued.
    std::shared_ptr<JournalDeliveryLedger> ledger;
    std::shared_ptr<SystemPushClock> clock;
    PushDeliveryOptions options;
};

// The folder's delivery with the settings an update read.
FolderDelivery deliveryOf(AppContext& context, const AppPaths& appPaths,
                          const SettingsSnapshot& settings) {
    FolderDelivery push{pushPathsIn(appPaths.dataDirectory),
                        std::make_shared<JournalDeliveryLedger>(orderJournalPath(appPaths)),
                        std::make_shared<SystemPushClock>(),
                        {}};
    // The options start at their defaults and take the settings' CA file, the login key and the
    // context's trust stores; sendingTime is set only by the waiting caller.
    push.options.caFile = settings.addresses.caFile;
    push.options.loginKey = settings.loginCacheKey;
    push.options.trustStores = contextTrustStores(context);
    return push;
}

// The links of the orders told: one read of 店铺.cfg.
OrderLinkOf linksOf(const AppContext& context, const SettingsSnapshot& settings) {
    auto links = std::make_shared<ShareLinkBuilder>(context, settings.addresses.storefront);
    return [links](const std::string& shop, const std::string& group) {
        // Only the shop name and group id are filled in; every other field of the row keeps its
        // default.
        OrderRow row;
        row.shopName = shop;
        row.groupId = group;
        return links->linkOf(row);
    };
}

// What the journal says `robot` is still owed, rendered now; nothing when it cannot say.
OwedSource owedFrom(Journal* journal, std::int64_t now, const GroupTimeLimits& limits,
                    OrderLinkOf linkOf) {
    // The journal is captured as a raw pointer, so the source may be called only while that
    // journal is open; enqueueJournalOwed keeps it open until enqueueOwed returns.
    return [journal, now, limits,
            linkOf = std::move(linkOf)](const std::string& robot) -> std::optional<PushBatch> {
        if (journal == nullptr) {
            return PushBatch{};  // no journal yet: nothing was ever owed
        }
        OwedBatch batch(now, limits, linkOf);
        if (forEachOwedDelivery(*journal, robot,
                                [&batch](const OwedDelivery& item) { batch.add(item); })) {
            // A true result from forEachOwedDelivery yields nothing rather than a partial batch.
            return std::nullopt;
        }
        return batch.take();
    };
}

// Queues what the folder's journal owes; the report says when it could not be read.
EnqueueReport enqueueJournalOwed(AppContext& context, const AppPaths& appPaths,
                                 const SettingsSnapshot& settings) {
    const std::string journalPath = orderJournalPath(appPaths);
    std::unique_ptr<Journal> journal;
    std::error_code error;
    // An existence check that fails with an error counts as no journal, so nothing is owed. A
    // journal that exists but will not open is reported, and nothing is queued.
    if (std::filesystem::exists(gbkToPath(journalPath), error)) {
        JournalResult<OpenedJournal> opened = Journal::open(journalPath);
        if (!opened) {
            EnqueueReport report;
            report.owedUnreadable = true;
            return report;
        }
        journal = std::move(opened->journal);
    }
    // The time limits use Unix seconds; the queue gets the same moment in milliseconds.
    const std::int64_t now = context.clock.unixTime();
    return enqueueOwed(
        pushPathsIn(appPaths.dataDirectory),
        owedFrom(journal.get(), now, timeLimitsOf(settings.alerts), linksOf(context, settings)),
        now * 1000, settings.loginCacheKey);
}

// What the update owes the robots, queued: the journal's account of it, or the result's batch
// when the journal did not record the update.
EnqueueReport enqueueAfterUpdate(AppContext& context, const AppPaths& appPaths,
                                 const SettingsSnapshot& settings, const UpdateResult& result) {
    // An undecided update, or one whose pushes the journal recorded, is queued from the journal;
    // otherwise the result's own batch is queued against the journal's ledger.
    if (result.pushesInJournal || !result.decided) {
        return enqueueJournalOwed(context, appPaths, settings);
    }
    const std::int64_t now = context.clock.unixTime();
    const PushBatch batch =
        updateBatchOf(result, now, timeLimitsOf(settings.alerts), linksOf(context, settings));
    JournalDeliveryLedger ledger(orderJournalPath(appPaths));
    return enqueuePush(pushPathsIn(appPaths.dataDirectory), batch, ledger, now * 1000,
                       settings.loginCacheKey);
}

}  // namespace

UpdatePushStart queueOwedPushes(AppContext& context, const SettingsSnapshot& settings) {
    UpdatePushStart start;
    const AppPaths appPaths = context.paths();
    // Unset paths leave configured false and nothing queued.
    if (!appPaths.ready()) {
        return start;
    }
    const std::optional<std::vector<StoredRobot>> robots =
        storedRobots(pushPathsIn(appPaths.dataDirectory), settings.loginCacheKey);
    start.configured = !robots || !robots->empty();  // an unreadable file is a fault to show
    if (start.configured) {
        start.queued = enqueueJournalOwed(context, appPaths, settings);
    }
    return start;
}

RobotPushFollowUp::RobotPushFollowUp(AppContext& context, Options options)
    : context_(context), options_(std::move(options)) {}

std::vector<std::string> RobotPushFollowUp::pushRecipients(const SettingsSnapshot& settings) {
    std::vector<std::string> names;
    const AppPaths appPaths = context_.paths();
    // Names are returned only when the paths are set and the robot file can be read.
    if (!appPaths.ready()) {
        return names;
    }
    const std::optional<std::vector<StoredRobot>> robots =
        storedRobots(pushPathsIn(appPaths.dataDirectory), settings.loginCacheKey);
    if (robots) {
        // A robot that cannot be used now is owed all the same: once it is changed, what it
        // missed meanwhile is queued for it.
        for (const StoredRobot& robot : *robots) {
            names.push_back(robot.settings.name);
        }
    }
    return names;
}

void RobotPushFollowUp::followUpdate(const UpdateResult& result, std::stop_token stop) {
    UpdatePushResult push;
    const AppPaths appPaths = context_.paths();
    // The update's own settings are preferred, so queuing and delivery use what it read; the
    // settings file is read only when the report holds none.
    const SettingsSnapshot settings = result.report.settings
                                          ? *result.report.settings
                                          : loadSettingsSnapshot(appPaths.settingsPath);
    const std::optional<std::vector<StoredRobot>> robots =
        appPaths.ready() ? storedRobots(pushPathsIn(appPaths.dataDirectory), settings.loginCacheKey)
                         : std::optional<std::vector<StoredRobot>>(std::vector<StoredRobot>{});
    push.configured = !robots || !robots->empty();  // an unreadable file is a fault to show
    if (push.configured) {
        // Queued before the stop is looked at: what the update owes is never dropped by it.
        push.queued = enqueueAfterUpdate(context_, appPaths, settings, result);
        releaseFreedHeap();
        FolderDelivery delivery = deliveryOf(context_, appPaths, settings);
        // With wait, the caller's stop ends sending and the report lands in last_. Without it, the
        // worker's own token is used and only done sees the report.
        if (options_.wait) {
            delivery.options.sendingTime = options_.sendingTime;
            push.delivered = deliverQueued(delivery.paths, *delivery.clock, *delivery.ledger,
                                           std::move(stop), delivery.options);
            push.started = true;
        } else {
            // started is whatever the worker pool reports for starting the task.
            push.started = context_.workers.start(
                [delivery = std::move(delivery), done = options_.done](std::stop_token token) {
                    const PushRunReport delivered = deliverQueued(
                        delivery.paths, *delivery.clock, *delivery.ledger, token, delivery.options);
                    if (done) {
                        done(delivered);
                    }
                });
        }
    }
    // This runs on every path, even when nothing was configured, so lastPush reflects the latest
    // call; the mutex guards against readers on other threads.
    std::lock_guard lock(mutex_);
    last_ = std::move(push);
}

UpdatePushResult RobotPushFollowUp::lastPush() const {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock.
    return last_;
}

std::jthread sendWaitingPush(AppContext& context, const SettingsSnapshot& settings,
                             std::stop_token stop) {
    const AppPaths appPaths = context.paths();
    if (!appPaths.ready()) {
        return {};
    }
    FolderDelivery push = deliveryOf(context, appPaths, settings);
    return std::jthread([push = std::move(push), stop = std::move(stop)](std::stop_token own) {
        // A stop request from either token fires the shared source; a token already stopped runs
        // its callback at construction, so the delivery starts stopped.
        std::stop_source either;
        const std::stop_callback byOwner(own, [&either] { either.request_stop(); });
        const std::stop_callback byCaller(stop, [&either] { either.request_stop(); });
        deliverQueued(push.paths, *push.clock, *push.ledger, either.get_token(), push.options);
    });
}

std::string pushProblemText(const PushRunReport& report) {
    std::string text;
    // A run that found another one sending reports nothing, whatever its other fields hold.
    if (report.busy) {
        return text;
    }
    if (report.unreadable) {
        appendProblem(text, "机器人设置或推送队列无法读取");
    }
    for (const RobotDeliveryReport& robot : report.robots) {
        // A robot is named when it failed outright, or when items still wait for it and it was not
        // merely deferred; its own message is preferred over its state's text.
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

std::string pushWarningText(const PushRunReport& report) {
    std::string text;
    if (report.unreadableLines > 0) {
        text = "推送队列有 " + std::to_string(report.unreadableLines) +
               " 行无法读取, 已移到 db/推送队列.json.unreadable";
    }
    // When unreadable lines could not be moved, a second note follows the count, joined by "; ".
    if (report.unreadableLinesKept) {
        text += std::string(text.empty() ? "" : "; ") + "推送队列有无法读取的行, 无法移走";
    }
    return text;
}

void showPushProblem(WindowState& window, const PushRunReport& report) {
    std::string problem = pushProblemText(report);
    const std::string warning = pushWarningText(report);
    if (!warning.empty()) {
        // Problems come before warnings, and both follow the update's own text after "; "; nothing
        // is written when both are empty.
        problem += (problem.empty() ? "" : "; ") + warning;
    }
    if (problem.empty()) {
        return;
    }
    const std::string update = window.text(TextControl::kUpdateProblems);
    window.setText(TextControl::kUpdateProblems,
                   update.empty() ? problem : update + "; " + problem);
}

}  // namespace veltrane
