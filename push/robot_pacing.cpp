#include "push/robot_pacing.h"

#include <algorithm>

namespace veltrane {

std::vector<RateWindow> pacedRate(RobotKind kind) {
    if (kind == RobotKind::kFeishu) {
        return {{4, 1100}, {95, 61000}};
    }
    return {{19, 61000}};
}

RobotPacer::RobotPacer(std::vector<RateWindow> windows) : windows_(std::move(windows)) {}

std::int64_t RobotPacer::nextSendAt(std::int64_t nowMs) const {
    std::int64_t at = std::max(nowMs, holdUntil_);
    for (const RateWindow& window : windows_) {
        const auto count = static_cast<std::size_t>(window.count);
        if (count == 0 || sent_.size() < count) {
            continue;
        }
        // The send `count` places back must have left the window.
        at = std::max(at, sent_[sent_.size() - count] + window.windowMs);
    }
    return at;
}

bool RobotPacer::waitTurn(PushClock& clock, std::stop_token stop) {
    for (;;) {
        if (stop.stop_requested()) {
            return false;
        }
        const std::int64_t now = clock.steadyMs();
        const std::int64_t at = nextSendAt(now);
        if (at <= now) {
            sent_.push_back(now);
            std::int64_t longest = 0;
            std::size_t kept = 0;
            for (const RateWindow& window : windows_) {
                longest = std::max(longest, window.windowMs);
                kept = std::max(kept, static_cast<std::size_t>(window.count));
            }
            while (sent_.size() > kept && sent_.front() + longest <= now) {
                sent_.pop_front();
            }
            return true;
        }
        if (!clock.sleepUntil(at, stop)) {
            return false;
        }
    }
}

void RobotPacer::holdUntil(std::int64_t steadyMs) {
    holdUntil_ = std::max(holdUntil_, steadyMs);
}

}  // namespace veltrane
