#include "push/send_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace veltrane {

SendLock::SendLock(const std::filesystem::path& queueFile) {
    std::filesystem::path lockFile = queueFile;
    lockFile += ".sending";
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

SendLock::~SendLock() {
    release();
}

void SendLock::release() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace veltrane
