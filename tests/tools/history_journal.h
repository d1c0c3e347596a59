// The order journal as the update history test reads it, on a plain SQLite connection of its
// own (tests/journal/raw_sqlite.h): the orders' rows, whether the file is sound, and the
// journal's write lock held for a moment as another writer would.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace veltrane::testing {

class RawSqlite;

struct JournalOrderRow {
    std::optional<std::int64_t> deadline;
    std::int64_t lastSeen = 0;
    std::optional<std::int64_t> leftAt;
    int outcome = 0;
    std::optional<std::int64_t> announcedAt;
};

struct JournalView {
    std::string integrity;  // what PRAGMA integrity_check answers ("ok")
    bool hasAnnouncedAt = false;
    std::map<std::string, JournalOrderRow> orders;  // by number
};

// The journal at `path`; nothing while there is no file yet.
std::optional<JournalView> readJournal(const std::filesystem::path& path);

// BEGIN IMMEDIATE on a connection of its own while it lives: a writer of the journal waits.
class JournalWriteLock {
  public:
    explicit JournalWriteLock(const std::filesystem::path& path);
    ~JournalWriteLock();  // rolls back and closes
    JournalWriteLock(const JournalWriteLock&) = delete;
    JournalWriteLock& operator=(const JournalWriteLock&) = delete;

  private:
    std::unique_ptr<RawSqlite> db_;
};

}  // namespace veltrane::testing
