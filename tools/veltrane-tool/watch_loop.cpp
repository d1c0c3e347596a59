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

constexpr std::chrono::seconds kShortestInterval{60};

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

std::chrono::seconds watchInterval(std::string_view intervalText) {
    return std::max(std::chrono::seconds(intervalSeconds(intervalText)), kShortestInterval);
}

WatchLoop::WatchLoop(MonitorFolder& folder, WatchHooks& hooks, std::ostream& lines)
    : folder_(folder), hooks_(hooks), lines_(lines) {}

void WatchLoop::run(std::stop_token stop) {
    SteadyClock::time_point nextUpdate = SteadyClock::now();
    SteadyClock::time_point nextCheck = nextUpdate + kWatchCheckPeriod;
    std::mutex pauseMutex;
    std::condition_variable_any wake;  // nobody notifies it: only a stop ends a pause early
    while (!stop.stop_requested()) {
        if (SteadyClock::now() >= nextUpdate) {
            updateCycle(stop);
            nextUpdate =
                saturatingLater(SteadyClock::now(),
                                watchInterval(folder_.window().text(TextControl::kUpdateInterval)));
        }
        if (!stop.stop_requested() && SteadyClock::now() >= nextCheck) {
            checkCycle(stop);
            nextCheck = SteadyClock::now() + kWatchCheckPeriod;
        }
        std::unique_lock lock(pauseMutex);
        wake.wait_until(lock, stop, std::min(nextUpdate, nextCheck), [] { return false; });
    }
}

void WatchLoop::updateCycle(std::stop_token stop) {
    AppContext& context = folder_.context();
    loadSettings(context);
    std::optional<UpdateResult> result = runOrderUpdate(context, UpdateRun{stop, {}, &hooks_});
    if (!result || (!result->decided && !result->report.writeFailed)) {
        return;  // stopped before it decided: the store is as it was
    }
    UpdateCycleOutcome cycle;
    cycle.shops = static_cast<int>(result->shops.size());
    cycle.orders = context.orderTotal.load();
    cycle.newOrders = result->newNumbers.size();
    cycle.notices = folder_.takeNotices();
    AfterUpdateOutcome after = hooks_.takeOutcome();
    cycle.afterUpdateProblem = std::move(after.problem);
    cycle.afterUpdateDeferred = std::move(after.deferred);
    cycle.report = std::move(result->report);
    writeLine(updateCycleLine(cycle));
}

void WatchLoop::checkCycle(std::stop_token stop) {
    AppContext& context = folder_.context();
    CheckCycleOutcome cycle;
    checkShopsOnline(context, stop, &cycle.report);
    if (stop.stop_requested()) {
        return;
    }
    cycle.shops = folder_.window().shopRowCount();
    cycle.expiredShops = expiredShops(folder_.window());
    folder_.takeNotices();
    writeLine(checkCycleLine(cycle));
}

void WatchLoop::writeLine(const std::string& line) {
    lines_ << line << std::flush;
}

}  // namespace veltrane::tool
