/*
 * Takes an exclusive, non-blocking flock on one lock file per name and keeps the open descriptor
 * in fd_ until the destructor closes it, which releases the lock. lockFolder picks the runtime
 * folder or falls back to the temp path, and lockPath builds the file name in that folder. acquire
 * opens and locks the file, then sorts each failure into held by another or cannot be made,
 * keeping the reason in problem_.
 */
#include "app/single_instance.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace veltrane {

SingleInstanceLock::~SingleInstanceLock() {
    if (fd_ >= 0) {
        ::close(fd_);  // drops the lock
    }
}

QString SingleInstanceLock::lockFolder() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return dir.isEmpty() ? QDir::tempPath() : dir;  // empty too when TMPDIR is no folder
}

QString SingleInstanceLock::lockPath(const QString& name, const QString& folder) {
    QString file = name;
    // A name such as "a/b" becomes "a_b.lock", so it stays a single file inside the folder.
    file.replace(QLatin1Char('/'), QLatin1Char('_'));
    return folder + QLatin1Char('/') + file + QStringLiteral(".lock");
}

InstanceLock SingleInstanceLock::acquire(const QString& name, const QString& folder) {
    // A second call while the lock is held reopens nothing.
    if (fd_ >= 0) {
        return InstanceLock::kTaken;
    }
    problem_.clear();
    if (folder.isEmpty()) {
        // Neither a runtime nor a usable temp folder (an empty path would put the lock at "/").
        problem_ = QStringLiteral("no runtime or temp folder");
        return InstanceLock::kCannotBeMade;
    }
    const QString path = lockPath(name, folder);
    const auto failed = [&](int error) {
        problem_ = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
        return InstanceLock::kCannotBeMade;
    };
    const QByteArray encoded = QFile::encodeName(path);
    // O_CLOEXEC keeps started child processes from inheriting the descriptor, which would keep the
    // flock alive after this process ends.
    const int fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return failed(errno);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved before close, which may overwrite it.
        const int error = errno;
        ::close(fd);
        // With LOCK_NB, a lock held elsewhere fails at once with EWOULDBLOCK instead of waiting.
        return error == EWOULDBLOCK ? InstanceLock::kHeldByAnother : failed(error);
    }
    fd_ = fd;
    return InstanceLock::kTaken;
}

}  // namespace veltrane
