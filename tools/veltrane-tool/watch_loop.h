// The watcher's work: an order update at start and then every 更新间隔 minutes, an online
// check of the logins every five minutes, one log line per cycle (watch_report.h), until a
// stop is requested. The settings and the shop list are read again before every update, so
// a changed 更新间隔 sets the wait after that update, and shops added meanwhile are included.
// The update waits for another process's update of the folder to end (the window's, the
// tool's: orders/folder_update_lock.h) and is stopped through the loop's stop token, leaving
// the store as it was. Cycles run one after another on the loop's thread; the time between
// updates is counted from the end of the last one, as the window's countdown does.
#pragma once

#include <chrono>
#include <ostream>
#include <stop_token>
#include <string>
#include <string_view>

#include "monitor_folder.h"
#include "orders/update_report.h"

namespace veltrane::tool {

// What the work after an update tells the cycle's line, in UTF-8: what went wrong (the line
// then has error priority) and what is still being sent; both empty when nothing is.
struct AfterUpdateOutcome {
    std::string problem;
    std::string deferred;
};

// What the watcher does after each update besides logging it: the single place where work
// that follows an update (team-chat robot pushes) plugs in. The default does nothing.
class WatchHooks {
  public:
    virtual ~WatchHooks() = default;

    // Called on the loop's thread after every update that ran to its end (not after one a stop
    // cut short, whether or not it had written the store), once the store has been written
    // (or has failed: see report.writeFailed) and the order list reloaded;
    // the context's newOrderNumbers() are that update's new orders. The cycle's line is
    // written when it returns and reports its outcome, so the hook does its work before
    // returning, within a bound of its own (about a minute), and ends within a few seconds
    // of a request on `stop`.
    virtual AfterUpdateOutcome afterUpdate(AppContext& context, const UpdateReport& report,
                                           std::stop_token stop);
};

// The wait after an update: 更新间隔 (whole minutes, read as the window reads it), at least a
// minute, so that a value of 0 or a typing slip in the file never makes the watcher hammer
// the back office.
std::chrono::seconds watchInterval(std::string_view intervalText);

// Between two online checks.
inline constexpr std::chrono::minutes kWatchCheckPeriod{5};

class WatchLoop {
  public:
    // `lines` receives the cycle lines (one write each, flushed).
    WatchLoop(MonitorFolder& folder, WatchHooks& hooks, std::ostream& lines);

    // Runs cycles until `stop` is requested; returns within about a second of that.
    void run(std::stop_token stop);

  private:
    void updateCycle(std::stop_token stop);
    void checkCycle(std::stop_token stop);
    void writeLine(const std::string& line);

    MonitorFolder& folder_;
    WatchHooks& hooks_;
    std::ostream& lines_;
};

}  // namespace veltrane::tool
