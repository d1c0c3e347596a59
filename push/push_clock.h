// The time the push side runs on: a steady clock for pacing and back-off, the wall clock for
// signatures, and waiting that a stop request cuts short. Tests hand in a clock whose waits
// return at once and move its time on, so pacing a minute costs them nothing.
#pragma once

#include <cstdint>
#include <stop_token>

namespace veltrane {

class PushClock {
  public:
    virtual ~PushClock() = default;
    // Milliseconds of a clock that never goes back (pacing, back-off).
    virtual std::int64_t steadyMs() const = 0;
    // Milliseconds since 1970-01-01 00:00 UTC (signatures).
    virtual std::int64_t unixMs() const = 0;
    // Waits until steadyMs() reaches `steadyDeadlineMs`; false when `stop` was requested
    // first (or already). Safe to call from several threads at once.
    virtual bool sleepUntil(std::int64_t steadyDeadlineMs, std::stop_token stop) = 0;
};

// The machine's clocks; a wait ends within milliseconds of a stop request.
class SystemPushClock final : public PushClock {
  public:
    std::int64_t steadyMs() const override;
    std::int64_t unixMs() const override;
    bool sleepUntil(std::int64_t steadyDeadlineMs, std::stop_token stop) override;
};

}  // namespace veltrane
