#include "push_report.h"

#include <string>

#include "monitor_folder.h"

namespace veltrane::tool {

namespace {

// A terminal field with every "<" turned into "‹".
std::string angleFree(const std::string& gbk) {
    const std::string text = terminalField(gbk);
    std::string out;
    for (const char c : text) {
        out += c == '<' ? std::string("\u2039") : std::string(1, c);
    }
    return out;
}

}  // namespace

bool writePushFaults(const PushRunReport& report, std::ostream& err) {
    if (report.busy) {
        err << "veltrane-tool: another program is sending this folder's messages now\n";
        return true;
    }
    if (report.unreadable) {
        err << "veltrane-tool: the robot settings or the delivery queue cannot be read\n";
    }
    for (const RobotDeliveryReport& robot : report.robots) {
        if (robot.result.state == RobotState::kFailed) {
            err << "failed: " << angleFree(robot.robot) << " (" << angleFree(robot.result.message)
                << ")\n";
        } else if (robot.waiting > 0) {
            err << "waiting: " << angleFree(robot.robot) << " (" << robot.waiting << " messages, "
                << angleFree(robot.result.message) << ")\n";
        }
    }
    if (report.queueWriteFailed) {
        err << "veltrane-tool: a delivered message could not be taken off the queue\n";
    }
    if (report.ledgerFailed) {
        err << "veltrane-tool: a delivered message could not be recorded in the order journal: "
               "it stays queued\n";
    }
    if (report.resultsFailed) {
        err << "veltrane-tool: the robots' results could not be written\n";
    }
    return !report.ok();
}

bool writeEnqueueFaults(const EnqueueReport& report, std::ostream& err) {
    if (report.robotsFailed) {
        err << "veltrane-tool: the robot settings cannot be read\n";
    } else if (report.queueFailed) {
        err << "veltrane-tool: the delivery queue cannot be read or written\n";
    } else if (report.owedUnreadable) {
        err << "veltrane-tool: the order journal cannot say what the robots are owed\n";
    } else if (report.unreadableRobots > 0) {
        err << "veltrane-tool: " << report.unreadableRobots
            << " robots cannot be read: add them again\n";
    }
    return !report.ok() || report.unreadableRobots > 0;
}

}  // namespace veltrane::tool
