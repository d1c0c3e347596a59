/*
 * Backs PushClock with the standard steady and system clocks; sleepUntil waits on a condition that
 * nothing ever notifies, so only the deadline or a stop request ends the wait.
 */
#include "push/push_clock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace veltrane {

std::int64_t SystemPushClock::steadyMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t SystemPushClock::unixMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool SystemPushClock::sleepUntil(std::int64_t steadyDeadlineMs, std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // The deadline is rebuilt from milliseconds since steady_clock's epoch, the same count that
    // steadyMs returns.
    const auto deadline =
        std::chrono::steady_clock::time_point(std::chrono::milliseconds(steadyDeadlineMs));
    // The predicate is always false, so a spurious wakeup keeps waiting; this stop_token overload
    // also wakes when a stop is requested.
    wake.wait_until(lock, stop, deadline, [] { return false; });
    return !stop.stop_requested();
}

}  // namespace veltrane
