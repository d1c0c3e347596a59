/*
 * Turns the settings' group and warn hours into limits and writes each row's time-left fields from
 * them. The refresh reads the settings and the clock once, then passes every row through
 * applyTimeLeft.
 */
#include "orders/order_time_left.h"

#include <mutex>

namespace veltrane {

GroupTimeLimits timeLimitsOf(const OrderAlertSettings& alerts) {
    return GroupTimeLimits{alerts.groupHours, alerts.warnHours};
}

GroupTimeLimits groupTimeLimits(std::string_view settingsPath) {
    return timeLimitsOf(loadOrderAlertSettings(settingsPath));
}

bool applyTimeLeft(OrderRow& row, std::int64_t nowUnix, const GroupTimeLimits& limits) {
    TimeLeft left = timeLeftAt(row.placedAt, nowUnix, limits);
    // Compared before the moves below, so it reports whether the text, seconds, warn or expired
    // flag differ from what the row held.
    const bool changed = row.timeLeft != left.text || row.secondsLeft != left.seconds ||
                         row.warn != left.warn || row.expired != left.expired;
    row.timeLeft = std::move(left.text);
    row.secondsLeft = left.seconds;
    row.warn = left.warn;
    row.expired = left.expired;
    return changed;
}

bool refreshOrderTimeLeft(AppContext& context) {
    if (!context.paths().ready()) {
        return false;
    }
    // try_to_lock makes the refresh give up instead of waiting while a reload holds
    // orderListReload.
    std::unique_lock reload(context.locks.orderListReload, std::try_to_lock);
    if (!reload.owns_lock()) {
        return false;
    }
    const GroupTimeLimits limits = groupTimeLimits(context.settingsPath());
    const std::int64_t now = context.clock.unixTime();
    context.window.updateOrderRows([&](OrderRow& row) { return applyTimeLeft(row, now, limits); });
    return true;
}

}  // namespace veltrane
