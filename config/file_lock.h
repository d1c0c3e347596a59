#pragma once

// An advisory lock between processes on one data file, taken on a sibling lock file
// "<file name>.lock" (mode 0600) with flock(). The data file itself cannot carry the lock:
// an atomic replacement renames a new file over it, and a process waiting on the old file
// would then hold a lock nobody else sees.
//
// The lock belongs to the open lock file, so two FileLock objects of one process exclude each
// other too; callers that nest spans on one file (ProfileLock) take it once, at the outermost
// span. When the lock file cannot be created (a read-only folder), the lock is not held and
// the span runs unlocked: nothing can be written there anyway, and reads stay possible.

#include <filesystem>

namespace veltrane {

class FileLock {
  public:
    // Blocks until this process holds the lock of `file`.
    explicit FileLock(const std::filesystem::path& file);
    ~FileLock();

    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0; }

    // The lock file of `file`.
    static std::filesystem::path lockPathOf(const std::filesystem::path& file);

  private:
    int fd_ = -1;
};

}  // namespace veltrane
