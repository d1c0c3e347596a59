// veltrane-tool push [DATA_DIR]: sends what waits in the folder's delivery queue now, each
// robot paced under its rate (push/push_delivery.h), and prints one tab-separated line per
// robot that had messages: name, kind, "sent=N", "waiting=M", its result. Exits 0 when nothing
// waits afterwards and no robot failed; 1 otherwise (the reasons on standard error), also when
// another program was sending the same queue at that moment.
#include <string>

#include "core/data_directory.h"
#include "journal/journal_file.h"
#include "monitor_folder.h"
#include "net/service_addresses.h"
#include "push/journal_ledger.h"
#include "push/push_clock.h"
#include "push/push_delivery.h"
#include "push_report.h"
#include "text/charset.h"
#include "tool_commands.h"
#include "tool_data_folder.h"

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
    const auto folder = resolveToolDataFolder(folderArg, false, err);
    if (!folder) {
        return kExitFailure;
    }
    const PushPaths paths = pushPathsIn(pathToGbk(*folder));
    SystemPushClock clock;
    // The order journal remembers what went where, for the updates that queue more.
    JournalDeliveryLedger ledger(orderJournalPath(makeAppPaths(pathToGbk(*folder))));
    PushDeliveryOptions options;
    options.caFile = loadServiceAddresses(paths.settings).caFile;
    const PushRunReport report = deliverQueued(paths, clock, ledger, {}, options);
    if (report.busy || report.unreadable) {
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
    return writePushFaults(report, err) ? kExitFailure : kExitOk;
}

}  // namespace veltrane::tool
