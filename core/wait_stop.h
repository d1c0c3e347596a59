// The stop of a process's waits on other processes. A process that ends on a signal (the
// watcher) installs its stop here; every wait for something another process holds (a file's
// lock, config/file_lock.h; the order journal's write lock, journal/sqlite_connection.h) then
// ends as soon as that stop is requested, so a process stopped or hung while holding a lock
// (Ctrl-Z on `veltrane-tool update`) never keeps this one from ending. What a wait does when
// it ends that way is the waiter's contract. Without an installed stop (the window, the
// tool's one-shot commands) nothing changes: the waits end when the lock is free.
#pragma once

#include <stop_token>

namespace veltrane {

// Installs `stop` for the whole process while it lives; the previous one comes back after it.
class WaitStopScope {
  public:
    explicit WaitStopScope(std::stop_token stop);
    ~WaitStopScope();

    WaitStopScope(const WaitStopScope&) = delete;
    WaitStopScope& operator=(const WaitStopScope&) = delete;

  private:
    std::stop_token previous_;
};

// The installed stop; a token that can never be stopped (stop_possible() false) when none is.
std::stop_token otherProcessWaitStop();

}  // namespace veltrane
