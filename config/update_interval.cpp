/*
 * Turns the interval box's text into seconds and restarts the order-update countdown from it.
 */
#include "config/update_interval.h"

#include "core/decimal_value.h"
#include "core/saturating_time.h"

namespace veltrane {

std::int64_t intervalSeconds(std::string_view intervalText) {
    // Minutes times sixty, saturating rather than overflowing: "5" gives 300.
    return saturatingMultiply(decimalValue(intervalText), 60);
}

void restartCountdown(AppContext& context) {
    // Reads the box, not the file, so it takes the normalised text checkUpdateInterval just put
    // back.
    context.countdownSeconds.store(
        intervalSeconds(context.window.text(TextControl::kUpdateInterval)));
    context.window.setTimerPeriod(Timer::kOrderUpdate, kCountdownPeriodMs);
}

}  // namespace veltrane
