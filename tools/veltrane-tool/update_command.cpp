// veltrane-tool update: one order update of every shop of a data folder, followed by the
// order-list reload; prints "orders=N shown=S hidden=H new=W", W the new orders: those the
// order journal announced (first stored with their record; the store's rule alone when the
// journal cannot be used). Exits 1, naming each failed shop on standard error, when a shop
// could not be fetched, its listing was cut off (nothing of it decided: "listing incomplete")
// or the store could not be written; and, with a line "journal: ..." on
// standard error, when the order journal could not record the update or a damaged one was
// moved aside (the store is written either way). When robots are configured in the folder,
// what the update found is then pushed to them (push/push_after_update.h) and the command
// waits for the delivery: a robot that failed, or whose messages still wait, is named on
// standard error with the platform's message and the command exits 1, the store written all
// the same. When another program is sending the folder's messages, what the update queued
// goes with it: a line "queued: N messages wait; ..." on standard error, and no fault. While it
// runs, a one-line progress display goes to standard error when that is a terminal.
#include <unistd.h>

#include <iostream>
#include <string>

#include "monitor_folder.h"
#include "orders/order_update.h"
#include "push/push_after_update.h"
#include "push/push_paths.h"
#include "push_report.h"
#include "tool_commands.h"

namespace veltrane::tool {

namespace {

constexpr const char* kUsage = "update [DATA_DIR]";

// What the update's follow-up queued and sent to the robots; false when anything failed.
bool pushFaultsWritten(AppContext& context, const RobotPushFollowUp& push, std::ostream& err,
                       const PushRunReport& delivered) {
    const UpdatePushResult queued = push.lastPush();
    if (!queued.configured) {
        return false;
    }
    context.workers.joinAll();
    const bool queueFaults = writeEnqueueFaults(queued.queued, err);
    if (queued.started && delivered.busy) {
        writeQueuedForSender(pushPathsIn(context.dataDirectory()).queue, err);
    }
    const bool runFaults = queued.started && writePushFaults(delivered, err);
    return queueFaults || runFaults;
}

}  // namespace

int runUpdateCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    int exitCode = kExitOk;
    std::unique_ptr<MonitorFolder> data = openFolderWithShops(args, kUsage, true, err, exitCode);
    if (!data) {
        return exitCode;
    }
    AppContext& context = data->context();
    const bool showProgress = &err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
    UpdateRun run;
    if (showProgress) {
        run.observer = [&err](const UpdateProgress& progress) {
            err << "\r\x1b[K" << progress.shopsDone << "/" << progress.shopCount << " shops, "
                << progress.orders << " orders" << std::flush;
        };
    }
    // The robots' push is queued within the update and sent on a worker, waited for below.
    PushRunReport delivered;
    RobotPushFollowUp push(context, {false, std::nullopt,
                                     [&delivered](const PushRunReport& run) { delivered = run; }});
    run.followUp = &push;
    const UpdateResult result = runOrderUpdate(context, run).value_or(UpdateResult{});
    if (showProgress) {
        err << "\r\x1b[K" << std::flush;
    }
    const UpdateReport& report = result.report;
    const int notices = data->reportNotices(err);
    for (const ShopFailure& failure : report.failedShops) {
        err << "failed: " << terminalField(failure.shopName) << " ("
            << shopFailureKindNames(failure.kind).word << ": " << terminalField(failure.detail)
            << ")\n";
    }
    if (report.journalProblem) {
        err << "journal: " << terminalField(*report.journalProblem) << "\n";
    }
    if (notices > 0 && report.writeFailed) {
        context.workers.joinAll();
        return kExitFailure;  // the store could not be opened or written
    }
    const int total = context.orderTotal.load();
    const int shown = data->window().orderRowCount();
    out << "orders=" << total << " shown=" << shown << " hidden=" << total - shown
        << " new=" << result.newNumbers.size() << "\n"
        << std::flush;
    const bool pushFaults = pushFaultsWritten(context, push, err, delivered);
    return report.ok() && notices == 0 && !pushFaults ? kExitOk : kExitFailure;
}

}  // namespace veltrane::tool
