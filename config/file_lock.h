#pragma once

// An advisory lock between processes on one data file, taken on a sibling lock file
// "<file name>.lock" (mode 0600) with flock(). The data file itself cannot carry the lock:
// an atomic replacement renames a new file over it, and a process waiting on the old file
// would then hold a lock nobody else sees.
//
// The lock belongs to the open lock file, so two FileLock objects of one process exclude each
// other too; callers that nest spans on one file (ProfileLock) take it once, at the outermost
// span. When the lock file cannot be created (a read-only folder), the lock is not held and
// the span runs unlocked: nothing can be written there anyway, and reads stay possible. A
// wait that ended at a stop (stopped()) is different: another process is inside the file, and
// the span fails rather than run unlocked.
//
// A lock held across slow work (a whole order update) is taken with a stop token instead:
// the wait looks for the lock again every tenth of a second and ends as soon as a stop is
// requested, so a closing program never hangs behind another process. A process that ends
// on a signal (the watcher) stops its plain waits too (core/wait_stop.h).

#include <filesystem>
#include <functional>
#include <stop_token>

namespace veltrane {

class FileLock {
  public:
    // Blocks until this process holds the lock of `file`. With a stop installed for the
    // process's waits (core/wait_stop.h) the wait looks for the lock every tenth of a second
    // and ends at that stop without the lock (stopped()): the span must then leave the file
    // alone, since another process is inside it. A free lock is taken even after the stop.
    explicit FileLock(const std::filesystem::path& file);
    // Waits until this process holds the lock of `file` or `stop` is requested while another
    // holder has it. When another holder has the lock, `whileWaiting` (if set) is called once
    // before the wait. A wait ended by the stop holds nothing (stopped()).
    FileLock(const std::filesystem::path& file, std::stop_token stop,
             const std::function<void()>& whileWaiting);
    ~FileLock();

    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0; }
    // The wait ended at a stop while another process held the lock.
    bool stopped() const { return stopped_; }

    // The lock file of `file`.
    static std::filesystem::path lockPathOf(const std::filesystem::path& file);

  private:
    void waitForLock(const std::stop_token& stop, const std::function<void()>& whileWaiting);

    int fd_ = -1;
    bool stopped_ = false;
};

}  // namespace veltrane
