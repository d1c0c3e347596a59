// veltrane-tool watch: the headless monitor for a server, meant to run as a systemd service
// (Type=notify; the package's veltrane-watch.service). Updates the orders at start and then
// every 更新间隔 minutes and checks the logins every five minutes (watch_loop.h), one line per
// cycle on standard error with journald's priorities (watch_report.h). After each update what
// it found goes to the folder's team-chat robots before the cycle's line is written, so the
// line names a robot that refused it; what a robot's rate holds back past a minute goes on
// being sent while the watcher waits for the next update, and the line says so. Tells the service
// manager "READY=1" once it works, "WATCHDOG=1" as often as $WATCHDOG_USEC asks while the loop
// shows progress (watch_progress.h), a STATUS with each cycle's line and with what the loop
// waits for, and "STOPPING=1" at the end (core/service_notify.h). SIGTERM or SIGINT stop a
// running update through its stop token, and every wait for a lock another process holds
// (core/wait_stop.h), and end the process with exit code 0, every file whole (the store and
// profile files are replaced atomically). Exits 3 (kExitUnusableFolder, which the unit does not
// restart on) without starting when the data folder cannot be opened or laid out, 1 when the
// stop signals cannot be received, 2 on a wrong command line; those lines have error priority.
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "core/service_notify.h"
#include "core/wait_stop.h"
#include "monitor_folder.h"
#include "push/push_after_update.h"
#include "stop_signals.h"
#include "text/charset.h"
#include "tool_commands.h"
#include "watch_loop.h"
#include "watch_progress.h"
#include "watch_report.h"

namespace veltrane::tool {

namespace {

constexpr const char* kUsage = "watch [DATA_DIR]";

// The data folder is missing or cannot be laid out: restarting does not help
// (RestartPreventExitStatus= of the unit).
constexpr int kExitUnusableFolder = 3;

// How long a cycle's delivery may send before its line is written: what a robot's rate lets go
// within it goes now, the rest goes on in the background until the next update's push (or a
// stop) takes over. A stop ends either within a few seconds.
constexpr std::chrono::seconds kCycleSendingTime{60};

// "店铺群 (41 messages), 飞书群 (3 messages, 11232 frequency limited)" (GBK) for the robots
// whose messages the delivery left for the next run; empty when none.
std::string deferredText(const PushRunReport& run) {
    std::string text;
    for (const RobotDeliveryReport& robot : run.robots) {
        if (!robot.deferred || robot.waiting == 0 || robot.result.state == RobotState::kFailed) {
            continue;
        }
        text += (text.empty() ? "" : ", ") + robot.robot + " (" + std::to_string(robot.waiting) +
                (robot.waiting == 1 ? " message" : " messages") +
                (robot.result.message.empty() ? "" : ", " + robot.result.message) + ")";
    }
    return text;
}

// After each update, what it found goes to the folder's team-chat robots (nothing when none is
// configured), and the cycle's line waits for that delivery: a robot that refused or kept
// failing shows on the line of the update whose messages it did not take. What a robot's rate
// held back goes on being sent on a thread of the hooks while the watcher waits, so a large
// batch uses the whole interval, not only the minute before the line; the next update's push
// stops that thread first (one delivery run per queue at a time), and so does the loop's stop.
class RobotPushHooks final : public WatchHooks {
  public:
    explicit RobotPushHooks(AppContext& context)
        : context_(context), push_(context, {true, kCycleSendingTime, {}}) {}

    std::vector<std::string> pushRecipients(const SettingsSnapshot& settings) override {
        return push_.pushRecipients(settings);
    }

    void followUpdate(const UpdateResult& result, std::stop_token stop) override {
        background_ = {};  // stopped and joined: one delivery run per queue at a time
        push_.followUpdate(result, stop);
        const UpdatePushResult push = push_.lastPush();
        outcome_ = {};
        if (!push.configured) {
            return;
        }
        std::string problem = pushProblemText(push.delivered);
        if (!push.queued.ok() && problem.empty()) {
            problem = "推送失败: 机器人设置或推送队列无法读取或写入";
        }
        const bool stopping = stop.stop_requested();
        const std::string deferred = stopping ? "" : deferredText(push.delivered);
        if (!deferred.empty() && result.report.settings) {
            background_ = sendWaitingPush(context_, *result.report.settings, std::move(stop));
        }
        outcome_ = AfterUpdateOutcome{gbkToUtf8(problem), gbkToUtf8(deferred),
                                      gbkToUtf8(pushWarningText(push.delivered)),
                                      stopping ? push.delivered.waitingMessages() : 0};
    }

    AfterUpdateOutcome takeOutcome() override { return std::exchange(outcome_, {}); }

