// The watcher's work: an order update at start and then every 更新间隔 minutes, an online
// check of the logins every five minutes, one log line per cycle (watch_report.h), until a
// stop is requested. The settings and the shop list are read again by every update, so a
// changed 更新间隔 sets the wait after that update, and shops added meanwhile are included. An
// update that a stop reaches after it wrote the store still records its decision and queues
// its pushes (orders/order_update.h), and its line is written.
// The update waits for another process's update of the folder to end (the window's, the
// tool's: orders/folder_update_lock.h) and is stopped through the loop's stop token, leaving
// the store as it was; meanwhile the loop's progress says what it waits for. Cycles run one
// after another on the loop's thread; the time between updates is counted from the end of
// the last one, as the window's countdown does. The loop beats its progress (watch_progress.h)
// between steps: each shop an update finished, once the update holds the folder, after each
// cycle and every few seconds of a pause; never while it waits on another program.
#pragma once

#include <chrono>
#include <ostream>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "monitor_folder.h"
#include "orders/update_follow_up.h"
#include "orders/update_report.h"
#include "watch_progress.h"

namespace veltrane::tool {

// What the work after an update tells the cycle's line, in UTF-8: what went wrong (the line
// then has error priority), what it set aside (warning priority) and what is still being
// sent; all empty when nothing is. While the watcher stops, nothing goes on being sent:
// `stayQueued` counts the messages left in the queue instead.
struct AfterUpdateOutcome {
    std::string problem;
    std::string deferred;
    std::string warning;
    int stayQueued = 0;
};

// What the watcher does after each update besides logging it: the update's follow-up
// (orders/update_follow_up.h), the single place where work that follows an update (team-chat
// robot pushes) plugs in. The default does nothing.
class WatchHooks : public UpdateFollowUp {
  public:
    std::vector<std::string> pushRecipients(const SettingsSnapshot& settings) override;
    // Called on the loop's thread within the update, once the store has been written (or has
    // failed: see report.writeFailed) and the order list reloaded, also when a stop arrived
    // meanwhile. The cycle's line is written when the update returns and reports its outcome
    // (takeOutcome), so the hook does its work before returning, within a bound of its own
    // (about a minute), and ends within a few seconds of a request on `stop`.
    void followUpdate(const UpdateResult& result, std::stop_token stop) override;
    // What the last followUpdate tells the cycle's line.
    virtual AfterUpdateOutcome takeOutcome();
};

// The wait after an update: 更新间隔 (whole minutes, read as the window reads it), at least a
// minute, so that a value of 0 or a typing slip in the file never makes the watcher hammer
// the back office.
std::chrono::seconds watchInterval(std::string_view intervalText);

// Between two online checks.
inline constexpr std::chrono::minutes kWatchCheckPeriod{5};

class WatchLoop {
  public:
    // `lines` receives the cycle lines (one write each, flushed); `progress` the beats.
    WatchLoop(MonitorFolder& folder, WatchHooks& hooks, std::ostream& lines,
              WatchProgress& progress);

    // Runs cycles until `stop` is requested; returns within about a second of that.
    void run(std::stop_token stop);

  private:
    void updateCycle(std::stop_token stop);
    void checkCycle(std::stop_token stop);
    void writeLine(const std::string& line);
    void pauseUntil(std::chrono::steady_clock::time_point until, std::stop_token stop);

    MonitorFolder& folder_;
    WatchHooks& hooks_;
    std::ostream& lines_;
    WatchProgress& progress_;
};

}  // namespace veltrane::tool
