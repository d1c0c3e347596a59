// Pacing of one robot's messages under its platform's rate, across runs and processes.
//
//   WeCom, DingTalk: 20 a minute per robot (DingTalk blocks a robot for 10 minutes past it).
//   Feishu:          100 a minute and 5 a second per robot.
//
// The pacer keeps each limit with room to spare, over a window a little longer than the
// platform's (clocks differ): at most 19 sends in any 61 seconds for WeCom and DingTalk; at
// most 4 in any 1.1 seconds and 95 in any 61 seconds for Feishu. After a throttling answer the
// robot is held for a while (holdUntil) whatever the windows say.
//
// The platform counts every message a robot took, whichever run sent it: a watcher's cycle
// followed at once by its background run, a restart, a `push` or `update` a few seconds after
// another. So each robot's recent sends and its hold are kept in a file beside the delivery
// queue (PacingHistory: "<queue>.pacing", db/推送队列.json.pacing, 0600), read when a run starts
// and written at every send, before the message goes out; a run's pacers start from it and so
// wait for what is left of the limit. Only the run holding the send lock (send_lock.h) reads
// or writes it. Moments are kept in Unix milliseconds and turned into the run's steady clock
// when read; a moment in the future (the wall clock was set back) counts as now. A file that
// is missing or cannot be read is an empty history; one that cannot be written is reported by
// record() and sending goes on (the platform's throttling answer is still heeded).
//
// One pacer belongs to one sending thread; the history is shared by a run's threads.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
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
    // Starting from earlier sends (steady moments, oldest first) and hold.
    RobotPacer(std::vector<RateWindow> windows, std::deque<std::int64_t> sent,
               std::int64_t holdUntil);

    // Waits on `clock` until one more send keeps every window, and counts the send at that
    // moment. False, counting nothing, when `stop` was requested before.
    bool waitTurn(PushClock& clock, std::stop_token stop);

    // No send before `steadyMs` (a later hold replaces an earlier one only if it ends later).
    void holdUntil(std::int64_t steadyMs);

    // The earliest moment at or after `nowMs` at which a send keeps every window.
    std::int64_t nextSendAt(std::int64_t nowMs) const;

    // The sends counted (steady moments, oldest first, as far back as the windows) and the hold.
    const std::deque<std::int64_t>& sent() const { return sent_; }
    std::int64_t heldUntil() const { return holdUntil_; }

  private:
    std::vector<RateWindow> windows_;
    std::deque<std::int64_t> sent_;  // send moments, oldest first, as far back as the windows
    std::int64_t holdUntil_ = 0;
};

// The pacing file's path beside the queue file (GBK).
std::string pacingHistoryPath(const std::string& queuePath);

class PacingHistory {
  public:
    // Reads the file at `path` (GBK); `clock` turns its moments into steady ones.
    PacingHistory(std::string path, PushClock& clock);

    // A pacer for the robot (its name, GBK) that starts from its recorded sends and hold.
    RobotPacer pacerFor(const std::string& robot, RobotKind kind);

    // Keeps the pacer's sends and hold as the robot's and writes the file; false when it could
    // not be written.
    bool record(const std::string& robot, const RobotPacer& pacer);

  private:
    struct Entry {
        std::vector<std::int64_t> sentUnixMs;
        std::int64_t holdUnixMs = 0;
    };

    bool writeLocked();

    std::string path_;
    PushClock& clock_;
    std::mutex mutex_;
    std::map<std::string, Entry> robots_;  // by name (GBK)
};

}  // namespace veltrane
