// veltrane-tool watch: the headless monitor for a server, meant to run as a systemd service
// (Type=notify; the package's veltrane-watch.service). Updates the orders at start and then
// every 更新间隔 minutes and checks the logins every five minutes (watch_loop.h), one line per
// cycle on standard error with journald's priorities (watch_report.h). Tells the service
// manager "READY=1" once it works, "WATCHDOG=1" as often as $WATCHDOG_USEC asks, a STATUS with
// each cycle's line and "STOPPING=1" at the end (core/service_notify.h). SIGTERM or SIGINT stop
// a running update through its stop token and end the process with exit code 0, every file
// whole (the store and profile files are replaced atomically). Exits 1 without starting when
// the data folder cannot be opened, 2 on a wrong command line.
#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "core/service_notify.h"
#include "monitor_folder.h"
#include "push/push_after_update.h"
#include "stop_signals.h"
#include "text/charset.h"
#include "tool_commands.h"
#include "watch_loop.h"
#include "watch_report.h"

namespace veltrane::tool {

namespace {

constexpr const char* kUsage = "watch [DATA_DIR]";

// After each update, what it found goes to the folder's team-chat robots (nothing when none is
// configured). The delivery runs on a worker of the folder's context, so the cycle never waits
// for a robot; what went wrong in a delivery shows on the next cycle's line, at error priority.
class RobotPushHooks final : public WatchHooks {
  public:
    std::string afterUpdate(AppContext& context, const UpdateReport& report,
                            std::stop_token stop) override {
        std::string earlier;
        {
            const std::lock_guard lock(mutex_);
            earlier.swap(lastProblem_);
        }
        pushAfterUpdate(context, report, std::move(stop), [this](const PushRunReport& run) {
            const std::string problem = pushProblemText(run);
            const std::lock_guard lock(mutex_);
            lastProblem_ = problem.empty() ? std::string() : gbkToUtf8(problem);
        });
        return earlier;
    }

  private:
    std::mutex mutex_;
    std::string lastProblem_;  // UTF-8; the last finished delivery's problem, until reported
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

// Waits for SIGTERM or SIGINT on the calling thread, pinging the watchdog meanwhile when the
// service manager asks for it.
void waitForStop(StopSignals& signals, const ServiceNotifier& service) {
    const std::optional<std::chrono::microseconds> ping = watchdogPingPeriodFromEnvironment();
    const std::chrono::milliseconds timeout =
        ping ? std::max(std::chrono::duration_cast<std::chrono::milliseconds>(*ping),
                        std::chrono::milliseconds(1))
             : std::chrono::milliseconds(-1);
    while (signals.wait(timeout) == 0) {
        if (ping) {
            service.send("WATCHDOG=1");
        }
    }
}

}  // namespace

int runWatchCommand(std::span<const std::string> args, std::ostream&, std::ostream& err) {
    if (args.size() > 1 || (args.size() == 1 && args[0].starts_with("-"))) {
        return usageError(err, kUsage);
    }
    // Before any thread starts, so that every thread leaves the stop signals to the descriptor.
    StopSignals signals;
    if (!signals.ok()) {
        err << "veltrane-tool: the stop signals cannot be received\n";
        return kExitFailure;
    }
    const std::optional<std::string> folderArg =
        args.empty() ? std::nullopt : std::optional<std::string>(args[0]);
    // Before the folder: its context joins the delivery workers, whose end reports to the hooks.
    RobotPushHooks hooks;
    std::unique_ptr<MonitorFolder> folder = MonitorFolder::open(folderArg, true, err);
    if (!folder) {
        return kExitFailure;
    }
    const ServiceNotifier service = ServiceNotifier::fromEnvironment();
    WatchLog logBuffer(err, service);
    std::ostream log(&logBuffer);
    WatchLoop loop(*folder, hooks, log);
    log << kInfoPriority << "watch: started on " << terminalField(folder->context().dataDirectory())
        << "\n"
        << std::flush;
    {
        std::jthread worker([&loop](std::stop_token stop) { loop.run(std::move(stop)); });
        service.send("READY=1");
        waitForStop(signals, service);
        service.send("STOPPING=1");
        worker.request_stop();
    }  // joined: the running update has ended and the store is whole
    err << kInfoPriority << "watch: stopped\n" << std::flush;
    return kExitOk;
}

}  // namespace veltrane::tool
