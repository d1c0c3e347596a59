// SIGTERM and SIGINT for a long-running subcommand (watch), read from a descriptor instead of
// handled: no code runs inside a signal handler, and the waiting thread decides what a stop
// means (a std::stop_token to the workers). The signals are blocked in the constructing
// thread; threads it starts afterwards inherit the mask, so construct it before any thread
// starts, or a signal may still reach a thread with the default action and end the process.
#pragma once

#include <signal.h>

#include <chrono>

namespace veltrane::tool {

class StopSignals {
  public:
    StopSignals();
    // Closes the descriptor. The signal mask is given back only when no stop signal was taken:
    // after one, the process is ending, and a second signal must not kill it half-way.
    ~StopSignals();

    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // False when the signals could not be blocked or read (the subcommand cannot be stopped
    // cleanly and should not start).
    bool ok() const { return fd_ >= 0; }

    // Waits until a stop signal arrives or `timeout` passes; a negative timeout waits without
    // limit. Gives the signal's number, 0 on time-out.
    int wait(std::chrono::milliseconds timeout);

  private:
    int fd_ = -1;
    sigset_t previousMask_{};
    bool taken_ = false;
};

}  // namespace veltrane::tool
