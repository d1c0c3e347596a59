/*
 * Runs the watcher's cycles on one thread: an order update whenever it is due, an online check
 * every kWatchCheckPeriod, and a pause until the next one that a stop cuts short. Each cycle
 * becomes one line on the stream, with what the hooks reported after the update. The progress is
 * beaten at each step, so the thread that pings the watchdog sees the loop alive.
 */
#include "watch_loop.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "config/settings.h"
#include "config/shop_registry.h"
#include "config/update_interval.h"
#include "core/saturating_time.h"
#include "net/online_check.h"
#include "orders/order_update.h"
#include "watch_report.h"

namespace veltrane::tool {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The floor for watchInterval, so a 0 or unreadable interval still waits a minute.
constexpr std::chrono::seconds kShortestInterval{60};

// How often a pause beats.
constexpr std::chrono::seconds kPauseBeat{10};

// The hooks as the update's follow-up, beating once the update holds the folder (it asks for
// the recipients then) and before the work after it.
class BeatingFollowUp final : public UpdateFollowUp {
  public:
    BeatingFollowUp(WatchHooks& hooks, WatchProgress& progress)
        : hooks_(hooks), progress_(progress) {}

    std::vector<std::string> pushRecipients(const SettingsSnapshot& settings) override {
        progress_.beat();
        return hooks_.pushRecipients(settings);
    }

    void followUpdate(const UpdateResult& result, std::stop_token stop) override {
        progress_.beat();
        hooks_.followUpdate(result, std::move(stop));
    }

  private:
    WatchHooks& hooks_;
    WatchProgress& progress_;
};

// The names of the shop rows whose login cache holds kExpiredMarker, in row order; empty when
// there are none.
std::vector<std::string> expiredShops(const WindowState& window) {
    std::vector<std::string> names;
    for (const ShopRow& row : window.shopRows()) {
        if (row.loginCache == kExpiredMarker) {
            names.push_back(row.name);
        }
    }
    return names;
}

}  // namespace

std::vector<std::string> WatchHooks::pushRecipients(const SettingsSnapshot&) {
    return {};
}

void WatchHooks::followUpdate(const UpdateResult&, std::stop_token) {}

AfterUpdateOutcome WatchHooks::takeOutcome() {
    return {};
}

// Whatever intervalSeconds gives below 60 s, 0 included, is raised to 60 s.
std::chrono::seconds watchInterval(std::string_view intervalText) {
    return std::max(std::chrono::seconds(intervalSeconds(intervalText)), kShortestInterval);
}

WatchLoop::WatchLoop(MonitorFolder& folder, WatchHooks& hooks, std::ostream& lines,
                     WatchProgress& progress)
    : folder_(folder), hooks_(hooks), lines_(lines), progress_(progress) {}

void WatchLoop::run(std::stop_token stop) {
    // The first update is due at once, and the first check comes one check period later.
    SteadyClock::time_point nextUpdate = SteadyClock::now();
    SteadyClock::time_point nextCheck = nextUpdate + kWatchCheckPeriod;
    while (!stop.stop_requested()) {
        progress_.beat();
        if (SteadyClock::now() >= nextUpdate) {
            updateCycle(stop);
            // The interval is read again after each update and counted from its end, so an
            // interval changed meanwhile sets this wait.
            nextUpdate =
                saturatingLater(SteadyClock::now(),
                                watchInterval(folder_.window().text(TextControl::kUpdateInterval)));
        }
        // Skipped when a stop arrived during the update, so run ends without starting a check.
        if (!stop.stop_requested() && SteadyClock::now() >= nextCheck) {
            progress_.beat();
            checkCycle(stop);
            nextCheck = SteadyClock::now() + kWatchCheckPeriod;
        }
        // Waits for whichever is due first; if that time has already passed, the pause returns at
        // once.
        pauseUntil(std::min(nextUpdate, nextCheck), stop);
    }
}

void WatchLoop::pauseUntil(SteadyClock::time_point until, std::stop_token stop) {
    std::mutex pauseMutex;
    std::condition_variable_any wake;  // nobody notifies it: only a stop ends a pause early
    // The pause waits in slices of at most kPauseBeat and beats at each one, so a long interval
    // never looks stalled. The predicate never holds, so only the deadline or a stop ends a wait.
    while (!stop.stop_requested() && SteadyClock::now() < until) {
        progress_.beat();
        std::unique_lock lock(pauseMutex);
        wake.wait_until(lock, stop, std::min(until, SteadyClock::now() + kPauseBeat),
                        [] { return false; });
    }
}

void WatchLoop::updateCycle(std::stop_token stop) {
    AppContext& context = folder_.context();
    loadSettings(context);
    BeatingFollowUp followUp(hooks_, progress_);
    WatchProgress& progress = progress_;
    // Each finished shop beats; waiting for another program's lock sets the wait text without a
    // beat, so a lock held past kWatchStallLimit withholds the watchdog pings.
    const UpdateRun run{stop, [&progress](const UpdateProgress&) { progress.beat(); }, &followUp,
                        [&progress] { progress.waitFor(kWaitingForFolderText); }};
    std::optional<UpdateResult> result = runOrderUpdate(context, run);
    // No result, or an undecided one, gives no line unless the store write failed.
    if (!result || (!result->decided && !result->report.writeFailed)) {
        return;  // stopped before it decided: the store is as it was
    }
    UpdateCycleOutcome cycle;
    cycle.shops = static_cast<int>(result->shops.size());
    cycle.orders = context.orderTotal.load();
    cycle.newOrders = result->newNumbers.size();
    cycle.notices = folder_.takeNotices();
    // followUpdate already ran inside runOrderUpdate, so its outcome is ready here.
    AfterUpdateOutcome after = hooks_.takeOutcome();
    cycle.afterUpdateProblem = std::move(after.problem);
    cycle.afterUpdateDeferred = std::move(after.deferred);
    cycle.afterUpdateWarning = std::move(after.warning);
    cycle.stayQueued = after.stayQueued;
    cycle.report = std::move(result->report);
    writeLine(updateCycleLine(cycle));
}

void WatchLoop::checkCycle(std::stop_token stop) {
    AppContext& context = folder_.context();
    CheckCycleOutcome cycle;
    checkShopsOnline(context, stop, &cycle.report);
    // A stop during the check drops its line.
    if (stop.stop_requested()) {
        return;
    }
    cycle.shops = folder_.window().shopRowCount();
    cycle.expiredShops = expiredShops(folder_.window());
    // Notices from the check are taken and not put on its line.
    folder_.takeNotices();
    writeLine(checkCycleLine(cycle));
}

// One write and one flush per line, so a buffer that reports on sync gets each line whole.
void WatchLoop::writeLine(const std::string& line) {
    lines_ << line << std::flush;
}

}  // namespace veltrane::tool
