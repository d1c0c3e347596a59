/*
 * Formats the outcome of a delivery run or an enqueue as standard-error lines and tells the
 * command whether to exit with failure. Robot names and platform messages pass through
 * terminalField and then have "<" replaced; file names pass through terminalField alone.
 * writePushFaults reads a PushRunReport and writeEnqueueFaults an EnqueueReport.
 * writeQueuedForSender reads the queue file itself to count what waits.
 */
#include "push_report.h"

#include <string>

#include "monitor_folder.h"
#include "push/delivery_queue.h"

namespace veltrane::tool {

namespace {

// A terminal field with every "<" turned into "‹".
std::string angleFree(const std::string& gbk) {
    const std::string text = terminalField(gbk);
    std::string out;
    for (const char c : text) {
        // "<" becomes U+2039, three bytes in UTF-8, so each replacement makes the text two bytes
        // longer.
        out += c == '<' ? std::string("\u2039") : std::string(1, c);
    }
    return out;
}

// "db/推送队列.json.unreadable": the file beside the queue, in the data folder (GBK).
std::string unreadableQueueFileName() {
    // A path relative to the data folder, so the line names the file without the folder in front.
    return unreadableQueuePath("db/推送队列.json");
}

}  // namespace

bool writePushFaults(const PushRunReport& report, std::ostream& err) {
    // A busy run is checked first and writes nothing, whatever else the report holds.
    if (report.busy) {
        return false;  // what was queued goes with the run that is sending
    }
    if (report.unreadable) {
        err << "veltrane-tool: the robot settings or the delivery queue cannot be read\n";
    }
    if (report.unreadableLines > 0) {
        // The line says "1 line", or "N lines" for any other count.
        err << "veltrane-tool: " << report.unreadableLines
            << (report.unreadableLines == 1 ? " line" : " lines")
            << " of the delivery queue cannot be read: set aside in "
            << terminalField(unreadableQueueFileName()) << "\n";
    }
    if (report.unreadableLinesKept) {
        err << "veltrane-tool: lines of the delivery queue cannot be read and could not be set "
               "aside: they stay in the queue, never sent\n";
    }
    for (const RobotDeliveryReport& robot : report.robots) {
        // A failed robot gets only the failed line, even when messages still wait for it.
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
    // The result comes from report.ok() alone, not from which lines were written.
    return !report.ok();
}

void writeQueuedForSender(const std::string& queuePath, std::ostream& err) {
    const std::optional<QueueState> queue = queueState(queuePath);
    // A queue that cannot be read counts as 0 messages.
    const int messages = queue ? queue->messages : 0;
    err << "queued: " << messages << (messages == 1 ? " message waits" : " messages wait")
        << "; another program is sending this folder's messages and sends them too\n";
}

bool writeEnqueueFaults(const EnqueueReport& report, std::ostream& err) {
    // The else-if chain writes only the first fault that applies, in this order.
    if (report.robotsFailed) {
        err << "veltrane-tool: the robot settings cannot be read\n";
    } else if (report.queueFailed) {
        err << "veltrane-tool: the delivery queue cannot be read or written\n";
    } else if (report.owedUnreadable) {
        err << "veltrane-tool: the order journal cannot say what the robots are owed\n";
    } else if (report.unreadableRobots > 0) {
        err << "veltrane-tool: " << report.unreadableRobots
            << " robots cannot be used: see `veltrane-tool robot list`, fix them with `robot "
               "change`\n";
    }
    // Unusable robots count as a fault even when the report is otherwise ok.
    return !report.ok() || report.unreadableRobots > 0;
}

}  // namespace veltrane::tool
