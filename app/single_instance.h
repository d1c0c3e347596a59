// The single-instance guard: one running program per user and name. The lock is an
// advisory file lock that the system drops when the process ends, so a crashed instance
// never leaves it behind.
//
// Taking it has three outcomes: taken; held by another running copy (that copy runs: this
// one must not); or the lock file cannot be made at all (no lock folder, no right to write
// there). The last says nothing about other copies: the caller goes on, without the guard.
#pragma once

#include <QString>

namespace veltrane {

enum class InstanceLock {
    kTaken,
    kHeldByAnother,
    kCannotBeMade,
};

class SingleInstanceLock {
  public:
    SingleInstanceLock() = default;
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;
    ~SingleInstanceLock();

    // Takes the lock named `name` in `folder` (by default the user's runtime folder, else the
    // temp folder) and holds it until destroyed. Taking it again while held gives kTaken.
    InstanceLock acquire(const QString& name, const QString& folder = lockFolder());

    // Why the last acquire gave kCannotBeMade (the lock file and the system's reason).
    const QString& problem() const { return problem_; }

    // The folder the locks live in by default; empty when there is none.
    static QString lockFolder();
    // The lock file used for `name` in `folder`: a slash in the name cannot leave the folder.
    static QString lockPath(const QString& name, const QString& folder = lockFolder());

  private:
    int fd_ = -1;
    QString problem_;
};

}  // namespace veltrane
