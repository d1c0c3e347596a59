// Pacing of one robot's messages under its platform's rate.
//
//   WeCom, DingTalk: 20 a minute per robot (DingTalk blocks a robot for 10 minutes past it).
//   Feishu:          100 a minute and 5 a second per robot.
//
// The pacer keeps each limit with room to spare, over a window a little longer than the
// platform's (clocks differ): at most 19 sends in any 61 seconds for WeCom and DingTalk; at
// most 4 in any 1.1 seconds and 95 in any 61 seconds for Feishu. After a throttling answer the
// robot is held for a while (holdUntil) whatever the windows say.
//
// One pacer belongs to one sending thread.
#pragma once

#include <cstdint>
#include <deque>
#include <stop_token>
#include <vector>

#include "push/push_clock.h"
#include "push/robot_kind.h"

namespace veltrane {

struct RateWindow {
    int count = 0;  // sends allowed in any window of this length
    std::int64_t windowMs = 0;
};

// The windows the pacer keeps for a kind (see above).
std::vector<RateWindow> pacedRate(RobotKind kind);

class RobotPacer {
  public:
    explicit RobotPacer(std::vector<RateWindow> windows);

    // Waits on `clock` until one more send keeps every window, and counts the send at that
    // moment. False, counting nothing, when `stop` was requested before.
    bool waitTurn(PushClock& clock, std::stop_token stop);

    // No send before `steadyMs` (a later hold replaces an earlier one only if it ends later).
    void holdUntil(std::int64_t steadyMs);

    // The earliest moment at or after `nowMs` at which a send keeps every window.
    std::int64_t nextSendAt(std::int64_t nowMs) const;

  private:
    std::vector<RateWindow> windows_;
    std::deque<std::int64_t> sent_;  // send moments, oldest first, as far back as the windows
    std::int64_t holdUntil_ = 0;
};

}  // namespace veltrane
