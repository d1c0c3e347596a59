/*
 * Blocks SIGTERM and SIGINT in the constructing thread and reads them from a signalfd; the
 * constructor saves the old mask, wait() polls the descriptor and marks a signal as taken, and the
 * destructor restores the mask only when none was taken.
 */
#include "stop_signals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace veltrane::tool {

StopSignals::StopSignals() {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    if (::pthread_sigmask(SIG_BLOCK, &stops, &previousMask_) != 0) {
        return;
    }
    // Non-blocking, so a read after poll cannot stall; on failure fd_ stays negative, ok() gives
    // false and the old mask comes back.
    fd_ = ::signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd_ < 0) {
        ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    }
}

StopSignals::~StopSignals() {
    if (fd_ < 0) {
        return;
    }
    ::close(fd_);
    if (!taken_) {
        ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    }
}

int StopSignals::wait(std::chrono::milliseconds timeout) {
    constexpr long long kLongest = std::numeric_limits<int>::max();
    // poll takes an int, so 3,000,000,000 ms is cut to INT_MAX, and any negative timeout becomes
    // -1, no limit.
    const int pollTimeout =
        timeout.count() < 0 ? -1 : static_cast<int>(std::min<long long>(timeout.count(), kLongest));
    pollfd watched{fd_, POLLIN, 0};
    const int ready = ::poll(&watched, 1, pollTimeout);
    if (ready <= 0) {
        return 0;  // time-out, or interrupted: the caller waits again
    }
    signalfd_siginfo info{};
    if (::read(fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) {
        return 0;
    }
    taken_ = true;
    return static_cast<int>(info.ssi_signo);
}

}  // namespace veltrane::tool
