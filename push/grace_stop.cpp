/*
 * The timer thread waits under one mutex until the outer token stops or the destructor sets
 * ending_. It then waits up to `grace` more, cut short only by ending_, and stops the delayed
 * source in either case.
 */
#include "push/grace_stop.h"

namespace veltrane {

// The callback is registered before the thread starts. If `outer` is already stopped, the callback
// runs at once in this constructor and sets outerStopped_, which the thread then sees.
GraceStop::GraceStop(std::stop_token outer, std::chrono::milliseconds grace)
    : onOuterStop_(outer, std::function<void()>([this] {
                       {
                           std::lock_guard lock(mutex_);
                           outerStopped_ = true;
                       }
                       changed_.notify_all();
                   })),
      timer_([this, grace] { wait(grace); }) {}

GraceStop::~GraceStop() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    // ending_ ends both waits early, so the join does not wait out the grace; the delayed token is
    // stopped on the way out.
    timer_.join();
}

void GraceStop::wait(std::chrono::milliseconds grace) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return outerStopped_ || ending_; });
    changed_.wait_for(lock, grace, [this] { return ending_; });
    delayed_.request_stop();
}

}  // namespace veltrane
