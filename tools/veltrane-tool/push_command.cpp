// veltrane-tool push [DATA_DIR]: sends what waits in the folder's delivery queue now, each
// robot paced under its rate (push/push_delivery.h), and prints one tab-separated line per
// robot that had messages: name, kind, "sent=N", "waiting=M", its result. Exits 0 when nothing
// waits afterwards and no robot failed; 1 otherwise (the reasons on standard error), also when
// another program was sending the same queue at that moment.
#include <string>

#include "monitor_folder.h"
#include "net/service_addresses.h"
#include "push/delivery_ledger.h"
#include "push/push_clock.h"
#include "push/push_delivery.h"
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
    // Without the order journal the ledger lives for this run: what was delivered leaves the
    // queue, so nothing goes twice.
    MemoryDeliveryLedger ledger;
    PushDeliveryOptions options;
    options.caFile = loadServiceAddresses(paths.settings).caFile;
    const PushRunReport report = deliverQueued(paths, clock, ledger, {}, options);
    if (report.busy) {
        err << "veltrane-tool: another program is sending this folder's messages now\n";
        return kExitFailure;
    }
    if (report.unreadable) {
        err << "veltrane-tool: the robot settings or the delivery queue cannot be read\n";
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
        if (robot.result.state == RobotState::kFailed) {
            err << "failed: " << terminalField(robot.robot) << " ("
                << terminalField(robot.result.message) << ")\n";
        }
    }
    if (report.queueWriteFailed) {
        err << "veltrane-tool: a delivered message could not be taken off the queue\n";
    }
    if (report.resultsFailed) {
        err << "veltrane-tool: the robots' results could not be written\n";
    }
    return report.ok() ? kExitOk : kExitFailure;
}

}  // namespace veltrane::tool
