#include "orders/order_time_left.h"

#include <mutex>
#include <string>
#include <vector>

#include "config/order_alerts.h"

namespace veltrane {

GroupTimeLimits groupTimeLimits(std::string_view settingsPath) {
    const OrderAlertSettings alerts = loadOrderAlertSettings(settingsPath);
    return GroupTimeLimits{alerts.groupHours, alerts.warnHours};
}

void applyTimeLeft(OrderRow& row, std::string_view orderTime, std::int64_t nowUnix,
                   const GroupTimeLimits& limits) {
    TimeLeft left = timeLeftOf(orderTime, nowUnix, limits);
    row.timeLeft = std::move(left.text);
    row.secondsLeft = left.seconds;
    row.warn = left.warn;
}

bool refreshOrderTimeLeft(AppContext& context) {
    if (!context.paths().ready()) {
        return false;
    }
    std::unique_lock reload(context.locks.orderListReload, std::try_to_lock);
    if (!reload.owns_lock()) {
        return false;
    }
    std::vector<OrderRow> rows = context.window.orderRows();
    const GroupTimeLimits limits = groupTimeLimits(context.settingsPath());
    const std::int64_t now = context.clock.unixTime();
    bool changed = false;
    for (OrderRow& row : rows) {
        const std::string shown = row.timeLeft;
        const bool warned = row.warn;
        applyTimeLeft(row, row.time, now, limits);
        changed = changed || row.timeLeft != shown || row.warn != warned;
    }
    if (changed) {
        context.window.setOrderRows(std::move(rows));
    }
    return true;
}

}  // namespace veltrane
