// The countdown to the next automatic order update: the one-second timer 时钟_订单更新周期
// counts countdownSeconds down, shows it in 透明标签_倒计时 and starts an update when it runs
// out. After an update that failed somewhere (TextControl::kUpdateProblems not empty) the line
// says so instead, with the seconds until the next try: "上次更新 2 个店铺失败, 280 秒后重试". The
// update stops the timer while it runs and restarts the count when it ends (restartCountdown,
// config/update_interval.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/update_interval.h"
#include "core/app_context.h"
#include "orders/update_follow_up.h"

namespace veltrane {

// The label text of a tick: "距离自动更新订单倒计时: <seconds> 秒".
std::string countdownText(std::int64_t seconds);
// The label text of a tick with the last update's failure summary (orders/update_report.h).
std::string countdownLine(std::int64_t seconds, const std::string& updateProblems);

// One tick, on the GUI thread: shows the count, counts down and, when the count is 0 or less,
// stops the timer (so that no further tick can start a second run) and starts an update.
// Gives whether it started one; `followUp` follows it (orders/update_follow_up.h).
bool onCountdownTick(AppContext& context, UpdateFollowUp* followUp = nullptr);

}  // namespace veltrane
