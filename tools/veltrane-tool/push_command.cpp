// veltrane-tool push [DATA_DIR]: queues what the order journal says the robots are still owed
// and does not wait yet (an update killed before it queued), then sends what waits in the
// folder's delivery queue now, each
// robot paced under its rate (push/push_delivery.h), and prints one tab-separated line per
// robot that had messages: name, kind, "sent=N", "waiting=M", its result. Exits 0 when nothing
// waits afterwards and no robot failed; 1 otherwise (the reasons on standard error), also when
// lines of the queue could not be read (set aside beside it, counted on standard error). When
// another program is sending the same queue at that moment, what was queued goes with it: the
// command says so on standard error ("queued: N messages wait; ...") and exits 0.
#include <string>

#include "config/settings_snapshot.h"
#include "journal/journal_file.h"
#include "monitor_folder.h"
#include "push/journal_ledger.h"
#include "push/push_after_update.h"
#include "push/push_clock.h"
#include "push/push_delivery.h"
#include "push_report.h"
#include "tool_commands.h"

namespace veltrane::tool {

namespace {

constexpr const char* kUsage = "push [DATA_DIR]";

}  // namespace

int runPushCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    if (args.size() > 1 || (args.size() == 1 && args[0].starts_with("-"))) {
        return usageError(err, kUsage);
    }
    const std::optional<std::string> folderArg =
        args.empty() ? std::nullopt : std::optional<std::string>(args[0]);
    std::unique_ptr<MonitorFolder> data = MonitorFolder::open(folderArg, false, err);
    if (!data) {
        return kExitFailure;
    }
    AppContext& context = data->context();
    const SettingsSnapshot settings = loadSettingsSnapshot(context.settingsPath());
    const UpdatePushStart owed = queueOwedPushes(context, settings);
    const bool queueFaults = owed.configured && writeEnqueueFaults(owed.queued, err);
    const PushPaths paths = pushPathsIn(context.dataDirectory());
    SystemPushClock clock;
    // The order journal remembers what went where, for the updates that queue more.
    JournalDeliveryLedger ledger(orderJournalPath(context.paths()));
    PushDeliveryOptions options;
    options.caFile = settings.addresses.caFile;
    options.loginKey = settings.loginCacheKey;
    const PushRunReport report = deliverQueued(paths, clock, ledger, {}, options);
    if (report.busy) {
        writeQueuedForSender(paths.queue, err);
        return queueFaults ? kExitFailure : kExitOk;
    }
    if (report.unreadable) {
        writePushFaults(report, err);
        return kExitFailure;
    }
    for (const RobotDeliveryReport& robot : report.robots) {
        std::string result(robotStateText(robot.result.state));
        if (!robot.result.message.empty()) {
            result += ": " + robot.result.message;
        }
        out << terminalField(robot.robot) << "\t" << robotKindName(robot.kind)
            << "\tsent=" << robot.sent << "\twaiting=" << robot.waiting << "\t"
            << terminalField(result) << "\n";
    }
    return writePushFaults(report, err) || queueFaults ? kExitFailure : kExitOk;
}

}  // namespace veltrane::tool
