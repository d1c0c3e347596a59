/*
 * Takes an exclusive flock on the lock file beside the data file. It either blocks outright or,
 * when a stop token applies, tries without blocking every kRetryPeriod until it gets the lock or a
 * stop is requested. The lock is released by closing the descriptor in the destructor, and held()
 * tells whether that descriptor is open.
 */
#include "config/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/wait_stop.h"

namespace veltrane {

namespace {

// How often a stoppable wait looks for the lock again.
constexpr std::chrono::milliseconds kRetryPeriod{100};

int openLockFile(const std::filesystem::path& lock) {
    // O_NOFOLLOW refuses a symbolic link in the lock file's place; the fchmod brings an already
    // existing lock file back to 0600.
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
    }
    return fd;
}

}  // namespace

std::filesystem::path FileLock::lockPathOf(const std::filesystem::path& file) {
    std::filesystem::path lock = file;
    lock += ".lock";
    return lock;
}

FileLock::FileLock(const std::filesystem::path& file) {
    fd_ = openLockFile(lockPathOf(file));
    if (fd_ < 0) {
        return;
    }
    // When a stop is installed for the process's waits, the plain constructor uses the polling
    // wait so that the stop can end it.
    const std::stop_token processStop = otherProcessWaitStop();
    if (processStop.stop_possible()) {
        waitForLock(processStop, {});
        return;
    }
    // A blocking flock interrupted by a signal is retried; any other failure closes the file and
    // leaves the lock not held.
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
}

FileLock::FileLock(const std::filesystem::path& file, std::stop_token stop,
                   const std::function<void()>& whileWaiting) {
    fd_ = openLockFile(lockPathOf(file));
    if (fd_ >= 0) {
        waitForLock(stop, whileWaiting);
    }
}

void FileLock::waitForLock(const std::stop_token& stop, const std::function<void()>& whileWaiting) {
    std::mutex mutex;
    std::condition_variable_any wake;  // nobody notifies it: only a stop ends a pause early
    bool held = false;
    bool told = false;
    for (;;) {
        // Trying before checking the stop means a free lock is taken even after a stop was
        // requested.
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            held = true;
            break;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            break;  // no locking here (as without a lock file): the span runs unlocked
        }
        if (stop.stop_requested()) {
            stopped_ = true;
            break;
        }
        // whileWaiting runs at most once, and only after the first try found the lock taken.
        if (!told && whileWaiting) {
            whileWaiting();
        }
        told = true;
        std::unique_lock lock(mutex);
        // The predicate is always false, so the pause ends after kRetryPeriod or at a stop
        // request; the next pass then tries again or sees the stop.
        wake.wait_for(lock, stop, kRetryPeriod, [] { return false; });
    }
    // Without the lock the descriptor is closed, so held() is false both after a stop and after a
    // flock error.
    if (!held) {
        ::close(fd_);
        fd_ = -1;
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) {
        ::close(fd_);  // releases the lock
    }
}

}  // namespace veltrane
