// The 剩余时间 column of the order list: each row's time left under the settings' limits,
// set at every reload and brought up to date once a minute between reloads.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/app_context.h"
#include "core/window_state.h"
#include "orders/time_left.h"

namespace veltrane {

// The limits of the settings file (成团时限, 提醒时限; config/order_alerts.h).
GroupTimeLimits groupTimeLimits(std::string_view settingsPath);

// Sets the row's timeLeft, secondsLeft and warn from an order time (the stored field 6 or the
// row's own time text) at `nowUnix`.
void applyTimeLeft(OrderRow& row, std::string_view orderTime, std::int64_t nowUnix,
                   const GroupTimeLimits& limits);

// Recounts the time left of the rows on screen from their time texts at the clock's time
// (on the GUI thread, once a minute). Skipped, giving false, while a reload runs (it brings
// the rows up to date itself) or before the start-up; otherwise gives true, and writes the
// rows only when a text, a warning or an order changed.
bool refreshOrderTimeLeft(AppContext& context);

}  // namespace veltrane
