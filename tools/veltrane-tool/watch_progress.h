// What the watcher's loop shows of its progress to the thread that answers the service
// manager. The loop beats between its steps (each shop an update finished, each cycle, every
// few seconds of its pause) and says what it waits for when it waits on another program; the
// main thread sends "WATCHDOG=1" only while the last beat is younger than kWatchStallLimit, so
// a loop that is stuck (behind a lock another process holds and never lets go, in a hang)
// lets the service manager's watchdog end and restart it instead of being reported alive.
//
// kWatchStallLimit lies above the longest legitimate time without a beat: a request's overall
// deadline (120 s, net/http_request.h), within which a shop's worker finishes or fails, and
// another program's update of the folder the watcher waits for (1,000 shops take 90 s).
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>

namespace veltrane::tool {

inline constexpr std::chrono::minutes kWatchStallLimit{3};

// What the status says while the update waits for the folder's update lock.
inline constexpr const char* kWaitingForFolderText =
    "waiting for another program's update of this folder";

class WatchProgress {
  public:
    using Clock = std::chrono::steady_clock;

    // `status` receives each change of what the loop waits for (UTF-8, "watch: " and the
    // text), on the loop's thread; may be empty.
    explicit WatchProgress(std::function<void(const std::string&)> status = {});

    // The loop moved on: a beat now, and it no longer waits.
    void beat();
    // The loop waits for `what` (UTF-8), something another program holds: no beat.
    void waitFor(const std::string& what);

    // Whether the loop beat within kWatchStallLimit before `now`.
    bool showsProgress(Clock::time_point now) const;
    // What the loop waits for; empty when it does not.
    std::string waitingFor() const;

  private:
    std::function<void(const std::string&)> status_;
    mutable std::mutex mutex_;
    Clock::time_point lastBeat_;  // guarded by mutex_
    std::string waitingFor_;      // guarded by mutex_
};

}  // namespace veltrane::tool
