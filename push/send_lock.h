// The right to send a data folder's queue: one sender at a time, in this process or any other
// (the window, a watcher, veltrane-tool push). Taken without waiting: a second sender finds it
// held and leaves the queue to the first, which sends whatever waits, newly queued messages
// included. An advisory flock on "<queue file>.sending" (0600), released when the object goes
// or at release(): a sender releases it while it holds the queue file's lock, right after it
// found nothing more to send, so that a program that queues after that look finds the lock
// free and sends what it queued itself.
#pragma once

#include <filesystem>

namespace veltrane {

class SendLock {
  public:
    explicit SendLock(const std::filesystem::path& queueFile);
    ~SendLock();
    SendLock(const SendLock&) = delete;
    SendLock& operator=(const SendLock&) = delete;

    // False when another sender holds it, or the lock file cannot be made.
    bool held() const { return fd_ >= 0; }

    // Lets go of it now.
    void release();

  private:
    int fd_ = -1;
};

}  // namespace veltrane
