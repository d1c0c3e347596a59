/*
 * Keeps the loop's last beat time and wait text under one mutex, so the main thread can judge
 * whether the loop is alive while the loop beats.
 */
#include "watch_progress.h"

#include <utility>

namespace veltrane::tool {

WatchProgress::WatchProgress(std::function<void(const std::string&)> status)
    : status_(std::move(status)), lastBeat_(Clock::now()) {}

void WatchProgress::beat() {
    bool wasWaiting = false;
    {
        const std::lock_guard guard(mutex_);
        lastBeat_ = Clock::now();
        wasWaiting = !waitingFor_.empty();
        waitingFor_.clear();
    }
    // The callback runs outside the lock and only when a wait has ended, so the status says
    // "watch: updating" once.
    if (wasWaiting && status_) {
        status_("watch: updating");
    }
}

void WatchProgress::waitFor(const std::string& what) {
    {
        const std::lock_guard guard(mutex_);
        waitingFor_ = what;
    }
    if (status_) {
        status_("watch: " + what);
    }
}

bool WatchProgress::showsProgress(Clock::time_point now) const {
    const std::lock_guard guard(mutex_);
    // For example, a beat 170 s ago is under the 3-minute limit, so pings continue.
    return now - lastBeat_ < kWatchStallLimit;
}

std::string WatchProgress::waitingFor() const {
    const std::lock_guard guard(mutex_);
    return waitingFor_;
}

}  // namespace veltrane::tool
