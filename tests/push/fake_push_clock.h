#pragma once

// A push clock for tests: waits return at once and move the clock to their deadline, so
// minutes of pacing and back-off cost nothing. One time line for every thread; the Unix time
// runs alongside, from a fixed start.

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "push/push_clock.h"

namespace veltrane::testing {

class FakePushClock final : public PushClock {
  public:
    explicit FakePushClock(std::int64_t unixStartMs = 1718000000000) : unixStart_(unixStartMs) {}

    std::int64_t steadyMs() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    std::int64_t unixMs() const override { return unixStart_ + steadyMs(); }
    bool sleepUntil(std::int64_t deadline, std::stop_token stop) override {
        if (stop.stop_requested()) {
            return false;
        }
        std::lock_guard lock(mutex_);
        now_ = std::max(now_, deadline);
        return true;
    }
    void advance(std::int64_t ms) {
        std::lock_guard lock(mutex_);
        now_ += ms;
    }

  private:
    mutable std::mutex mutex_;
    std::int64_t unixStart_;
    std::int64_t now_ = 0;
};

}  // namespace veltrane::testing
