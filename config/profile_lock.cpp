#include "config/profile_lock.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_map>

#include "config/atomic_file.h"
#include "config/file_lock.h"
#include "text/charset.h"

namespace veltrane {

namespace {

// The one name under which every spelling of a file's path finds its lock.
std::string lockName(std::string_view path) {
    const std::filesystem::path given = gbkToPath(path);
    std::error_code error;
    std::filesystem::path normal = std::filesystem::weakly_canonical(given, error);
    if (error) {
        error.clear();
        normal = std::filesystem::absolute(given, error).lexically_normal();
        if (error) {
            normal = given.lexically_normal();
        }
    }
    return normal.native();
}

}  // namespace

// The lock of one file in this process: the threads' recursive mutex, and the lock between
// processes, taken by the outermost span of the thread that holds the mutex.
struct ProfileLock::Shared {
    std::recursive_mutex mutex;
    int depth = 0;  // spans of the holding thread; guarded by `mutex`
    std::unique_ptr<FileLock> acrossProcesses;
};

namespace {

// The process-wide registry of file locks. An entry lives as long as some ProfileLock holds
// it; dead entries are swept out as the registry grows.
class LockRegistry {
  public:
    std::shared_ptr<ProfileLock::Shared> lockFor(const std::string& name) {
        std::lock_guard guard(mutex_);
        std::weak_ptr<ProfileLock::Shared>& slot = locks_[name];
        std::shared_ptr<ProfileLock::Shared> live = slot.lock();
        if (!live) {
            live = std::make_shared<ProfileLock::Shared>();
            slot = live;
        }
        if (locks_.size() > sweepAt_) {
            std::erase_if(locks_, [](const auto& entry) { return entry.second.expired(); });
            sweepAt_ = 2 * locks_.size() + 16;
        }
        return live;
    }

  private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::weak_ptr<ProfileLock::Shared>> locks_;
    std::size_t sweepAt_ = 16;
};

LockRegistry& registry() {
    static LockRegistry instance;
    return instance;
}

}  // namespace

ProfileLock::ProfileLock(std::string_view path) {
    const std::string name = lockName(path);
    shared_ = registry().lockFor(name);
    shared_->mutex.lock();
    if (shared_->depth++ == 0) {
        shared_->acrossProcesses = std::make_unique<FileLock>(std::filesystem::path(name));
        if (!shared_->acrossProcesses->stopped()) {
            removeStaleTemporaries(std::filesystem::path(name));
        }
    }
}

bool ProfileLock::stopped() const {
    return shared_->acrossProcesses != nullptr && shared_->acrossProcesses->stopped();
}

ProfileLock::~ProfileLock() {
    if (--shared_->depth == 0) {
        shared_->acrossProcesses.reset();
    }
    shared_->mutex.unlock();
}

}  // namespace veltrane
