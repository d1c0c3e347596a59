// The update interval of 编辑框_更新间隔 (whole minutes) and the countdown it sets.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/app_context.h"

namespace veltrane {

// The seconds of an interval text: its decimal value (decimalValue) times 60, saturating at the
// ends of the 64-bit range. The window's box only ever holds what the settings table takes
// (5 to 1440 minutes); a time plus this is summed with saturatingLater (core/saturating_time.h).
std::int64_t intervalSeconds(std::string_view intervalText);

// countdownSeconds = the interval of 编辑框_更新间隔 in seconds; the countdown timer
// 时钟_订单更新周期 ticks every second from now on.
void restartCountdown(AppContext& context);

}  // namespace veltrane