  private:
    AppContext& context_;
    RobotPushFollowUp push_;
    AfterUpdateOutcome outcome_;
    std::jthread background_;
};

// The cycle lines, written to standard error and, without their priority, sent to the service
// manager as the unit's status.
class WatchLog final : public std::stringbuf {
  public:
    WatchLog(std::ostream& err, const ServiceNotifier& service) : err_(err), service_(service) {}

  protected:
    int sync() override {
        std::string line = str();
        str({});
        err_ << line << std::flush;
        if (line.size() > 3 && line[0] == '<' && line[2] == '>') {
            line.erase(0, 3);
        }
        while (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        service_.send("STATUS=" + line);
        return 0;
    }

  private:
    std::ostream& err_;
    const ServiceNotifier& service_;
};

// The line that says the watchdog is no longer told all is well (UTF-8, ending in a line feed).
std::string stalledLine(const WatchProgress& progress) {
    const std::string waiting = progress.waitingFor();
    return std::string(kErrorPriority) + "watch: no progress for " +
           std::to_string(
               std::chrono::duration_cast<std::chrono::seconds>(kWatchStallLimit).count()) +
           " s" + (waiting.empty() ? "" : "; " + waiting) + "; watchdog pings withheld\n";
}

// Waits for SIGTERM or SIGINT on the calling thread, pinging the watchdog meanwhile when the
// service manager asks for it and the loop shows progress; says once when it stops pinging.
void waitForStop(StopSignals& signals, const ServiceNotifier& service,
                 const WatchProgress& progress, std::ostream& err) {
    const std::optional<std::chrono::microseconds> ping = watchdogPingPeriodFromEnvironment();
    const std::chrono::milliseconds timeout =
        ping ? std::max(std::chrono::duration_cast<std::chrono::milliseconds>(*ping),
                        std::chrono::milliseconds(1))
             : std::chrono::milliseconds(-1);
    bool withheld = false;
    while (signals.wait(timeout) == 0) {
        if (!ping) {
            continue;
        }
        const bool alive = progress.showsProgress(WatchProgress::Clock::now());
        if (alive) {
            service.send("WATCHDOG=1");
        } else if (!withheld) {
            const std::string line = stalledLine(progress);
            err << line << std::flush;
            service.send("STATUS=" + line.substr(3, line.size() - 4));
        }
        withheld = !alive;
    }
}

// The data folder, opened and laid out; the reason it cannot be goes to err with error priority.
std::unique_ptr<MonitorFolder> openWatchedFolder(std::span<const std::string> args,
                                                 std::ostream& err) {
    const std::optional<std::string> folderArg =
        args.empty() ? std::nullopt : std::optional<std::string>(args[0]);
    std::ostringstream why;
    std::unique_ptr<MonitorFolder> folder = MonitorFolder::open(folderArg, true, why);
    std::istringstream lines(why.str());
    for (std::string line; std::getline(lines, line);) {
        err << kErrorPriority << line << "\n";
    }
    err << std::flush;
    return folder;
}

}  // namespace

int runWatchCommand(std::span<const std::string> args, std::ostream&, std::ostream& err) {
    if (args.size() > 1 || (args.size() == 1 && args[0].starts_with("-"))) {
        return usageError(err, kUsage);
    }
    // Before any thread starts, so that every thread leaves the stop signals to the descriptor.
    StopSignals signals;
    if (!signals.ok()) {
        err << kErrorPriority << "veltrane-tool: the stop signals cannot be received\n";
        return kExitFailure;
    }
    std::unique_ptr<MonitorFolder> folder = openWatchedFolder(args, err);
    if (!folder) {
        return kExitUnusableFolder;
    }
    std::stop_source processStop;
    const WaitStopScope waitStop(processStop.get_token());
    RobotPushHooks hooks(folder->context());
    const ServiceNotifier service = ServiceNotifier::fromEnvironment();
    WatchLog logBuffer(err, service);
    std::ostream log(&logBuffer);
    WatchProgress progress([&log](const std::string& status) {
        log << kInfoPriority << status << "\n" << std::flush;
    });
    WatchLoop loop(*folder, hooks, log, progress);
    log << kInfoPriority << "watch: started on " << terminalField(folder->context().dataDirectory())
        << "\n"
        << std::flush;
    {
        std::jthread worker([&loop](std::stop_token stop) { loop.run(std::move(stop)); });
        service.send("READY=1");
        waitForStop(signals, service, progress, err);
        service.send("STOPPING=1");
        processStop.request_stop();
        worker.request_stop();
    }  // joined: the running update has ended and the store is whole
    err << kInfoPriority << "watch: stopped\n" << std::flush;
    return kExitOk;
}

}  // namespace veltrane::tool
