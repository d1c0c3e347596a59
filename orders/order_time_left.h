// The 剩余时间 column of the order list: each row's time left under the settings' limits,
// counted from the order's time the reload read (OrderRow::placedAt), set at every reload and
// brought up to date once a minute between reloads.
#pragma once

#include <cstdint>
#include <string_view>

#include "config/order_alerts.h"
#include "core/app_context.h"
#include "core/window_state.h"
#include "orders/time_left.h"

namespace veltrane {

// The limits of the settings file (成团时限, 提醒时限; config/order_alerts.h), read afresh, or
// of settings already read.
GroupTimeLimits groupTimeLimits(std::string_view settingsPath);
GroupTimeLimits timeLimitsOf(const OrderAlertSettings& alerts);

// Sets the row's timeLeft, secondsLeft, warn and expired from its placedAt at `nowUnix`.
// Gives whether any of them changed.
bool applyTimeLeft(OrderRow& row, std::int64_t nowUnix, const GroupTimeLimits& limits);

// Recounts the time left of the rows on screen at the clock's time (on the GUI thread, once
// a minute), in place: the current row, the check marks and the view's selection and scroll
// position stay. Skipped, giving false, while a reload runs (it brings the rows up to date
// itself) or before the start-up; otherwise gives true.
bool refreshOrderTimeLeft(AppContext& context);

}  // namespace veltrane
