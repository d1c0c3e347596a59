#include "orders/countdown.h"

#include "orders/order_update.h"
#include "orders/update_report.h"

namespace veltrane {

std::string countdownText(std::int64_t seconds) {
    return "距离自动更新订单倒计时: " + std::to_string(seconds) + " 秒";
}

std::string countdownLine(std::int64_t seconds, const std::string& updateProblems) {
    if (updateProblems.empty()) {
        return countdownText(seconds);
    }
    return updateFailureHeadline(updateProblems) + ", " + std::to_string(seconds) + " 秒后重试";
}

bool onCountdownTick(AppContext& context, UpdateFollowUp* followUp) {
    const std::int64_t shown = context.countdownSeconds.load();
    context.window.setText(TextControl::kCountdown,
                           countdownLine(shown, context.window.text(TextControl::kUpdateProblems)));
    // fetch_sub keeps a concurrent restart (interval change, end of a run) whole.
    const std::int64_t left = context.countdownSeconds.fetch_sub(1) - 1;
    if (left > 0) {
        return false;
    }
    context.window.setTimerPeriod(Timer::kOrderUpdate, 0);
    if (startOrderUpdate(context, followUp)) {
        return true;
    }
    // A run is still going (its end restarts the count and the timer). If it already restarted
    // them before this tick stopped the timer, ticking goes on.
    if (context.countdownSeconds.load() > 0) {
        context.window.setTimerPeriod(Timer::kOrderUpdate, kCountdownPeriodMs);
    }
    return false;
}

}  // namespace veltrane
