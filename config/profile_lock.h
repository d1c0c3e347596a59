#pragma once

// One lock per profile file for the spans that read, change and write a file back: two such
// spans on the same file never interleave, neither between the threads of one process nor
// between processes (the program and any number of veltrane-tool runs on one data folder), so
// no write loses another's change. Between processes it is an advisory FileLock on the sibling
// "<file>.lock" (file_lock.h). The lock is recursive: the thread holding it may call the
// per-call profile functions on the same file inside the span. Taking the lock first clears
// away temporary files that earlier, killed writes of the file left behind.

#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

namespace veltrane {

class ProfileLock {
  public:
    // Blocks until the calling thread holds the lock of the file at `path` (GBK). Paths that
    // name the same file (relative or absolute, with "." or ".." parts, through links of
    // existing folders) share one lock.
    explicit ProfileLock(std::string_view path);
    ~ProfileLock();

    // The wait for another process ended at the process's stop (config/file_lock.h): the
    // span must not write the file.
    bool stopped() const;

    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
};

// Runs `fn` while holding the lock of the file at `path` and gives back its result.
template <typename Fn>
decltype(auto) withProfileLock(std::string_view path, Fn&& fn) {
    ProfileLock lock(path);
    return std::forward<Fn>(fn)();
}

}  // namespace veltrane
